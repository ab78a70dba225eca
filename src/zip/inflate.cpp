// Raw DEFLATE decoding (RFC 1951) with table lookups: each Huffman code is
// resolved by one or two indexed reads instead of one bit at a time.
//
// Format notes kept by this decoder:
// - Once the input is used up, further bits read as zero. A Huffman symbol
//   that needed any of those zero bits fails with its kind's message, so a
//   stream cut anywhere inside a compressed block is an error, even where
//   zero bits would spell a valid end-of-block code. A length's extra bits
//   count with its literal/length code: cut among them, the stream fails
//   as a cut literal/length code, before a distance is read.
// - Codes are canonical and are not checked for completeness: a bit string
//   that no symbol has fails when it is decoded; in an over-subscribed code
//   a shorter code hides longer ones that start with it, and codes that no
//   longer fit their length are never matched.
// - Back-references may reach anywhere in this call's output, not only the
//   last 32 KiB.
#include <array>
#include <cstring>
#include <vector>

#include "zip/zip.h"

namespace velku::zip {
namespace {

constexpr std::array<std::uint16_t, 29> kLenBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLenExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                     33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned kMaxBits = 15;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kSlack = kMaxMatch + 8;  // room for one symbol's widest write

// A table entry packs what decoding a symbol needs: its kind, the extra
// bits that follow it, the code length to drop and a value (literal byte,
// base length or distance, code length symbol, or subtable offset).
enum Kind : std::uint32_t { Literal, Base, End, OutOfRange, Invalid, Sub };

constexpr std::uint32_t entry(Kind k, unsigned extra, unsigned len, unsigned value) {
  return k | extra << 4 | len << 8 | value << 16;
}
constexpr Kind kindOf(std::uint32_t e) { return Kind(e & 0xF); }
constexpr unsigned extraOf(std::uint32_t e) { return (e >> 4) & 0xF; }
constexpr unsigned lenOf(std::uint32_t e) { return (e >> 8) & 0xF; }
constexpr unsigned valueOf(std::uint32_t e) { return e >> 16; }
constexpr std::uint32_t kInvalid = entry(Invalid, 0, 0, 0);

std::uint32_t litLenEntry(unsigned sym, unsigned len) {
  if (sym < 256) return entry(Literal, 0, len, sym);
  if (sym == 256) return entry(End, 0, len, 0);
  if (sym < 286) return entry(Base, kLenExtra[sym - 257], len, kLenBase[sym - 257]);
  return entry(OutOfRange, 0, len, 0);
}
std::uint32_t distEntry(unsigned sym, unsigned len) {
  if (sym < 30) return entry(Base, kDistExtra[sym], len, kDistBase[sym]);
  return entry(OutOfRange, 0, len, 0);
}
std::uint32_t codeLenEntry(unsigned sym, unsigned len) { return entry(Literal, 0, len, sym); }

// Two-level lookup: the first rootBits bits of a code index the root; codes
// longer than that continue in a subtable indexed by the following bits.
struct Table {
  unsigned rootBits = 0;
  unsigned subBits = 0;
  std::vector<std::uint32_t> e;
};

unsigned reverseBits(unsigned code, unsigned len) {
  unsigned r = 0;
  for (unsigned i = 0; i < len; ++i, code >>= 1) r = r << 1 | (code & 1);
  return r;
}

void fillStride(std::uint32_t* t, unsigned first, unsigned size, unsigned stride, std::uint32_t value) {
  for (unsigned i = first; i < size; i += stride)
    if (kindOf(t[i]) == Invalid) t[i] = value;
}

void placeLong(Table& t, unsigned rev, unsigned len, std::uint32_t value) {
  std::uint32_t& root = t.e[rev & ((1u << t.rootBits) - 1)];
  if (kindOf(root) == Invalid) {
    root = entry(Sub, 0, 0, unsigned(t.e.size()));
    t.e.resize(t.e.size() + (std::size_t(1) << t.subBits), kInvalid);
  } else if (kindOf(root) != Sub) {
    return;  // a shorter code already takes this prefix
  }
  const unsigned off = valueOf(t.e[rev & ((1u << t.rootBits) - 1)]);
  fillStride(t.e.data() + off, rev >> t.rootBits, 1u << t.subBits, 1u << (len - t.rootBits), value);
}

// Builds the canonical code of the given code lengths (0: symbol unused).
template <class MakeEntry>
void buildTable(Table& t, const std::uint8_t* lens, unsigned n, unsigned rootBits, MakeEntry make) {
  std::array<unsigned, kMaxBits + 1> count{};
  unsigned maxLen = 0;
  for (unsigned s = 0; s < n; ++s) {
    ++count[lens[s]];
    if (lens[s] > maxLen) maxLen = lens[s];
  }
  count[0] = 0;
  t.rootBits = rootBits;
  t.subBits = maxLen > rootBits ? maxLen - rootBits : 0;
  t.e.assign(std::size_t(1) << rootBits, kInvalid);
  std::array<std::uint32_t, kMaxBits + 1> next{};
  std::uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) next[len] = code = (code + count[len - 1]) << 1;
  for (unsigned len = 1; len <= maxLen; ++len)
    for (unsigned s = 0; s < n; ++s) {
      if (lens[s] != len) continue;
      const std::uint32_t c = next[len]++;
      if (c >= (1u << len)) continue;  // over-subscribed: this code cannot occur
      const unsigned rev = reverseBits(c, len);
      if (len <= rootBits)
        fillStride(t.e.data(), rev, 1u << rootBits, 1u << len, make(s, len));
      else
        placeLong(t, rev, len, make(s, len));
    }
}

// LSB-first bit reader over the input; past its end it supplies zero bits
// and counts them, so exhaustion is known exactly.
class Bits {
 public:
  Bits(const unsigned char* in, std::size_t size) : in_(in), size_(size) {}

