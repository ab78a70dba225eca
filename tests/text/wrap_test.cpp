// The one wrapper: lines as byte ranges, the rules for spaces, line feeds
// and words too long for a line, over a measure of one unit a byte.
#include "text/wrap.h"

#include <gtest/gtest.h>


namespace velku {
namespace {

// Every byte one unit wide; counts the bytes it measured.
class ByteMeasure : public LineMeasure {
 public:
  void paragraph(std::string_view) override {}
  float width(std::size_t from, std::size_t to) override {
    measured += to - from;
    return static_cast<float>(to - from);
  }
  std::size_t measured = 0;
};

struct WrapCase {
  const char* name;
  std::string text;
  float width;
  bool breakWords;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, GivesTheLines) {
  const WrapCase& c = GetParam();
  ByteMeasure m;
  EXPECT_EQ(wrapStrings(c.text, c.width, m, WrapRules{c.breakWords}), c.lines);
}

using L = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(
        WrapCase{"Empty", "", 10, true, L{}},
        WrapCase{"OneLine", "ab cd", 10, true, L{"ab cd"}},
        WrapCase{"AtSpace", "ab cd", 4, true, L{"ab", "cd"}},
        WrapCase{"ExactFit", "ab cd", 5, true, L{"ab cd"}},
        WrapCase{"DoubledSpaceKept", "a  b", 10, true, L{"a  b"}},
        WrapCase{"LeadingSpaceDropped", " ab", 2, true, L{"ab"}},
        WrapCase{"LineFeeds", "x\n\ny\n", 10, true, L{"x", "", "y", ""}},
        WrapCase{"LongWordCut", "abcdefg", 3, true, L{"abc", "def", "g"}},
        WrapCase{"LongWordFillsLine", "ab cdefgh", 5, true, L{"ab cd", "efgh"}},
        WrapCase{"LongWordKeptWhole", "ab cdefgh i", 5, false, L{"ab", "cdefgh", "i"}},
        WrapCase{"ClusterKeptWhole", "e\u0301e\u0301e\u0301", 4, true, L{"e\u0301", "e\u0301", "e\u0301"}},
        WrapCase{"NarrowerThanACluster", "abc", 0.5f, true, L{"a", "b", "c"}}),
    [](const testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.name); });

TEST(WrapLines, GivesByteRangesOfTheText) {
  ByteMeasure m;
  const std::vector<TextLine> lines = wrapLines("ab cd\nefghij", 3, m);
  EXPECT_EQ(lines, (std::vector<TextLine>{{0, 2}, {3, 5}, {6, 9}, {9, 12}}));
}

// A word of a million letters costs what its lines cost: measuring grows
// with the text times the log of a line, not with the square of the word.
TEST(WrapLines, MeasuresALongWordInLinearWork) {
  for (const std::size_t line : {std::size_t{10}, std::size_t{1000}}) {
    ByteMeasure m;
    const std::string word(1000000, 'x');
    const std::vector<TextLine> lines = wrapLines(word, static_cast<float>(line), m);
    ASSERT_EQ(lines.size(), word.size() / line);
    EXPECT_LT(m.measured, 60 * word.size()) << "line " << line;
  }
}

using Stops = std::vector<std::size_t>;

TEST(WordBoundaries, FollowTheUnicodeRules) {
  EXPECT_EQ(wordBoundaries(""), Stops{0});
  EXPECT_EQ(wordBoundaries("two words."), (Stops{0, 3, 4, 9, 10}));
  EXPECT_EQ(wordBoundaries("can't stop"), (Stops{0, 5, 6, 10}));
  // Thai is written without spaces; the dictionary finds its words:
  // "sawatdi" (hello) then "khrap", 7 and 4 letters of 3 bytes.
  EXPECT_EQ(wordBoundaries("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a"),
            (Stops{0, 18, 30}));
}

}  // namespace
}  // namespace velku
