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

namespace velku {
namespace {

// The field on its own, without an App: what each operation leaves.
TEST(TextField, TypingRunsAreOneUnitAndMovesEndThem) {
  TextField f;
  f.reset("ab");
  f.type("c");
  f.type("d");
  f.left(false, false);
  f.type("x");
  EXPECT_EQ(f.text, "abcxd");
  EXPECT_TRUE(f.undo());
  EXPECT_EQ(f.text, "abcd");
  EXPECT_EQ(f.caret, 3u);
  EXPECT_TRUE(f.undo());
  EXPECT_EQ(f.text, "ab");
  EXPECT_FALSE(f.undo());
  EXPECT_TRUE(f.redo());
  EXPECT_TRUE(f.redo());
  EXPECT_EQ(f.text, "abcxd");
  EXPECT_FALSE(f.redo());
}

// Left and Right go by what is on screen: through a Hebrew line holding a
// number, and on into the next paragraph past the line's edge.
TEST(TextField, ArrowsFollowTheScreenInRightToLeftText) {
  TextField f;
  f.reset("\xD7\x90\xD7\x91 12\nx");  // alef bet, space, 1 2; then "x"
  f.moveTo(0, false);  // the right end of the Hebrew line
  std::vector<std::size_t> seen;
  for (int i = 0; i < 7; ++i) {
    f.left(false, false);
    seen.push_back(f.caret);
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{2, 4, 7, 6, 5, 8, 7}));
  f.moveTo(5, false);  // the left end, before the 1
  f.right(false, false);
  EXPECT_EQ(f.caret, 6u);
  f.right(true, false);
  EXPECT_EQ(f.selected(), "2");
}

TEST(TextField, ASelectionTheOutsideMadeStaleIsForgotten) {
  TextField f;
  f.reset("alpha beta");
  f.left(true, true);
  ASSERT_TRUE(f.hasSelection());
  EXPECT_EQ(f.selected(), "beta");
  f.caret = 2;  // as code that sets the caret directly does
  EXPECT_FALSE(f.hasSelection());
  f.type("X");
  EXPECT_EQ(f.text, "alXpha beta");
}

TEST(TextField, WordAroundAPlace) {
  TextField f;
  f.reset("one, two");
  f.selectWordAt(6);
  EXPECT_EQ(f.selected(), "two");
  f.selectWordAt(3);  // the comma is no word: just it
  EXPECT_EQ(f.selected(), ",");
  f.selectWordAt(99);
  EXPECT_FALSE(f.hasSelection());
}

// The line a caret is on: the last one starting at or before it.
TEST(TextField, LineOf) {
  EXPECT_EQ(lineOf({0, 4}, 3), 0u);
  EXPECT_EQ(lineOf({0, 4}, 4), 1u);
  EXPECT_EQ(lineOf({0, 3}, 3), 1u);
}

}  // namespace
}  // namespace velku