  void refill() {
    if (cnt_ >= 56) return;
    if (size_ - pos_ >= 8) {
      std::uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = v << 8 | in_[pos_ + i];
      buf_ |= v << cnt_;
      pos_ += (63 - cnt_) >> 3;
      cnt_ |= 56;
      return;
    }
    for (; cnt_ <= 56; cnt_ += 8) {
      if (pos_ < size_) buf_ |= std::uint64_t(in_[pos_++]) << cnt_;
      else pad_ += 8;
    }
  }
  unsigned take(unsigned n) {
    if (cnt_ < n) refill();
    const unsigned v = unsigned(buf_ & ((std::uint64_t(1) << n) - 1));
    drop(n);
    return v;
  }
  std::uint32_t peek() const { return std::uint32_t(buf_); }
  void drop(unsigned n) {
    buf_ >>= n;
    cnt_ -= n;
  }
  bool exhausted() const { return pad_ > cnt_; }
  std::size_t bitsLeft() const { return (size_ - pos_) * 8 + (cnt_ > pad_ ? cnt_ - pad_ : 0); }

  // Drops to the next byte boundary and hands buffered whole bytes back,
  // so the input can be read bytewise from position().
  void alignToByte() {
    drop(cnt_ & 7);
    pos_ -= (cnt_ > pad_ ? cnt_ - pad_ : 0) / 8;
    buf_ = 0;
    cnt_ = 0;
    pad_ = 0;
  }
  std::size_t position() const { return pos_; }
  void skipBytes(std::size_t n) { pos_ += n; }

 private:
  const unsigned char* in_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t buf_ = 0;
  unsigned cnt_ = 0;
  std::size_t pad_ = 0;
};

std::uint32_t decode(Bits& bits, const Table& t) {
  bits.refill();
  const std::uint32_t b = bits.peek();
  std::uint32_t e = t.e[b & ((1u << t.rootBits) - 1)];
  if (kindOf(e) == Sub) e = t.e[valueOf(e) + ((b >> t.rootBits) & ((1u << t.subBits) - 1))];
  bits.drop(lenOf(e));
  return e;
}

class Inflater {
 public:
  Inflater(const void* data, std::size_t size, std::string& out, std::size_t limit, std::string& err)
      : bits_(static_cast<const unsigned char*>(data), size), in_(static_cast<const unsigned char*>(data)),
        size_(size), out_(out), start_(out.size()), err_(err) {
    n_ = start_;
    end_ = limit > noLimit - start_ ? noLimit : start_ + limit;
  }

  bool run(std::size_t expected) {
    const bool ok = blocks(expected);
    out_.resize(n_);
    return ok;
  }

 private:
  bool fail(const char* msg) {
    err_ = msg;
    return false;
  }

  bool blocks(std::size_t expected) {
    // Deflate cannot expand one input byte into more than 1032 output
    // bytes, so a larger expected size is not trusted for the reservation.
    const std::size_t most = size_ > (noLimit - kSlack) / 1032 ? noLimit - kSlack : size_ * 1032 + kSlack;
    if (expected != 0) grow(std::min(expected, most));
    for (bool last = false; !last;) {
      if (bits_.bitsLeft() < 3) return fail("compressed data ended early");
      last = bits_.take(1);
      const unsigned type = bits_.take(2);
      if (!block(type)) return false;
    }
    return true;
  }

  bool block(unsigned type) {
    switch (type) {
      case 0: return stored();
      case 1: return fixed() && codes();
      case 2: return dynamic() && codes();
      default: return fail("reserved block type");
    }
  }

  bool stored() {
    bits_.alignToByte();
    const std::size_t p = bits_.position();
    if (size_ - p < 4) return fail("truncated stored block");
    const unsigned len = in_[p] | in_[p + 1] << 8;
    const unsigned nlen = in_[p + 2] | in_[p + 3] << 8;
    if (len != (~nlen & 0xFFFF)) return fail("stored block length check failed");
    if (size_ - p - 4 < len) return fail("stored block runs past the end");
    if (len > end_ - n_) return fail(kTooLong);
    grow(len);
    std::memcpy(out_.data() + n_, in_ + p + 4, len);
    n_ += len;
    bits_.skipBytes(4 + std::size_t(len));
    return true;
  }

