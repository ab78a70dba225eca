#include <zlib.h>

#include <gtest/gtest.h>

#include "streams.h"
#include "support.h"
#include "zip/zip.h"

namespace velku::zip {
namespace {

using test::BitWriter;
using test::zlibDeflate;

// Raw inflate by zlib, the reference decoder; false unless the stream ends.
bool zlibInflate(const std::string& in, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  int rc = Z_OK;
  char buf[65536];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = ::inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

std::string ours(const std::string& in, std::size_t expected = 0) {
  std::string out, err;
  EXPECT_TRUE(inflate(in.data(), in.size(), expected, out, err)) << err;
  return out;
}

// Inputs that between them make zlib emit stored, fixed and dynamic
// blocks, long and short matches, runs (distance 1) and no matches at all.
struct Sample {
  const char* name;
  std::string data;
  int level;
  int strategy;
};

class InflateAgreesWithZlib : public testing::TestWithParam<Sample> {};

TEST_P(InflateAgreesWithZlib, OnZlibOutput) {
  const Sample& s = GetParam();
  const std::string packed = zlibDeflate(s.data, s.level, s.strategy);
  EXPECT_EQ(ours(packed, s.data.size()), s.data);
  EXPECT_EQ(ours(packed), s.data);  // without a size hint
}

std::vector<Sample> samples() {
  const std::string text = test::wordyText(300000, 1);
  const std::string noise = test::randomBytes(100000, 2);
  std::string mixed = test::wordyText(50000, 3) + noise.substr(0, 40000) + std::string(70000, 'z') + text.substr(0, 90000);
  std::vector<Sample> v;
  const char* names[] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"};
  for (int level = 0; level <= 9; ++level) v.push_back({names[level], mixed, level, Z_DEFAULT_STRATEGY});
  v.push_back({"TextFixed", text, 6, Z_FIXED});
  v.push_back({"TextHuffmanOnly", text, 6, Z_HUFFMAN_ONLY});
  v.push_back({"TextRle", text, 6, Z_RLE});
  v.push_back({"Random", noise, 9, Z_DEFAULT_STRATEGY});
  v.push_back({"Empty", "", 6, Z_DEFAULT_STRATEGY});
  v.push_back({"OneByte", "x", 6, Z_DEFAULT_STRATEGY});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Samples, InflateAgreesWithZlib, testing::ValuesIn(samples()),
                         [](const auto& row) { return row.param.name; });

// Every match length 3..258, at short and at the longest distances, beyond
// the first 32 KiB of output.
TEST(Inflate, AgreesWithZlibOnEveryLengthAndFarDistances) {
  BitWriter w;
  w.bits(0, 1);  // stored block of 40000 distinct-ish bytes, then fixed codes
  w.bits(0, 2);
  w.flushByte();
  const std::string seed = test::randomBytes(40000, 9);
  for (std::size_t at = 0; at < seed.size(); at += 20000) {
    const std::string part = seed.substr(at, 20000);
    w.raw(std::string{char(part.size() & 0xFF), char(part.size() >> 8), char(~part.size() & 0xFF),
                      char((~part.size() >> 8) & 0xFF)} + part);
    if (at == 0) {
      w.bits(0, 1);
      w.bits(0, 2);
      w.flushByte();
    }
  }
  w.bits(1, 1);
  w.bits(1, 2);
  const unsigned dists[] = {1, 2, 3, 7, 8, 9, 300, 32767, 32768};
  for (unsigned len = 3; len <= 258; ++len) w.fixedMatch(len, dists[len % 9]);
  w.fixedSymbol(256);
  std::string expected;
  ASSERT_TRUE(zlibInflate(w.bytes(), expected));
  ASSERT_GT(expected.size(), 70000u);
  EXPECT_EQ(ours(w.bytes()), expected);
}

TEST(Inflate, DecodesTheSmallEdgeCases) {
  EXPECT_EQ(ours(std::string("\x03\x00", 2)), "");                  // empty final fixed block
  EXPECT_EQ(ours(std::string("\x01\x00\x00\xFF\xFF", 5)), "");      // stored, LEN 0
  EXPECT_EQ(ours(std::string("\x03\x00trailing", 10)), "");         // bytes after the final block
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  w.fixedSymbol('q');
  w.fixedMatch(258, 1);
  w.fixedSymbol(256);
  EXPECT_EQ(ours(w.bytes()), std::string(259, 'q'));
}

TEST(Inflate, AppendsToWhatTheOutputHolds) {
  std::string out = "abc", err;
  ASSERT_TRUE(inflate("\x01\x02\x00\xFD\xFFxy", 7, 0, out, err)) << err;
  EXPECT_EQ(out, "abcxy");
}

// A fixed block whose only symbol is a match: nothing to refer back to,
// even though the output string already holds bytes.
TEST(Inflate, BackReferencesReachOnlyThisCallsOutput) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  w.fixedMatch(3, 1);
  w.fixedSymbol(256);
  std::string out = "abc", err;
  EXPECT_FALSE(inflate(w.bytes().data(), w.bytes().size(), 0, out, err));
  EXPECT_EQ(err, "back-reference before the start of the output");
}

TEST(Inflate, StopsAtTheLimit) {
  const std::string data = test::wordyText(10000, 4);
  const std::string packed = zlibDeflate(data, 6);
  std::string out, err;
  EXPECT_TRUE(inflate(packed.data(), packed.size(), 0, out, err, data.size())) << err;
  out.clear();
  EXPECT_FALSE(inflate(packed.data(), packed.size(), 0, out, err, data.size() - 1));
  EXPECT_EQ(err, "decoded data is longer than expected");
  EXPECT_LE(out.size(), data.size() - 1);
}

// A size hint far beyond what the input could produce is not reserved.
TEST(Inflate, DoesNotTrustAHugeSizeHint) {
  std::string out, err;
  ASSERT_TRUE(inflate("\x03\x00", 2, std::size_t(1) << 40, out, err)) << err;
  EXPECT_LT(out.capacity(), std::size_t(1) << 20);
}

// Crafted streams, one per message.
struct Bad {
  const char* name;
  std::string stream;
  const char* message;
};

class InflateRejects : public testing::TestWithParam<Bad> {};

TEST_P(InflateRejects, WithItsMessage) {
  std::string out, err;
  EXPECT_FALSE(inflate(GetParam().stream.data(), GetParam().stream.size(), 0, out, err));
  EXPECT_EQ(err, GetParam().message);
}

std::string fixedBlock(std::initializer_list<unsigned> symbols, bool endOfBlock = true) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  for (unsigned s : symbols) w.fixedSymbol(s);
  if (endOfBlock) w.fixedSymbol(256);
  return w.bytes();
}

// A dynamic block header with HLIT 257, HDIST 1 and the code length code
// lengths given in storage order (16, 17, 18, 0, 8, ...).
BitWriter dynamicHeader(std::initializer_list<unsigned> clens) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(2, 2);
  w.bits(0, 5);
  w.bits(0, 5);
  w.bits(unsigned(clens.size()) - 4, 4);
  for (unsigned l : clens) w.bits(l, 3);
  return w;
}

