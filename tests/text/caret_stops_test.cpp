// Where a caret stops, where words end and which way a paragraph runs, by
// ICU's and FriBidi's rules.
#include <gtest/gtest.h>

#include "text/caret_stops.h"

namespace velku {
namespace {

using Stops = std::vector<std::size_t>;

struct StopCase {
  const char* name;
  const char* text;
  Stops clusters, words;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class CaretStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(CaretStops, ClustersAndWords) {
  EXPECT_EQ(caretStops(GetParam().text), GetParam().clusters);
  EXPECT_EQ(wordStops(GetParam().text), GetParam().words);
}

const StopCase kStops[] = {
    {"Empty", "", {0}, {0}},
    {"Words", "ab cd", {0, 1, 2, 3, 4, 5}, {0, 3, 5}},
    {"BlanksGoWithTheWordBefore", "ab  cd", {0, 1, 2, 3, 4, 5, 6}, {0, 4, 6}},
    {"ALineFeedBreaks", "a\nb", {0, 1, 2, 3}, {0, 2, 3}},
    {"ACombiningAccentIsOneCluster", "e\xCC\x81z", {0, 3, 4}, {0, 4}},
    {"AFlagIsOneCluster", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xAE", {0, 8}, {0, 8}},
    {"IdeographsBreakBetween", "\xE6\x97\xA5\xE6\x9C\xAC", {0, 3, 6}, {0, 3, 6}},
    // Conjuncts stay whole, as a wrapped line never cuts them: ksha (with
    // and without a joiner), stri, and Tamil ksha; between two, a stop.
    {"ConjunctIsOneCluster", "\u0915\u094d\u0937", {0, 9}, {0, 9}},
    {"ConjunctWithJoinerIsOneCluster", "\u0915\u094d\u200d\u0937", {0, 12}, {0, 12}},
    {"ThreeConsonantConjunctIsOneCluster", "\u0938\u094d\u0924\u094d\u0930\u0940", {0, 18}, {0, 18}},
    {"StopBetweenConjuncts", "\u0915\u094d\u0937\u0938\u094d\u0924\u094d\u0930\u0940", {0, 9, 27}, {0, 27}},
    {"TamilConjunctIsOneCluster", "\u0b95\u0bcd\u0bb7", {0, 9}, {0, 9}},
    {"ViramaBeforeASpaceEndsTheCluster", "\u0915\u094d \u0937", {0, 6, 7, 10}, {0, 7, 10}},
};

INSTANTIATE_TEST_SUITE_P(Text, CaretStops, ::testing::ValuesIn(kStops),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CaretStops, WordAround) {
  EXPECT_EQ(wordAround("one, two", 1), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(wordAround("one, two", 3), (std::pair<std::size_t, std::size_t>{3, 4}));
  EXPECT_EQ(wordAround("one, two", 8), (std::pair<std::size_t, std::size_t>{8, 8}));
  EXPECT_EQ(wordAround("x e\xCC\x81t\xC3\xA9 y", 3), (std::pair<std::size_t, std::size_t>{2, 8}));
}

// Left to right on screen; where the direction changes the caret stops
// twice at one place, so every offset is reached.
TEST(CaretStops, InTheOrderTheyStandOnScreen) {
  const std::string hebrew = "\xD7\x90\xD7\x91";  // alef bet, two bytes each
  struct Row {
    std::string text;
    std::vector<std::size_t> stops;
  };
  const Row rows[] = {
      {"", {0}},
      {"abc", {0, 1, 2, 3}},
      {hebrew + "\xD7\x92", {6, 4, 2, 0}},  // bet-gimel to the left of alef
      {"ab " + hebrew, {0, 1, 2, 3, 7, 5}},  // Hebrew at the end of a Latin line
      {hebrew + " 12", {5, 6, 7, 4, 2, 0}},  // a number inside a Hebrew line reads left to right
      {hebrew + " abc", {5, 6, 7, 8, 4, 2, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(visualCaretStops(r.text), r.stops) << r.text;
}

TEST(CaretStops, DirectionFromTheFirstStrongCharacter) {
  EXPECT_FALSE(rightToLeft("abc"));
  EXPECT_TRUE(rightToLeft("\xD7\xA9\xD7\x9C"));           // Hebrew
  EXPECT_TRUE(rightToLeft("12 \xD8\xB3\xD9\x84 abc"));     // digits first, then Arabic
  EXPECT_FALSE(rightToLeft("abc \xD7\xA9"));
  EXPECT_FALSE(rightToLeft("123"));
}

}  // namespace
}  // namespace velku
