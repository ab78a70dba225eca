// Editing text at a byte cursor, shared by the command line and the
// in-place editor. The free functions step over whole UTF-8 characters;
// TextField is the field itself: a caret that stops only between grapheme
// clusters, a selection, word-wise moves and deletions, and its own undo
// history in which a run of typing is one unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velku {

// Where the character before cursor begins (0 at the start).
std::size_t prevChar(std::string_view s, std::size_t cursor);
// Where the character at cursor ends (the length at the end).
std::size_t nextChar(std::string_view s, std::size_t cursor);

// Puts text at the cursor; the cursor moves past it.
void insertAtCursor(std::string& s, std::size_t& cursor, std::string_view text);
// Removes the character before the cursor (Backspace); false at the start.
bool eraseBefore(std::string& s, std::size_t& cursor);
// Removes the character at the cursor (Delete); false at the end.
bool eraseAt(std::string& s, std::size_t cursor);

// The line of starts that holds the caret: the last one starting at or
// before it.
std::size_t lineOf(const std::vector<std::size_t>& starts, std::size_t caret);

class TextField {
 public:
  std::string text;
  std::size_t caret = 0;   // byte offset, between clusters
  std::size_t anchor = 0;  // the selection's other end; the caret's place when none

  // New text with the caret at its end, no selection and no history.
  void reset(std::string_view s);

  // A selection made before the text or caret were changed from outside
  // the field's own methods no longer counts.
  bool hasSelection() const;
  std::size_t selStart() const;
  std::size_t selEnd() const;
  std::string selected() const;

  // Moves: extend keeps the anchor where it is (Shift held).
  void moveTo(std::size_t at, bool extend);
  // Left and Right by what the eye sees: in a paragraph written right to
  // left, Left goes on to the next cluster in the text. Without extend a
  // selection collapses to its left or right edge instead.
  void left(bool extend, bool word);
  void right(bool extend, bool word);
  void home(bool extend) { moveTo(0, extend); }
  void end(bool extend) { moveTo(text.size(), extend); }
  void selectAll();
  void selectWordAt(std::size_t at);

  // Typing replaces the selection; a run of it is one unit of undo.
  void type(std::string_view s);
  // Pasting replaces the selection too, as a unit of its own.
  void paste(std::string_view s);
  // Backspace and Delete: the selection, else a cluster or (word) back to
  // the word stop before, or on to the one after.
  void eraseBack(bool word);
  void eraseForward(bool word);
  // Removes the selection and returns it (Ctrl+X); empty when none.
  std::string cut();

  bool undo();
  bool redo();

 private:
  struct State {
    std::string text;
    std::size_t caret, anchor;
  };
  enum class Run { None, Typing, Erasing };

  void sync();  // forgets a selection the outside made stale
  void record(Run kind);
  void replaceSelection(std::string_view s);
  bool rtlAt(std::size_t at) const;
  std::size_t stepBack(std::size_t at, bool word) const;
  std::size_t stepVisually(std::size_t at, int toward) const;
  std::size_t stepOn(std::size_t at, bool word) const;

  std::vector<State> undo_, redo_;
  Run run_ = Run::None;
  std::size_t seenCaret_ = 0, seenSize_ = 0;  // where the field's own methods left them
};

}  // namespace velku
