/*
 * Tests LineCursor, which splits a text into lines one call to next at a time. A line feed ends a
 * line, and carriage returns are dropped wherever they fall. Text left after the last line feed is
 * a line, unless it holds only carriage returns. The parameterised cases compare the whole
 * sequence of lines and check that next keeps returning false at the end. A second test checks
 * that lines without carriage returns point into the caller's text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/lines.h"

namespace velku {
namespace {

struct CursorCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Prints only the case name, so a failing case is reported by name rather than by its raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class LineCursorReads : public testing::TestWithParam<CursorCase> {};

TEST_P(LineCursorReads, TheLinesOfTheText) {
  LineCursor cursor(GetParam().text);
  std::vector<std::string> lines;
  for (std::string_view line; cursor.next(line);) lines.emplace_back(line);
  EXPECT_EQ(lines, GetParam().lines);
  std::string_view after;
  EXPECT_FALSE(cursor.next(after));  // stays at the end
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCursorReads,
    testing::Values(CursorCase{"Empty", "", {}},
                    CursorCase{"OnlyCarriageReturns", "\r\r", {}},
                    CursorCase{"OneLineFeed", "\n", {""}},
                    CursorCase{"EmptyLinesCount", "\n\na\n\n", {"", "", "a", ""}},
                    CursorCase{"LastLineWithoutLineFeed", "a\nb", {"a", "b"}},
                    CursorCase{"LastLineOnlyCarriageReturns", "a\n\r", {"a"}},
                    CursorCase{"CarriageReturnsAnywhere", "\ra\rb\r\n\r\nc\rd", {"ab", "", "cd"}},
                    CursorCase{"ReturnedLineAfterCleanedOne", "x\ry\nplain\nz\r\n", {"xy", "plain", "z"}},
                    CursorCase{"NulBytesAreText", std::string("a\0b\n\0", 5), {std::string("a\0b", 3), std::string(1, '\0')}}),
    [](const testing::TestParamInfo<CursorCase>& i) { return std::string(i.param.name); });

// Lines without carriage returns are the text's own bytes, not copies.
TEST(LineCursor, ViewsTheTextItself) {
  const std::string text = "first\n\nthird";
  LineCursor cursor(text);
  for (std::string_view line; cursor.next(line);) {
    EXPECT_GE(line.data(), text.data());
    EXPECT_LE(line.data() + line.size(), text.data() + text.size());
  }
}

}  // namespace
}  // namespace velku
