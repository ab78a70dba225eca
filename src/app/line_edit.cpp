// Cursor steps, insertion and deletion on a UTF-8 line, and the text field
// built on the Unicode boundaries of text/caret_stops.
#include "app/line_edit.h"

#include <algorithm>

#include "text/caret_stops.h"

namespace velku {

namespace {

// A UTF-8 continuation byte has 10 as its top two bits: 0xA9 & 0xC0 is 0x80, while a lead byte
// such as 0xC3 gives 0xC0.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t prevChar(std::string_view s, std::size_t cursor) {
  // A cursor past the end counts as the end.
  std::size_t i = std::min(cursor, s.size());
  if (i == 0) return 0;
  // One byte back, then past continuation bytes to the lead byte: in "aé" (61 C3 A9) from 3, i
  // goes to 2, then to 1.
  --i;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}

std::size_t nextChar(std::string_view s, std::size_t cursor) {
  if (cursor >= s.size()) return s.size();
  // Past the lead byte and any continuation bytes: in "é!" from 0 this gives 2.
  std::size_t i = cursor + 1;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}

void insertAtCursor(std::string& s, std::size_t& cursor, std::string_view text) {
  // Clamped first, since std::string::insert throws out_of_range at a position past the end.
  cursor = std::min(cursor, s.size());
  s.insert(cursor, text);
  cursor += text.size();
}

bool eraseBefore(std::string& s, std::size_t& cursor) {
  cursor = std::min(cursor, s.size());
  if (cursor == 0) return false;
  // The whole character before the cursor, so a multi-byte character is never split.
  std::size_t start = prevChar(s, cursor);
  s.erase(start, cursor - start);
  cursor = start;
  return true;
}

// Not clamped: a cursor at or past the end removes nothing.
bool eraseAt(std::string& s, std::size_t cursor) {
  if (cursor >= s.size()) return false;
  s.erase(cursor, nextChar(s, cursor) - cursor);
  return true;
}

std::size_t lineOf(const std::vector<std::size_t>& starts, std::size_t caret) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), caret);
  return after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin()) - 1;
}

// ---- TextField -------------------------------------------------------------

void TextField::reset(std::string_view s) {
  text = s;
  caret = anchor = text.size();
  undo_.clear();
  redo_.clear();
  run_ = Run::None;
  // Recording what the field itself left makes sync treat this text as the field's own.
  seenCaret_ = caret;
  seenSize_ = text.size();
}

void TextField::sync() {
  caret = std::min(caret, text.size());
  // Only the caret and the text's length are compared: if either moved since the field's own
  // methods left them, or the anchor lies past the end, the selection collapses and the typing run
  // ends, so the next edit is an undo unit of its own.
  if (caret == seenCaret_ && text.size() == seenSize_ && anchor <= text.size()) return;
  anchor = caret;
  run_ = Run::None;
  seenCaret_ = caret;
  seenSize_ = text.size();
}

bool TextField::hasSelection() const {
  // The same test as sync's, so a selection the outside made stale reads as none even before sync
  // runs.
  return anchor != caret && caret == seenCaret_ && text.size() == seenSize_ && anchor <= text.size();
}
std::size_t TextField::selStart() const { return hasSelection() ? std::min(anchor, caret) : caret; }
std::size_t TextField::selEnd() const { return hasSelection() ? std::max(anchor, caret) : caret; }
std::string TextField::selected() const { return text.substr(selStart(), selEnd() - selStart()); }

void TextField::moveTo(std::size_t at, bool extend) {
  sync();
  caret = std::min(at, text.size());
  if (!extend) anchor = caret;
  run_ = Run::None;
  // Only the caret moved; seenSize_ stays as sync left it.
  seenCaret_ = caret;
}

bool TextField::rtlAt(std::size_t at) const {
  // The paragraph holding at runs from after the newline before it to the next newline; a caret
  // standing on a newline belongs to the paragraph it ends. In "ab\ncd", at 2 gives "ab" and at 3
  // gives "cd".
  const std::size_t from = at == 0 ? 0 : text.rfind('\n', at - 1);
  const std::size_t start = from == std::string::npos || at == 0 ? 0 : from + 1;
  const std::size_t end = std::min(text.find('\n', at), text.size());
  return rightToLeft(std::string_view(text).substr(start, end - start));
}

std::size_t TextField::stepBack(std::size_t at, bool word) const {
  const std::vector<std::size_t> stops = word ? wordStops(text) : caretStops(text);
  // The last stop before at, or 0; relies on the stops being in ascending order.
  auto before = std::lower_bound(stops.begin(), stops.end(), at);
  return before == stops.begin() ? 0 : *(before - 1);
}

std::size_t TextField::stepOn(std::size_t at, bool word) const {
  const std::vector<std::size_t> stops = word ? wordStops(text) : caretStops(text);
  // The first stop after at, or the text's end.
  auto after = std::upper_bound(stops.begin(), stops.end(), at);
  return after == stops.end() ? text.size() : *after;
}

