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

// WOFF: the same tables, stored uncompressed behind a WOFF header and
// table directory, each padded to four bytes.
std::string woffOf(const std::string& font) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(font[at])) << 8 |
           static_cast<unsigned char>(font[at + 1]);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  const auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (24 - 8 * i));
  };
  const auto put16 = [](std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
  };
  const std::uint32_t tables = u16(4);
  std::string directory, data;
  std::uint32_t offset = 44 + 20 * tables;
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t at = 12 + 16 * t;
    const std::uint32_t length = u32(at + 12);
    put32(directory, u32(at));      // tag
    put32(directory, offset);
    put32(directory, length);       // stored as it is
    put32(directory, length);
    put32(directory, u32(at + 4));  // checksum
    data += font.substr(u32(at + 8), length);
    while (data.size() % 4) data += '\0';
    offset = 44 + 20 * tables + static_cast<std::uint32_t>(data.size());
  }
  std::string woff = "wOFF";
  put32(woff, u32(0));  // flavour
  put32(woff, offset);  // the whole file's length
  put16(woff, tables);
  put16(woff, 0);
  put32(woff, static_cast<std::uint32_t>(font.size()));
  put16(woff, 1);
  put16(woff, 0);
  for (int i = 0; i < 5; ++i) put32(woff, 0);  // no metadata, no private data
  return woff + directory + data;
}

}  // namespace velku::test
