// CRC-32 by slicing: sixteen tables let the loop fold sixteen bytes per step
// with the same values as the classic one-table, byte-at-a-time form. On
// x86-64 processors with carry-less multiplication, long inputs are first
// folded 64 bytes a step and only the last block goes through the tables.
#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELKU_CRC_FOLD 1
#endif

#include "files/crc32.h"

namespace velku {
namespace {

constexpr int kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Table 0 is the byte-at-a-time table; table k advances a byte k more
// steps through zero bytes.
constexpr Tables makeTables() {
  Tables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (int s = 1; s < kSlices; ++s)
    for (std::uint32_t n = 0; n < 256; ++n) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFF];
  return t;
}

constexpr Tables crcTable = makeTables();

std::uint32_t load32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t bytewise(std::uint32_t c, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c = crcTable[0][(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

// The register after p[0..size), sixteen bytes a step.
std::uint32_t sliced(std::uint32_t c, const unsigned char* p, std::size_t size) {
  const auto& t = crcTable;
  while (size >= 16) {
    const std::uint32_t a = load32(p) ^ c, b = load32(p + 4), d = load32(p + 8), e = load32(p + 12);
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
        t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
        t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
        t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
    p += 16;
    size -= 16;
  }
  return bytewise(c, p, size);
}

#ifdef VELKU_CRC_FOLD
// Folding with carry-less multiplication, the method of Intel's paper on
// CRC computation with PCLMULQDQ. A CRC is linear: multiplying a 128-bit
// block by x^n modulo the polynomial moves it n bits further along the
// message without changing the remainder, so four lanes can each be moved
// past the next 64 bytes and added (XOR) to them. At the end, what is left
// is one 16-byte block whose CRC from a zero register equals the
// register over everything folded into it; the tables finish that block.
//
// In the bit-reflected order the lower 64 bits of a lane are the higher
// powers. The constants are x^(n+64) and x^n modulo the polynomial, shifted
// and reflected as the method requires, for n = 512 (across four lanes) and
// n = 128 (to the next lane).
constexpr std::size_t kFoldMin = 64;

bool canFold() {
  static const bool has = __builtin_cpu_supports("pclmul");
  return has;
}

__attribute__((target("pclmul"))) __m128i foldInto(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00), high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i load128(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Takes all whole 16-byte blocks of p[0..size) (size >= kFoldMin), leaves
// p and size at the rest and returns the register after the blocks.
__attribute__((target("pclmul"))) std::uint32_t fold(std::uint32_t c, const unsigned char*& p, std::size_t& size) {
  const __m128i across4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // high, low
  const __m128i across1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  __m128i x0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(int(c))), x1 = load128(p + 16), x2 = load128(p + 32),
          x3 = load128(p + 48);
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    x0 = foldInto(x0, across4, load128(p));
    x1 = foldInto(x1, across4, load128(p + 16));
    x2 = foldInto(x2, across4, load128(p + 32));
    x3 = foldInto(x3, across4, load128(p + 48));
  }
  x3 = foldInto(foldInto(foldInto(x0, across1, x1), across1, x2), across1, x3);
  for (; size >= 16; p += 16, size -= 16) x3 = foldInto(x3, across1, load128(p));
  alignas(16) unsigned char last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), x3);
  return sliced(0, last, sizeof last);
}
#endif

}  // namespace

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t c = ~crc;
#ifdef VELKU_CRC_FOLD
  if (size >= kFoldMin && canFold()) c = fold(c, p, size);
#endif
  return ~sliced(c, p, size);
}

std::uint32_t crc32(const void* data, std::size_t size) { return crc32Update(0, data, size); }

}  // namespace velku
