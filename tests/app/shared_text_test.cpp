#include "app/shared_text.h"

#include <gtest/gtest.h>

#include <random>

namespace velku {
namespace {

// Lines like a map text's: one node a line, of varied lengths.
std::string lines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "node " + std::to_string(i) + " " + std::to_string(rng() % 100000) + " title";
    text += std::string(rng() % 60, 'w');
    text += '\n';
  }
  return text;
}

TEST(SharedText, GivesBackEveryText) {
  const std::string cases[] = {"", "a", "\n", "no line feed at the end", "\n\n\n", lines(3, 1),
                               lines(5000, 2), lines(5000, 3) + "tail without a feed",
                               std::string(200000, 'x'),  // one line longer than any piece
                               std::string(100000, '\n')};
  for (const std::string& text : cases) {
    const SharedText kept(text);
    EXPECT_EQ(kept.size(), text.size());
    EXPECT_TRUE(kept.str() == text) << text.size();
    EXPECT_TRUE(kept == text);
    EXPECT_FALSE(kept == text + "x");
    if (!text.empty()) {
      std::string other = text;
      other[other.size() / 2] ^= 1;
      EXPECT_FALSE(kept == other);
    }
  }
}

// A text that differs from the one it is kept like in a few places keeps
// only the pieces around those places: changed lines, a line added near the
// start and one taken out near the end.
TEST(SharedText, ShareAllButThePiecesAroundAChange) {
  const std::string first = lines(20000, 4);
  std::string second = first;
  second.replace(second.find("node 100 "), 9, "node one hundred ");
  second.insert(second.find("node 5 "), "a new line\n");
  const std::size_t gone = second.find("node 19000 ");
  second.erase(gone, second.find('\n', gone) + 1 - gone);
  const SharedText a(first);
  const SharedText b(second, &a);
  EXPECT_TRUE(b == second);
  EXPECT_TRUE(b.str() == second);
  EXPECT_FALSE(a == b);
  const std::size_t unshared = b.size() - b.sharedBytes(a);
  EXPECT_LT(unshared, 3 * 64 * 1024u);
  EXPECT_LT(unshared * 20, b.size()) << "of " << b.size() << " bytes";
  EXPECT_EQ(SharedText(first).sharedBytes(a), 0u);  // only texts kept alike share
}

}  // namespace
}  // namespace velku
