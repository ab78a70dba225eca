// Lines wrapped from a paragraph keep its direction: each line is cut into
// runs and ordered by the bidirectional algorithm with the base direction
// of the whole paragraph, over a measure of one unit a character.
#include "text/paragraph_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/runs.h"

namespace velku {
namespace {

class CharMeasure : public LineMeasure {
 public:
  void paragraph(std::string_view para) override { para_ = para; }
  float width(std::size_t from, std::size_t to) override {
    float n = 0;
    for (std::size_t i = from; i < to;) nextChar(para_, i), ++n;
    return n;
  }

 private:
  std::string_view para_;
};

// A line as "R:" or "L:" (its paragraph's direction) and its runs in
// drawing order, "<" after one set right to left.
std::string describe(const ParagraphLine& line) {
  std::string out = line.rightToLeft() ? "R:" : "L:";
  for (const TextRun& r : splitRuns(line.text, [](char32_t) { return 0; }, line.direction, line.levels))
    out += " [" + line.text.substr(r.start, r.end - r.start) + (r.rtl ? "<" : "") + "]";
  return out;
}

struct ParagraphCase {
  const char* name;
  std::string text;
  float width;                     // characters
  std::vector<std::string> lines;  // as describe gives them
};

void PrintTo(const ParagraphCase& c, std::ostream* os) { *os << c.name; }

class ParagraphDirection : public testing::TestWithParam<ParagraphCase> {};

TEST_P(ParagraphDirection, OrdersEveryLineByItsParagraph) {
  CharMeasure m;
  std::vector<std::string> got;
  for (const ParagraphLine& l : wrapParagraphs(GetParam().text, GetParam().width, m)) got.push_back(describe(l));
  EXPECT_EQ(got, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Wrapped, ParagraphDirection,
    testing::Values(
        // The Latin word that opens the second line stands at its right end,
        // and the period at its left end, after the last Arabic word.
        ParagraphCase{"ArabicLineOpensWithLatin", "هذه اللغة Python جميلة.", 14,
                      {"R: [هذه اللغة<]", "R: [ جميلة.<] [Python]"}},
        // A number and a Latin word in an Arabic paragraph: the period
        // still ends the line on the left.
        ParagraphCase{"ArabicLineOpensWithDigit", "سعة الذاكرة 16 GB.", 12,
                      {"R: [سعة الذاكرة<]", "R: [.<] [GB] [ <] [16]"}},
        // The Arabic words that open the line of an English paragraph stay
        // on the left, read right to left, and the English follows them.
        ParagraphCase{"EnglishLineOpensWithArabic", "Read the book كتاب جميل today.", 16,
                      {"L: [Read the book]", "L: [كتاب جميل<] [ today.]"}},
        // The brackets keep the edition after the title, as on one line,
        // also when the closing one is on the next line.
        ParagraphCase{"TitleWithEditionWrapped", "Paper: \u200Fمقدمة في الخوارزميات\u200F (2nd ed.)", 22,
                      {"L: [Paper: ] [\u200Fمقدمة في<]", "L: [الخوارزميات\u200F<] [ (] [2] [nd ed.)]"}},
        ParagraphCase{"TitleWithEditionCutInTheBrackets", "Paper: \u200Fمقدمة في الخوارزميات\u200F (2nd ed.)", 17,
                      {"L: [Paper: ] [\u200Fمقدمة في<]", "L: [الخوارزميات\u200F<] [ (] [2] [nd]", "L: [ed.)]"}},
        ParagraphCase{"TitleWithEditionOnOneLine", "Paper: \u200Fمقدمة في الخوارزميات\u200F (2nd ed.)", 60,
                      {"L: [Paper: ] [\u200Fمقدمة في الخوارزميات\u200F<] [ (] [2] [nd ed.)]"}},
        // Each paragraph has its own direction.
        ParagraphCase{"ParagraphsOfBothDirections", "مرحبا\nhello\n\n123 שלום",
                      40, {"R: [مرحبا<]", "L: [hello]", "L:", "R: [ שלום<] [123]"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineStart, RightToLeftLinesEndAtTheRightEdge) {
  const ParagraphLine rtl{"שלום", BaseDirection::RightToLeft, {}}, ltr{"hello", BaseDirection::LeftToRight, {}};
  EXPECT_EQ(lineStart(rtl, 30, 10, 100), 80);
  EXPECT_EQ(lineStart(rtl, 130, 10, 100), 10);  // too wide: starts at the left edge
  EXPECT_EQ(lineStart(ltr, 30, 10, 100), 10);
}

}  // namespace
}  // namespace velku
