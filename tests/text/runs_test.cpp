#include "text/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velku {
namespace {

// Faces by character: CJK ideographs in face 2, emoji in face 3, the rest
// in the configured face.
int faceOf(char32_t c) {
  if (c >= 0x4E00 && c <= 0x9FFF) return 2;
  if (c >= 0x1F300 && c <= 0x1FAFF) return 3;
  return 0;
}

// A run as "text" and its face, with "<" for one set right to left.
std::vector<std::string> describe(const std::string& line) {
  std::vector<std::string> out;
  for (const TextRun& r : splitRuns(line, faceOf))
    out.push_back(line.substr(r.start, r.end - r.start) + "/" + std::to_string(r.face) +
                  (r.rtl ? "<" : ""));
  return out;
}

struct RunCase {
  const char* name;
  std::string line;
  std::vector<std::string> runs;  // in drawing order, left to right
};

class Runs : public testing::TestWithParam<RunCase> {};

TEST_P(Runs, CutByFaceScriptAndDirection) { EXPECT_EQ(describe(GetParam().line), GetParam().runs); }

INSTANTIATE_TEST_SUITE_P(
    Lines, Runs,
    testing::Values(
        RunCase{"Latin", "Wayfarer office, AV 12", {"Wayfarer office, AV 12/0"}},
        RunCase{"Empty", "", {}},
        RunCase{"FallbackInTheMiddle", "ab \u4E2D\u6587 cd", {"ab /0", "\u4E2D\u6587/2", " cd/0"}},
        RunCase{"Hebrew", "\u05E9\u05DC\u05D5\u05DD", {"\u05E9\u05DC\u05D5\u05DD/0<"}},
        // Left-to-right paragraph: the Hebrew word keeps its place.
        RunCase{"HebrewInLatin", "go \u05E9\u05DC\u05D5\u05DD now",
                {"go /0", "\u05E9\u05DC\u05D5\u05DD/0<", " now/0"}},
        // Right-to-left paragraph (its first strong letter): the Latin word
        // goes to the left of it.
        RunCase{"LatinInHebrew", "\u05E9\u05DC\u05D5\u05DD now",
                {"now/0", "\u05E9\u05DC\u05D5\u05DD /0<"}},
        // A variation selector stays with the emoji it belongs to.
        RunCase{"EmojiWithSelector", "\U0001F600\uFE0F ok", {"\U0001F600\uFE0F/3", " ok/0"}},
        // Combining marks stay in their letter's face and run.
        RunCase{"CombiningMarks", "e\u0301\u0323x", {"e\u0301\u0323x/0"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The cluster as a whole chooses its face: a letter whose mark face 0 lacks
// goes with the mark to face 4; a letter with a mark face 0 has stays.
TEST(RunsByCluster, ALetterGoesWithItsMark) {
  std::vector<std::u32string> asked;
  const auto face = [&](std::u32string_view c) {
    asked.emplace_back(c);
    return c.find(U'\u0BCA') != std::u32string_view::npos ? 4 : 0;
  };
  const std::string line = "a\u0301 \u0BAA\u0BCA";
  std::vector<std::string> got;
  for (const TextRun& r : splitRuns(line, face))
    got.push_back(line.substr(r.start, r.end - r.start) + "/" + std::to_string(r.face));
  EXPECT_EQ(got, (std::vector<std::string>{"a\u0301 /0", "\u0BAA\u0BCA/4"}));
  EXPECT_NE(std::find(asked.begin(), asked.end(), U"\u0BAA\u0BCA"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), U"a\u0301"), asked.end());
}

TEST(Graphemes, ClustersAreWhatReadsAsOneCharacter) {
  EXPECT_EQ(graphemeEnds(""), std::vector<std::size_t>{});
  EXPECT_EQ(graphemeEnds("ab"), (std::vector<std::size_t>{1, 2}));
  // e with two combining marks, then x
  EXPECT_EQ(graphemeEnds("e\u0301\u0323x"), (std::vector<std::size_t>{5, 6}));
  // a flag is two regional indicators; an emoji with its selector is one
  EXPECT_EQ(graphemeEnds("\U0001F1EB\U0001F1EE\u2714\uFE0F"), (std::vector<std::size_t>{8, 14}));
  // Hangul syllable from jamo, then a Devanagari letter with its vowel sign
  EXPECT_EQ(graphemeEnds("\u1100\u1161\u0915\u093F"), (std::vector<std::size_t>{6, 12}));
}

TEST(Utf8, NextCharReadsSequencesAndReplacesBrokenOnes) {
  const std::string text = "A\u00E9\u20AC\U0001F600\xC3" "B\xFF";
  std::vector<char32_t> got;
  for (std::size_t i = 0; i < text.size();) got.push_back(nextChar(text, i));
  EXPECT_EQ(got, (std::vector<char32_t>{'A', 0xE9, 0x20AC, 0x1F600, 0xFFFD, 'B', 0xFFFD}));
}

// The wrapper takes a stretch's levels from its paragraph's without laying
// it out alone when keepsLevelsAlone says so: for every stretch of these
// paragraphs that it passes, laying it out alone must agree.
TEST(Levels, StretchesKeptWithoutLayoutLayOutTheSame) {
  const std::string paragraphs[] = {
      "هذه اللغة Python جميلة. سعة 16 GB، و٣٤ كتاب!",
      "Read the book كتاب جميل today (2nd ed.) - שלום, עולם 3.5",
      "\u200Fמקור\u200F: \u2067טיוטה\u2069 [ראשון] «שני» — x",
      "‏مقدمة في الخوارزميات‏ ... 🙂 ابدأ",
  };
  int passed[2] = {0, 0};  // stretches the shortcut takes, at level 0 and at 1
  for (const std::string& para : paragraphs) {
    const std::string levels = ownLevels(para);
    std::vector<std::size_t> at{0};  // each character's start, and the end
    for (std::size_t i = 0; i < para.size();) nextChar(para, i), at.push_back(i);
    for (std::size_t a = 0; a < at.size(); ++a)
      for (std::size_t b = a + 1; b < at.size(); ++b) {
        const std::string stretch = para.substr(at[a], at[b] - at[a]);
        const std::string inParagraph = levels.substr(a, b - a);
        if (!keepsLevelsAlone(stretch, inParagraph)) continue;
        ++passed[static_cast<int>(inParagraph[0])];
        EXPECT_EQ(ownLevels(stretch), inParagraph) << stretch << " of " << para;
      }
  }
  EXPECT_GT(passed[0], 100);
  EXPECT_GT(passed[1], 100);
}

}  // namespace
}  // namespace velku
