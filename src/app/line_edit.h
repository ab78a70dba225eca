// Editing one line of UTF-8 text at a byte cursor, shared by the command
// line and the in-place editor. The cursor always stays on a character
// boundary: every step moves over a whole character, lead byte and
// continuation bytes together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace velku
