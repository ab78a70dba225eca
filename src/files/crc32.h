// CRC-32 as ZIP and PNG use it (reflected 0xEDB88320, all-ones start,
// complemented result); no bytes give 0. The archive's members, the
// journals of writes in place and the text cache are checked with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velku {

std::uint32_t crc32(const void* data, std::size_t size);
// Continues a CRC over more bytes: crc32(a+b) == crc32Update(crc32(a), b).
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace velku
