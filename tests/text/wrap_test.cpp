// The one wrapper: lines as byte ranges, the rules for spaces, line feeds
// and words too long for a line, over a measure of one unit a byte; where
// text written without spaces breaks, over a measure of one unit a cluster.
#include "text/wrap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_home.h"
#include "text/runs.h"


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

// Every grapheme cluster (as libunistring finds them) one unit wide, so
// an ideograph, a Thai consonant with its marks, and a Latin letter weigh
// the same, and a conjunct weighs as many units as it has clusters.
class ClusterMeasure : public LineMeasure {
 public:
  void paragraph(std::string_view para) override {
    ends_.assign(para.size() + 1, 0);
    std::size_t from = 0;
    for (std::size_t end : graphemeEnds(para)) {
      for (std::size_t i = from + 1; i <= end; ++i) ends_[i] = ends_[from] + (i == end);
      from = end;
    }
  }
  float width(std::size_t from, std::size_t to) override {
    ++calls;
    return static_cast<float>(ends_[to] - ends_[from]);
  }
  std::size_t calls = 0;

 private:
  std::vector<std::size_t> ends_;  // at each offset, the clusters that end at or before it
};

class BreakAt : public testing::TestWithParam<WrapCase> {};

TEST_P(BreakAt, GivesTheLines) {
  const WrapCase& c = GetParam();
  ClusterMeasure m;
  EXPECT_EQ(wrapStrings(c.text, c.width, m, WrapRules{c.breakWords}), c.lines);
}

// "Hello" then "khrap", 4 and 3 clusters; "I eat rice at home": chan kin
// khao thi ban; "Chinese, Chinese."; Hindi "woman" and Tamil "ksha", whose
// clusters split after the virama; Hindi "woman" twice.
const std::string kThaiHello = "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a";
const std::string kThaiEat =
    "\u0e09\u0e31\u0e19\u0e01\u0e34\u0e19\u0e02\u0e49\u0e32\u0e27\u0e17\u0e35\u0e48\u0e1a\u0e49\u0e32\u0e19";
const std::string kChinese = "\u4e2d\u6587\uff0c\u4e2d\u6587\u3002";
const std::string kStri = "\u0938\u094d\u0924\u094d\u0930\u0940";
const std::string kKsha = "\u0b95\u0bcd\u0bb7";

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakAt,
    testing::Values(
        WrapCase{"ThaiBetweenWords", kThaiHello, 5, true, L{"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e04\u0e23\u0e31\u0e1a"}},
        WrapCase{"ThaiWordsJoinALine", kThaiEat, 6,  true,
                 L{"\u0e09\u0e31\u0e19\u0e01\u0e34\u0e19", "\u0e02\u0e49\u0e32\u0e27\u0e17\u0e35\u0e48", "\u0e1a\u0e49\u0e32\u0e19"}},
        WrapCase{"ThaiAfterLatin", "Thai " + kThaiHello, 9, true,
                 L{"Thai \u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e04\u0e23\u0e31\u0e1a"}},
        WrapCase{"ThaiVowelSignNeverStartsACut", "\u0e02\u0e49\u0e32\u0e27", 1, true,
                 L{"\u0e02\u0e49\u0e32", "\u0e27"}},
        WrapCase{"ThaiLeadingVowelKeepsItsConsonant", "\u0e40\u0e23\u0e32", 1, true, L{"\u0e40\u0e23\u0e32"}},
        WrapCase{"ChineseCommaEndsTheLine", kChinese, 2, true,
                 L{"\u4e2d", "\u6587\uff0c", "\u4e2d", "\u6587\u3002"}},
        WrapCase{"StopNeverStartsALine", "\u4e2d\u6587\u4e2d" + kChinese, 4, true,
                 L{"\u4e2d\u6587\u4e2d\u4e2d", "\u6587\uff0c\u4e2d", "\u6587\u3002"}},
        WrapCase{"SpaceBeforeCommaIsNoBreak", "\u4e2d\u6587 \uff0c\u4e0b\u4e00", 3, true,
                 L{"\u4e2d", "\u6587 \uff0c", "\u4e0b\u4e00"}},
        WrapCase{"SpacesBeforeStopAreNoBreak", "\u4e2d\u6587  \u3002", 2, false, L{"\u4e2d", "\u6587  \u3002"}},
        WrapCase{"SpaceBeforeOpeningBracketBreaks", "\u4e2d\u6587 \u300c\u4e0b\u300d", 3, true,
                 L{"\u4e2d\u6587", "\u300c\u4e0b\u300d"}},
        WrapCase{"KanaFillsTheLine", "ab \u3042\u3044\u3046", 4, true, L{"ab \u3042", "\u3044\u3046"}},
        WrapCase{"ConjunctNeverCut", kStri, 1, true, L{kStri}},
        WrapCase{"ConjunctsCutBetween", kStri + kStri, 4, true, L{kStri, kStri}},
        WrapCase{"FlagNeverCut", "\U0001F1EB\U0001F1EE\U0001F1EB\U0001F1EE", 1, true,
                 L{"\U0001F1EB\U0001F1EE", "\U0001F1EB\U0001F1EE"}},
        WrapCase{"TamilConjunctNeverCut", kKsha + kKsha, 1, true, L{kKsha, kKsha}},
        WrapCase{"ConjunctWithJoinerNeverCut", "\u0915\u094d\u200d\u0937", 1, true, L{"\u0915\u094d\u200d\u0937"}},
        WrapCase{"LongUrlCut", "see https://example.com/a/long/path", 10, true,
                 L{"see https:", "//example.", "com/a/long", "/path"}},
        WrapCase{"LatinHyphenStaysWhole", "caf\u00e9-au-lait x", 6, true, L{"caf\u00e9-a", "u-lait", "x"}},
        WrapCase{"LatinSpacesAsBefore", "a  b )  c !", 3, true, L{"a ", "b )", "c !"}},
        WrapCase{"LatinPictographAsBefore", "hi\U0001F600there", 3, true, L{"hi\U0001F600", "the", "re"}}),
    [](const testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.name); });