// One cluster to the left (toward: -1) or right (1) of the caret as the
// paragraph stands on screen. Past the paragraph's edge the caret goes on
// into the paragraph that follows in reading (leftward in a right-to-left
// paragraph, rightward in another) or the one before it. npos when the
// caret stands inside a cluster.
std::size_t TextField::stepVisually(std::size_t at, int toward) const {
  const std::size_t from = at == 0 ? 0 : text.rfind('\n', at - 1);
  const std::size_t start = from == std::string::npos || at == 0 ? 0 : from + 1;
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view paragraph = std::string_view(text).substr(start, end - start);
  const std::vector<std::size_t> stops = visualCaretStops(paragraph);
  // at - start is the caret's offset in the paragraph; its neighbour in the list is one step
  // either way.
  const auto here = std::find(stops.begin(), stops.end(), at - start);
  if (here == stops.end()) return std::string::npos;
  const std::ptrdiff_t k = (here - stops.begin()) + toward;
  if (k >= 0 && k < std::ptrdiff_t(stops.size())) return start + stops[std::size_t(k)];
  // Past the edge: going right in a left-to-right paragraph, or left in a right-to-left one, goes
  // to the next paragraph's start (end + 1, after its newline), otherwise to the previous one's
  // end (start - 1, its newline). At the text's ends the caret stays.
  const bool onward = (toward > 0) != rightToLeft(paragraph);
  if (onward) return end < text.size() ? end + 1 : at;
  return start > 0 ? start - 1 : at;
}

void TextField::left(bool extend, bool word) {
  sync();
  const bool rtl = rtlAt(caret);
  // Collapsing goes to the selection's on-screen left edge: its start in left-to-right text, its
  // end in right-to-left text.
  if (!extend && hasSelection()) return moveTo(rtl ? selEnd() : selStart(), false);
  // Word moves skip visual stepping and go by logical word stops, forward in right-to-left text;
  // so does a caret inside a cluster, where stepVisually gives npos.
  const std::size_t seen = word ? std::string::npos : stepVisually(caret, -1);
  if (seen != std::string::npos) return moveTo(seen, extend);
  moveTo(rtl ? stepOn(caret, word) : stepBack(caret, word), extend);
}

void TextField::right(bool extend, bool word) {
  sync();
  const bool rtl = rtlAt(caret);
  // Mirror of left: the right edge, and stepBack in right-to-left text.
  if (!extend && hasSelection()) return moveTo(rtl ? selStart() : selEnd(), false);
  const std::size_t seen = word ? std::string::npos : stepVisually(caret, 1);
  if (seen != std::string::npos) return moveTo(seen, extend);
  moveTo(rtl ? stepBack(caret, word) : stepOn(caret, word), extend);
}

void TextField::selectAll() {
  // Anchor at 0 first, then the caret extended to the end.
  moveTo(0, false);
  moveTo(text.size(), true);
}

void TextField::selectWordAt(std::size_t at) {
  sync();
  const auto [first, last] = wordAround(text, std::min(at, text.size()));
  moveTo(first, false);
  moveTo(last, true);
}

void TextField::record(Run kind) {
  if (kind == Run::None || kind != run_) {
    // A snapshot is pushed only when a run starts or an edit stands alone; the keys of one run
    // share the first snapshot, so typing "abc" undoes in one step. Any new snapshot drops the
    // redo history.
    undo_.push_back({text, caret, anchor});
    redo_.clear();
  }
  run_ = kind;
}

void TextField::replaceSelection(std::string_view s) {
  const std::size_t from = selStart();
  text.replace(from, selEnd() - from, s);
  // The caret lands after the new text with nothing selected; updating the seen values keeps sync
  // from taking this edit as the outside's.
  caret = anchor = from + s.size();
  seenCaret_ = caret;
  seenSize_ = text.size();
}

void TextField::type(std::string_view s) {
  sync();
  record(hasSelection() ? Run::None : Run::Typing);
  // Replacing a selection pushes a snapshot, but the run is then Typing, so the keys after it join
  // the same unit.
  run_ = Run::Typing;
  replaceSelection(s);
}

void TextField::paste(std::string_view s) {
  sync();
  // Nothing would change, so nothing is recorded.
  if (s.empty() && !hasSelection()) return;
  record(Run::None);
  replaceSelection(s);
}

void TextField::eraseBack(bool word) {
  sync();
  const bool whole = hasSelection() || word;  // a unit of its own
  if (!hasSelection()) {
    if (caret == 0) return;
    // The cluster or word before the caret becomes the selection, so replaceSelection removes it;
    // single-cluster Backspaces join one Erasing run.
    anchor = stepBack(caret, word);
  }
  record(whole ? Run::None : Run::Erasing);
  replaceSelection("");
}

void TextField::eraseForward(bool word) {
  sync();
  if (!hasSelection()) {
    if (caret >= text.size()) return;
    anchor = stepOn(caret, word);
  }
  // Forward deletion never joins a run: each is its own undo unit.
  record(Run::None);
  replaceSelection("");
}

std::string TextField::cut() {
  sync();
  if (!hasSelection()) return std::string();
  std::string out = selected();
  record(Run::None);
  replaceSelection("");
  return out;
}

bool TextField::undo() {
  sync();
  if (undo_.empty()) return false;
  // The present state goes to redo so redo() can return to it; the run ends so the next typing
  // starts a fresh unit.
  redo_.push_back({text, caret, anchor});
  text = std::move(undo_.back().text);
  caret = undo_.back().caret;
  anchor = undo_.back().anchor;
  undo_.pop_back();
  run_ = Run::None;
  seenCaret_ = caret;
  seenSize_ = text.size();
  return true;
}

bool TextField::redo() {
  sync();
  if (redo_.empty()) return false;
  // Mirror of undo, moving the present state onto the undo history.
  undo_.push_back({text, caret, anchor});
  text = std::move(redo_.back().text);
  caret = redo_.back().caret;
  anchor = redo_.back().anchor;
  redo_.pop_back();
  run_ = Run::None;
  seenCaret_ = caret;
  seenSize_ = text.size();
  return true;
}

}  // namespace velku
