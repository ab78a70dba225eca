// The PNG writer: filtered rows, a zlib stream of stored blocks, chunks.
#include "export/png.h"

#include <algorithm>

#include "files/crc32.h"
#include "files/file.h"
#include "zip/zip.h"

namespace velku::png {
namespace {

constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::size_t maxStored = 65535;  // the most bytes one stored block holds
// Summing in runs of this length and reducing both sums after each run keeps s2 below 2^32 without
// a modulo per byte.
constexpr std::size_t adlerRun = 5552;    // bytes summed before s2 could overflow 32 bits
constexpr std::uint32_t adlerBase = 65521;

// Every row gets filter type 0 (None) in front of it.
std::string filteredRows(int width, int height, const std::uint8_t* pixels) {
  // Each output row is one filter byte plus 4 * width pixel bytes: width 3 gives 13 bytes.
  const std::size_t row = 4 * static_cast<std::size_t>(width);
  std::string data;
  data.reserve(static_cast<std::size_t>(height) * (row + 1));
  for (int y = 0; y < height; ++y) {
    data += '\0';
    data.append(reinterpret_cast<const char*>(pixels) + y * row, row);
  }
  return data;
}

void le16(std::string& out, std::size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// 78 01: deflate with a 32 KB window, fastest level, no dictionary.
std::string storedZlib(std::string_view data) {
  // 0x7801 is a multiple of 31 (31 * 991), which the zlib header check requires.
  std::string out("\x78\x01", 2);
  // Five header bytes per stored block and four for the Adler-32 trailer.
  out.reserve(2 + data.size() + 5 * (data.size() / maxStored + 1) + 4);
  std::size_t at = 0;
  // do-while, so empty input still yields one final block of length 0.
  do {
    const std::size_t n = std::min(maxStored, data.size() - at);
    // This byte carries BFINAL, set only on the last block, and BTYPE 00 (stored).
    out += static_cast<char>(at + n == data.size() ? 1 : 0);
    le16(out, n);
    // NLEN is the one's complement of LEN: 13 gives 0xFFF2.
    le16(out, ~n & 0xFFFF);
    out.append(data.substr(at, n));
    at += n;
  } while (at < data.size());
  // The checksum covers the uncompressed data and is stored most significant byte first.
  be32(out, adler32(data));
  return out;
}

std::string header(int width, int height) {
  std::string ihdr;
  be32(ihdr, static_cast<std::uint32_t>(width));
  be32(ihdr, static_cast<std::uint32_t>(height));
  // bit depth 8, colour type 6 (RGBA), compression 0, filter 0, no interlace
  ihdr.append("\x08\x06\x00\x00\x00", 5);
  return ihdr;
}

}  // namespace

void be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The CRC covers type and data, not the length, so it starts at the offset recorded before the
// type.
void chunk(std::string& out, std::string_view type, std::string_view data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out += type;
  out += data;
  be32(out, crc32(out.data() + start, out.size() - start));
}

// s1 starts at 1: the single byte "a" (97) gives s1 = s2 = 98, so 0x00620062.
std::uint32_t adler32(std::string_view data) {
  std::uint32_t s1 = 1, s2 = 0;
  for (std::size_t at = 0; at < data.size(); at += adlerRun) {
    const std::size_t end = std::min(data.size(), at + adlerRun);
    for (std::size_t i = at; i < end; ++i) {
      s1 += static_cast<unsigned char>(data[i]);
      s2 += s1;
    }
    s1 %= adlerBase;
    s2 %= adlerBase;
  }
  return s2 << 16 | s1;
}

bool encode(int width, int height, const std::uint8_t* pixels, std::string& file,
            std::string& err) {
  if (width <= 0 || height <= 0 || !pixels) {
    err = "nothing to write";
    return false;
  }
  // The whole image goes into one IDAT chunk, a little larger than the raw rows.
  const std::string zlib = storedZlib(filteredRows(width, height, pixels));
  file.assign(signature);
  chunk(file, "IHDR", header(width, height));
  chunk(file, "IDAT", zlib);
  chunk(file, "IEND", "");
  return true;
}

bool write(const std::string& path, int width, int height, const std::uint8_t* pixels,
           std::string& err) {
  std::string file;
  // The file is only written once encoding has succeeded.
  return encode(width, height, pixels, file, err) && writeFileSafely(path, file, err);
}

}  // namespace velku::png
