// A minimal PNG writer: 8-bit RGBA, one IDAT chunk of stored (uncompressed)
// deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velku::png {

// Encodes width x height pixels (red, green, blue, alpha; rows top to
// bottom, 4 * width bytes each, no gaps) as a whole PNG file in memory.
[[nodiscard]] bool encode(int width, int height, const std::uint8_t* pixels, std::string& file,
                          std::string& err);

// Encodes and writes through a temporary file and a rename. Fails with
// "nothing to write" for an empty image, "cannot write " and the path when
// the file cannot be written.
[[nodiscard]] bool write(const std::string& path, int width, int height,
                         const std::uint8_t* pixels, std::string& err);

// One chunk: length, type, data, CRC-32 of type and data.
void chunk(std::string& out, std::string_view type, std::string_view data);
// value as 4 bytes, most significant first.
void be32(std::string& out, std::uint32_t value);
// The Adler-32 checksum of a zlib stream.
std::uint32_t adler32(std::string_view data);

}  // namespace velku::png
