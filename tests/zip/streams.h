// Crafted input for the zip tests: text that deflate finds matches in, and a
// bit writer for deflate streams written by hand.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace velku::test {

// Text-like bytes: words from a small vocabulary, so deflate finds matches.
inline std::string wordyText(std::size_t n, unsigned seed) {
  static const char* words[] = {"map ", "node ", "link ", "paper ", "the ", "of ", "and ", "document\n",
                                "archive ", "inflate ", "canvas ", "title, "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 12];
  s.resize(n);
  return s;
}

// Writes a deflate stream bit by bit: fields least significant bit first,
// Huffman codes most significant bit first, as RFC 1951 orders them.
class BitWriter {
 public:
  void bits(std::uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
  }
  void code(std::uint32_t code, unsigned len) {
    for (unsigned i = len; i-- > 0;) put((code >> i) & 1);
  }
  // Fixed-code symbols.
  void fixedSymbol(unsigned sym) {
    if (sym < 144) code(0x30 + sym, 8);
    else if (sym < 256) code(0x190 + sym - 144, 9);
    else if (sym < 280) code(sym - 256, 7);
    else code(0xC0 + sym - 280, 8);
  }
  void fixedDistance(unsigned sym) { code(sym, 5); }
  // A fixed-code match of len (3..258) at dist (1..32768).
  void fixedMatch(unsigned len, unsigned dist) {
    static const unsigned lb[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned le[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const unsigned db[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,    49,    65,    97,    129,
                                  193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const unsigned de[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    unsigned l = 28;
    while (lb[l] > len) --l;
    fixedSymbol(257 + l);
    bits(len - lb[l], le[l]);
    unsigned d = 29;
    while (db[d] > dist) --d;
    fixedDistance(d);
    bits(dist - db[d], de[d]);
  }
  std::string bytes() const { return out_ + (n_ ? std::string(1, char(cur_)) : std::string()); }
  void flushByte() {
    if (n_) out_ += char(cur_);
    cur_ = 0;
    n_ = 0;
  }
  // Appends whole bytes after finishing the current one with zero bits.
  void raw(const std::string& s) {
    flushByte();
    out_ += s;
  }

 private:
  void put(unsigned bit) {
    cur_ |= bit << n_;
    if (++n_ == 8) flushByte();
  }
  std::string out_;
  unsigned cur_ = 0, n_ = 0;
};

}  // namespace velku::test
