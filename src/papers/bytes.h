// The byte form of what the papers level keeps or passes between processes
// (a document's text in the cache, a reference list from the reading
// child): numbers as four bytes, low first; strings as their length, then
// their bytes. Cursor reads it back and never past its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velku {

inline void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline void putString(std::string& out, std::string_view s) {
  putU32(out, std::uint32_t(s.size()));
  out += s;
}

struct Cursor {
  std::string_view rest;
  bool u32(std::uint32_t& v) {
    if (rest.size() < 4) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(rest[std::size_t(i)]);
    rest.remove_prefix(4);
    return true;
  }
  bool take(std::size_t n, std::string_view& out) {
    if (rest.size() < n) return false;
    out = rest.substr(0, n);
    rest.remove_prefix(n);
    return true;
  }
  bool string(std::string& out) {
    std::uint32_t n = 0;
    std::string_view bytes;
    if (!u32(n) || !take(n, bytes)) return false;
    out.assign(bytes);
    return true;
  }
};

}  // namespace velku