  bool fixed() {
    if (fixedLit_.e.empty()) {
      std::array<std::uint8_t, 288 + 30> lens{};
      for (unsigned s = 0; s < 288; ++s) lens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      for (unsigned s = 288; s < lens.size(); ++s) lens[s] = 5;
      buildTable(fixedLit_, lens.data(), 288, 9, litLenEntry);
      buildTable(fixedDist_, lens.data() + 288, 30, 5, distEntry);
    }
    lit_ = &fixedLit_;
    dist_ = &fixedDist_;
    return true;
  }

  bool codeLengths(std::uint8_t* lens, unsigned total) {
    for (unsigned n = 0; n < total;) {
      const std::uint32_t e = decode(bits_, codeLen_);
      if (kindOf(e) == Invalid || bits_.exhausted()) return fail("bad code length symbol");
      const unsigned sym = valueOf(e);
      unsigned value = 0, repeat = 1;
      if (sym < 16) {
        value = sym;
      } else if (sym == 16) {
        if (n == 0) return fail("repeat with nothing to repeat");
        value = lens[n - 1];
        repeat = 3 + bits_.take(2);
      } else {
        repeat = sym == 17 ? 3 + bits_.take(3) : 11 + bits_.take(7);
      }
      for (; repeat > 0 && n < total; --repeat) lens[n++] = std::uint8_t(value);
    }
    return true;
  }

  bool dynamic() {
    const unsigned hlit = bits_.take(5) + 257;
    const unsigned hdist = bits_.take(5) + 1;
    const unsigned hclen = bits_.take(4) + 4;
    std::array<std::uint8_t, 19> clens{};
    for (unsigned i = 0; i < hclen; ++i) clens[kOrder[i]] = std::uint8_t(bits_.take(3));
    buildTable(codeLen_, clens.data(), 19, 7, codeLenEntry);
    std::array<std::uint8_t, 288 + 32> lens{};
    if (!codeLengths(lens.data(), hlit + hdist)) return false;
    buildTable(dynLit_, lens.data(), hlit, 10, litLenEntry);
    buildTable(dynDist_, lens.data() + hlit, hdist, 8, distEntry);
    lit_ = &dynLit_;
    dist_ = &dynDist_;
    return true;
  }

  void grow(std::size_t more) {
    if (out_.size() - n_ >= more + kSlack) return;
    std::size_t want = std::max(out_.size() * 2, n_ + more + kSlack);
    out_.resize(std::max<std::size_t>(want, 4096));
  }

  bool codes() {
    for (;;) {
      if (out_.size() - n_ < kSlack) grow(kSlack);
      const std::uint32_t e = decode(bits_, *lit_);
      const Kind k = kindOf(e);
      if (k == Invalid || bits_.exhausted()) return fail("bad literal or length code");
      if (k == Literal) {
        if (n_ == end_) return fail(kTooLong);
        out_[n_++] = char(valueOf(e));
      } else if (k == Base) {
        const std::size_t len = valueOf(e) + bits_.take(extraOf(e));
        if (bits_.exhausted()) return fail("bad literal or length code");
        if (!match(len)) return false;
      } else if (k == End) {
        return true;
      } else {
        return fail("length code out of range");
      }
    }
  }

  bool match(std::size_t len) {
    const std::uint32_t e = decode(bits_, *dist_);
    if (kindOf(e) != Base || bits_.exhausted()) return fail("distance code out of range");
    const std::size_t dist = valueOf(e) + bits_.take(extraOf(e));
    if (dist > n_ - start_) return fail("back-reference before the start of the output");
    if (len > end_ - n_) return fail(kTooLong);
    copy(out_.data() + n_, dist, len);
    n_ += len;
    return true;
  }

  // Copies len bytes from dist back; the room after the output (kSlack)
  // allows writing a few bytes past len.
  static void copy(char* d, std::size_t dist, std::size_t len) {
    const char* s = d - dist;
    if (dist >= 8) {
      for (std::size_t i = 0; i < len; i += 8) std::memcpy(d + i, s + i, 8);
    } else if (dist == 1) {
      std::memset(d, *s, len);
    } else {
      for (std::size_t i = 0; i < len; ++i) d[i] = s[i];
    }
  }

  static constexpr const char* kTooLong = "decoded data is longer than expected";

  Bits bits_;
  const unsigned char* in_;
  std::size_t size_;
  std::string& out_;
  std::size_t start_;  // where this call's output begins in out_
  std::size_t n_;      // bytes of out_ in use
  std::size_t end_;    // n_ may not pass this
  std::string& err_;
  Table codeLen_, dynLit_, dynDist_, fixedLit_, fixedDist_;  // fixed ones built on first use
  const Table* lit_ = nullptr;   // the current block's tables
  const Table* dist_ = nullptr;
};

}  // namespace

bool inflate(const void* data, std::size_t size, std::size_t expected, std::string& out, std::string& err,
             std::size_t limit) {
  Inflater inflater(data, size, out, limit, err);
  return inflater.run(expected);
}

}  // namespace velku::zip