std::vector<Bad> badStreams() {
  std::vector<Bad> v;
  v.push_back({"Empty", "", "compressed data ended early"});
  v.push_back({"NonFinalBlockAtTheEnd", std::string("\x00\x00\x00\xFF\xFF", 5), "compressed data ended early"});
  v.push_back({"ReservedType", "\x07", "reserved block type"});
  v.push_back({"TruncatedStored", std::string("\x01\x00", 2), "truncated stored block"});
  v.push_back({"StoredLengthCheck", std::string("\x01\x00\x00\x00\x00", 5), "stored block length check failed"});
  v.push_back({"StoredPastTheEnd", std::string("\x01\x05\x00\xFA\xFF" "ab", 7), "stored block runs past the end"});
  // 16, 17, 18, 0 get lengths 0, 0, 1, 1, so 0 and 18 have codes; then the input ends.
  v.push_back({"CutAfterCodeLengthCodes", dynamicHeader({0, 0, 1, 1}).bytes(), "bad code length symbol"});
  {
    BitWriter w = dynamicHeader({0, 0, 0, 1});  // only symbol 0 has a code: "1" is undecodable
    w.code(1, 1);
    w.raw("\xFF\xFF\xFF");
    v.push_back({"UndecodableCodeLength", w.bytes(), "bad code length symbol"});
  }
  {
    BitWriter w = dynamicHeader({1, 0, 0, 1});  // 0 is "0", 16 is "1"
    w.code(1, 1);
    w.bits(0, 2);
    w.raw(std::string(8, '\0'));
    v.push_back({"RepeatFirst", w.bytes(), "repeat with nothing to repeat"});
  }
  v.push_back({"CutAfterALiteral", fixedBlock({'a'}, false), "bad literal or length code"});
  {
    // 3 + 8 + 12 + 9 bits fill exactly four bytes and end where the
    // end-of-block code would start: zero bits would spell it, but they
    // are not in the input.
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.fixedSymbol('a');
    w.fixedMatch(3, 1);
    w.fixedSymbol(200);
    v.push_back({"CutBeforeEndOfBlock", w.bytes(), "bad literal or length code"});
  }
  {
    BitWriter w = dynamicHeader({0, 0, 0, 1});  // code lengths: all 0 for litlen, so nothing decodes
    for (int i = 0; i < 258; ++i) w.code(0, 1);
    w.raw(std::string(8, '\xFF'));
    v.push_back({"UndecodableLiteral", w.bytes(), "bad literal or length code"});
  }
  v.push_back({"LengthSymbol286", fixedBlock({286}), "length code out of range"});
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.fixedSymbol('a');
    w.fixedSymbol(257);
    w.fixedDistance(30);
    w.fixedSymbol(256);
    v.push_back({"DistanceSymbol30", w.bytes(), "distance code out of range"});
  }
  {
    // 3 + 3 * 9 + 8 bits, then 2 of length symbol 281's 5 extra bits, fill
    // exactly five bytes: the length is cut, no distance code has begun.
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    for (int i = 0; i < 3; ++i) w.fixedSymbol(200);
    w.fixedSymbol(281);
    w.bits(0, 2);
    v.push_back({"CutInsideLengthExtraBits", w.bytes(), "bad literal or length code"});
  }
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.fixedSymbol(200);  // 3 + 9 + 9 + 7 bits leave 4 of a distance code's 5
    w.fixedSymbol(201);
    w.fixedSymbol(257);
    v.push_back({"CutInsideDistance", w.bytes(), "distance code out of range"});
  }
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.fixedSymbol('a');
    w.fixedMatch(3, 2);
    w.fixedSymbol(256);
    v.push_back({"BeforeTheStart", w.bytes(), "back-reference before the start of the output"});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateRejects, testing::ValuesIn(badStreams()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace velku::zip
