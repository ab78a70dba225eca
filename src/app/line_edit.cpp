// Cursor steps, insertion and deletion on a UTF-8 line.
#include "app/line_edit.h"

#include <algorithm>

namespace velku {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t prevChar(std::string_view s, std::size_t cursor) {
  std::size_t i = std::min(cursor, s.size());
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}

std::size_t nextChar(std::string_view s, std::size_t cursor) {
  if (cursor >= s.size()) return s.size();
  std::size_t i = cursor + 1;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}

void insertAtCursor(std::string& s, std::size_t& cursor, std::string_view text) {
  cursor = std::min(cursor, s.size());
  s.insert(cursor, text);
  cursor += text.size();
}

bool eraseBefore(std::string& s, std::size_t& cursor) {
  cursor = std::min(cursor, s.size());
  if (cursor == 0) return false;
  std::size_t start = prevChar(s, cursor);
  s.erase(start, cursor - start);
  cursor = start;
  return true;
}

bool eraseAt(std::string& s, std::size_t cursor) {
  if (cursor >= s.size()) return false;
  s.erase(cursor, nextChar(s, cursor) - cursor);
  return true;
}

}  // namespace velku