// Thai and Chinese break between their words at every width a word fits:
// no line starts with a mark, a vowel sign written after its consonant, or
// closing punctuation, even after a space, and between lines lies nothing
// but the space a break takes.
TEST(BreakAt, NeverStartsALineWithWhatEndsOne) {
  const std::vector<std::string> starts{"\u0e30", "\u0e32", "\u0e33", "\u0e31", "\u0e34", "\u0e35",
                                        "\u0e48", "\u0e49", "\uff0c", "\u3002"};
  const std::string spaced = "\u4e2d\u6587 \uff0c\u4e2d\u6587 \u3002\u4e2d \uff0c\u6587";
  for (const std::string& text : {kThaiEat + kThaiHello + kThaiEat, kChinese + kChinese + kChinese, spaced}) {
    for (float w = 3; w <= 12; ++w) {
      ClusterMeasure m;
      const std::vector<TextLine> lines = wrapLines(text, w, m);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = std::string_view(text).substr(lines[i].start, lines[i].end - lines[i].start);
        for (const std::string& s : starts) EXPECT_FALSE(line.starts_with(s)) << line << " at width " << w;
        if (i) {
          const std::string_view taken =
              std::string_view(text).substr(lines[i - 1].end, lines[i].start - lines[i - 1].end);
          EXPECT_TRUE(taken.empty() || taken == " ") << line << " at width " << w;
        }
      }
    }
  }
}

// With the canvas faces, a Thai title breaks only where a word ends, and
// its lines together are the text.
class ShapedBreaks : public test::EngineTest {};

TEST_F(ShapedBreaks, ThaiTitleBreaksBetweenWords) {
  std::string err;
  ASSERT_TRUE(text.loadFace(FaceSlot::Title, test::kSerif, 19, 400, err)) << err;
  const std::string title = kThaiEat + kThaiHello + kThaiEat;
  const std::vector<std::size_t> words = wordBoundaries(title);
  ShapedMeasure m(text, FaceSlot::Title);
  m.paragraph(title);
  const float wide = m.width(0, title.size());
  ASSERT_GT(wide, 0);
  const std::vector<TextLine> lines = wrapLines(title, wide / 3, m);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().start, 0u);
  EXPECT_EQ(lines.back().end, title.size());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i - 1].end, lines[i].start);
    EXPECT_TRUE(std::binary_search(words.begin(), words.end(), lines[i].start)) << lines[i].start;
  }
}

// The canvas measure takes most widths from a paragraph shaped once; each
// must be the very number shaping the stretch alone gives, for every
// stretch between two clusters, in both slots, whatever mix of scripts,
// faces and directions the paragraph has.
TEST_F(ShapedBreaks, EveryStretchMeasuresAsShapedAlone) {
  std::string err;
  ASSERT_TRUE(text.loadFace(FaceSlot::Title, test::kSerif, 19, 400, err)) << err;
  ASSERT_TRUE(text.loadFace(FaceSlot::Body, test::kMono, 13, 400, err)) << err;
  text.setFeatures("calt,liga,kern");
  const std::string paragraphs[] = {
      "AVAT Wave, To. fi fl " + kThaiHello + " 12",                      // Latin kerning, then Thai
      "(" + kChinese + "AV) x📚❤️ y",                   // ideographs, emoji
      "abc αβγ да AV Το",              // Greek and Cyrillic in the slot's face
      "नमस्ते " + kStri + " ok " + kKsha,  // conjuncts
      "あい 한국어 (a)	ورقة 12",  // kana, Hangul, a tab, Arabic
      "שלום AV 3.5 עולם",         // Hebrew with Latin and a number
      // Arabic that joins, with a Latin word and brackets inside, and a
      // Persian letter; Hebrew with points.
      "Paper: مقدمة في (2nd ed.) الخوارزميات",
      "مقدمة Wave پژوهش 12 שָׁלוֹם!",
  };
  for (const FaceSlot slot : {FaceSlot::Title, FaceSlot::Body}) {
    for (const std::string& para : paragraphs) {
      std::vector<std::size_t> cuts = graphemeEnds(para);
      cuts.insert(cuts.begin(), 0);
      ShapedMeasure m(text, slot);
      m.paragraph(para);
      for (std::size_t i = 0; i < cuts.size(); ++i) {
        for (std::size_t j = i + 1; j < cuts.size(); ++j) {
          const std::string_view stretch = std::string_view(para).substr(cuts[i], cuts[j] - cuts[i]);
          const float measured = m.width(cuts[i], cuts[j]);
          EXPECT_EQ(measured, lineWidth(text.shapeOnce(slot, stretch))) << stretch;
        }
      }
    }
  }
}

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

// Text without a space, Chinese or a Latin word with one Chinese sign at
// its end, costs measures in proportion to its length.
TEST(WrapLines, BreaksLongUnspacedTextInLinearWork) {
  std::string chinese;
  for (int i = 0; i < 100000; ++i) chinese += "\u4e2d\u6587\uff0c";
  const std::string latin = std::string(1000000, 'x') + "\u4e2d";
  for (const std::string* text : {static_cast<const std::string*>(&chinese), &latin}) {
    for (const float line : {10.0f, 1000.0f}) {
      ClusterMeasure m;
      const std::vector<TextLine> lines = wrapLines(*text, line, m);
      EXPECT_EQ(lines.back().end, text->size());
      EXPECT_LT(m.calls, 40 * text->size() / 3) << "line " << line;
    }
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
