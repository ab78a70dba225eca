// Small text helpers shared by the map's text form, the outline and the
// settings file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velku {

// Walks a text one line at a time without copying it, so reading a text of
// many short lines costs no memory per line. Lines are ended by line feeds,
// empty ones included; carriage returns are dropped wherever they are; a
// last line without a line feed counts only when it is not empty.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // The next line, or false when the text has none left. The line views the
  // text itself, or, when it held carriage returns, a copy without them that
  // the next call reuses.
  bool next(std::string_view& line) {
    if (pos_ == text_.size()) return false;
    const char* at = text_.data() + pos_;
    const void* lf = std::memchr(at, '\n', text_.size() - pos_);
    const std::size_t len = lf ? std::size_t(static_cast<const char*>(lf) - at) : text_.size() - pos_;
    pos_ += len + (lf ? 1 : 0);
    line = text_.substr(at - text_.data(), len);
    if (line.find('\r') != std::string_view::npos) line = dropCarriageReturns(line);
    return lf || !line.empty();
  }

 private:
  std::string_view dropCarriageReturns(std::string_view raw) {
    scratch_.clear();
    for (char c : raw)
      if (c != '\r') scratch_.push_back(c);
    return scratch_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string scratch_;
};

// All lines of a text, as LineCursor reads them; for small texts.
std::vector<std::string> splitLines(std::string_view s);

// Removes spaces, tabs and carriage returns from both ends.
std::string_view trim(std::string_view s);

// White space as the C locale has it: spaces, tabs, line ends, vertical
// tabs and form feeds.
constexpr bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A node id from text at pos, after any white space: plain decimal digits;
// none, or a value past 32 bits, reads as 0, which names no node. pos moves
// past what was read.
std::uint32_t readId(std::string_view text, std::size_t& pos);

}  // namespace velku
