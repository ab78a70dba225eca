// Cursor steps, insertion and deletion on UTF-8 lines: every step moves over
// a whole character of one to four bytes.
#include <gtest/gtest.h>

#include "app/line_edit.h"

namespace velku {
namespace {

// "a", "é" (2 bytes), "€" (3), "😀" (4): character starts at 0, 1, 3, 6, 10.
const std::string kLine = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(LineEdit, StepsOverWholeCharacters) {
  const size_t starts[] = {0, 1, 3, 6, 10};
  for (size_t i = 0; i + 1 < std::size(starts); ++i) {
    EXPECT_EQ(nextChar(kLine, starts[i]), starts[i + 1]);
    EXPECT_EQ(prevChar(kLine, starts[i + 1]), starts[i]);
  }
  EXPECT_EQ(prevChar(kLine, 0), 0u);
  EXPECT_EQ(nextChar(kLine, 10), 10u);
  EXPECT_EQ(prevChar(kLine, 99), 6u);  // a cursor past the end counts from the end
}

TEST(LineEdit, BackspaceAndDeleteTakeWholeCharacters) {
  std::string s = kLine;
  size_t cursor = 6;
  EXPECT_TRUE(eraseBefore(s, cursor));  // the euro sign
  EXPECT_EQ(s, "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(cursor, 3u);
  EXPECT_TRUE(eraseAt(s, cursor));  // the emoji
  EXPECT_EQ(s, "a\xC3\xA9");
  EXPECT_FALSE(eraseAt(s, cursor));
  cursor = 0;
  EXPECT_FALSE(eraseBefore(s, cursor));
  EXPECT_EQ(s, "a\xC3\xA9");
}

TEST(LineEdit, InsertMovesTheCursorPastTheText) {
  std::string s = "ac";
  size_t cursor = 1;
  insertAtCursor(s, cursor, "\xC3\xA9 b");
  EXPECT_EQ(s, "a\xC3\xA9 bc");
  EXPECT_EQ(cursor, 5u);
  cursor = 42;
  insertAtCursor(s, cursor, "!");
  EXPECT_EQ(s, "a\xC3\xA9 bc!");
  EXPECT_EQ(cursor, s.size());
}

}  // namespace
}  // namespace velku
