#include "helpers.h"

#include <cstdint>

namespace velku::test {

// A collection holding one face: the "ttcf" header and one offset, then the
// font with every table offset moved by the header's 16 bytes.
std::string collectionOf(const std::string& font) {
  std::string ttc("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16);
  std::string body = font;
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(body[at])) << 8 |
           static_cast<unsigned char>(body[at + 1]);
  };
  const unsigned tables = u16(4);
  for (unsigned t = 0; t < tables; ++t) {
    const std::size_t at = 12 + 16 * t + 8;
    std::uint32_t offset = u16(at) << 16 | u16(at + 2);
    offset += 16;
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<char>(offset >> (24 - 8 * i));
  }
  return ttc + body;
}

}  // namespace velku::test
