/*
 * Tests the PNG encoder by reading its output at fixed byte offsets: the 8-byte signature, the
 * 25-byte IHDR chunk, one IDAT chunk whose zlib stream holds stored deflate blocks, then the
 * 12-byte IEND chunk. From that layout the IDAT length sits at 33 and its data at 41, and a file
 * is 63 bytes of framing plus the filtered rows plus 5 bytes for each stored block. Other tests
 * pass a written file to pngcheck and Python's zlib, and check that png::write refuses bad input
 * or a missing folder without leaving anything behind.
 */
#include "export/png.h"

#include <vector>

#include <gtest/gtest.h>

#include "helpers.h"

namespace velku {
namespace {

using namespace std::string_view_literals;

// PNG stores lengths most significant byte first; bytes 00 00 00 10 give 16.
std::uint32_t readBe32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(Png, OneRedPixelIsSeventyThreeBytes) {
  const std::uint8_t red[4] = {255, 0, 0, 255};
  std::string file, err;
  ASSERT_TRUE(png::encode(1, 1, red, file, err)) << err;
  ASSERT_EQ(file.size(), 73u);
  EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1a\n"sv);
  // The second argument is a count: 21 bytes, being the length word, the type and the 13 data
  // bytes.
  EXPECT_EQ(file.substr(8, 8 + 13), "\0\0\0\x0dIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0"sv);
  EXPECT_EQ(readBe32(file, 33), 16u);  // IDAT length
  // IDAT data starts at 41 (8 signature + 25 IHDR + 8 for the IDAT length and type). Its 16 bytes
  // are a 2-byte zlib header, a 5-byte block header, a 5-byte filtered row and a 4-byte Adler-32.
  const std::string idat = file.substr(41, 16);
  EXPECT_EQ(idat.substr(0, 12), "\x78\x01\x01\x05\x00\xFA\xFF\x00\xFF\x00\x00\xFF"sv);
  // The checksum covers only the filtered row: filter byte 0 and then the RGBA pixel.
  EXPECT_EQ(readBe32(idat, 12), png::adler32("\x00\xFF\x00\x00\xFF"sv));
  // Bytes 57 to 60 hold the IDAT CRC, so IEND runs from 61 to the end at 73.
  EXPECT_EQ(file.substr(61), "\0\0\0\0IEND\xAE\x42\x60\x82"sv);
}

TEST(Png, Adler32MatchesKnownValue) {
  // Adler-32 starts its low sum at 1, so no input gives 1.
  EXPECT_EQ(png::adler32("Wikipedia"), 0x11E60398u);
  EXPECT_EQ(png::adler32(""), 1u);
}

struct BlockCase {
  const char* name;
  int width, height;  // filtered size is height * (4 * width + 1)
  std::vector<std::uint16_t> blocks;
};

class PngBlocks : public testing::TestWithParam<BlockCase> {};

// Walks the stored blocks of the IDAT chunk and checks their headers.
TEST_P(PngBlocks, CutsFilteredDataIntoStoredBlocks) {
  const BlockCase& c = GetParam();
  std::vector<std::uint8_t> pixels(4u * c.width * c.height, 7);
  std::string file, err;
  ASSERT_TRUE(png::encode(c.width, c.height, pixels.data(), file, err)) << err;
  // For Small, 2 rows of 13 bytes give 63 + 26 + 5 = 94.
  const std::size_t expected = 63 + c.height * (4u * c.width + 1) + 5 * c.blocks.size();
  EXPECT_EQ(file.size(), expected);
  // Skips the two zlib header bytes to reach the first block header.
  std::size_t at = 41 + 2;
  for (std::size_t b = 0; b < c.blocks.size(); ++b) {
    // The header's first byte is 1 only on the last block and 0 on the others.
    EXPECT_EQ(file[at], b + 1 == c.blocks.size() ? 1 : 0) << "block " << b;
    // LEN and NLEN are little-endian, and NLEN must be LEN's ones' complement.
    const unsigned len = static_cast<unsigned char>(file[at + 1]) | static_cast<unsigned char>(file[at + 2]) << 8;
    const unsigned nlen = static_cast<unsigned char>(file[at + 3]) | static_cast<unsigned char>(file[at + 4]) << 8;
    EXPECT_EQ(len, c.blocks[b]);
    EXPECT_EQ(nlen, ~len & 0xFFFFu);
    at += 5 + len;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PngBlocks,
    testing::Values(BlockCase{"ExactlyOneFullBlock", 1, 13107, {65535}},  // 13107 * 5
                    // rows are 4 * width + 1 bytes, always odd: 65537 is the
                    // nearest size past one block
                    BlockCase{"TwoBytesOver", 16384, 1, {65535, 2}},
                    BlockCase{"Small", 3, 2, {26}}),
    [](const auto& row) { return std::string(row.param.name); });

// 1080 rows of 7681 bytes make 8295480 bytes; 126 full blocks hold 8257410, so a 127th block takes
// the remaining 38070.
TEST(Png, FullHdFrameIsOneIdatOf127Blocks) {
  std::vector<std::uint8_t> pixels(4u * 1920 * 1080, 1);
  std::string file, err;
  ASSERT_TRUE(png::encode(1920, 1080, pixels.data(), file, err)) << err;
  EXPECT_EQ(file.size(), 63u + 1080u * (4 * 1920 + 1) + 5 * 127);
  // The IDAT length counts the zlib header, the blocks with their headers and the Adler-32.
  EXPECT_EQ(readBe32(file, 33), 2u + 1080u * (4 * 1920 + 1) + 5 * 127 + 4);
}

TEST(Png, OutsideToolsReadTheFile) {
  // An asymmetric picture, so a flip or a channel swap shows.
  const int w = 300, h = 250;
  std::vector<std::uint8_t> pixels(4u * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Red wraps modulo 256, so x = 299 is stored as 43; green holds y.
      std::uint8_t* p = &pixels[4u * (y * w + x)];
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 200, p[3] = 255;
    }
  test::TempDir dir;
  const std::string path = dir.file("a.png");
  std::string err, out;
  ASSERT_TRUE(png::write(path, w, h, pixels.data(), err)) << err;
  EXPECT_EQ(test::run("pngcheck " + path + " 2>&1", out), 0) << out;
  // Python's zlib checks the stream and its Adler-32; the pixels must come back.
  const std::string script =
      "import zlib,struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "n=struct.unpack('>I',d[33:37])[0]\n"
      "raw=zlib.decompress(d[41:41+n])\n"
      "row=1+4*300\n"
      "p=raw[row*249+1+4*299:row*249+1+4*299+4]\n"
      "print(list(p), raw[0], len(raw))\n";
  test::writeFile(dir.file("check.py"), script);
  ASSERT_EQ(test::run("python3 " + dir.file("check.py") + " " + path, out), 0) << out;
  // The script reads the last pixel of row 249; raw[0] is the first row's filter byte, and the
  // length is 250 rows of 1201 bytes.
  EXPECT_EQ(out, "[43, 249, 200, 255] 0 " + std::to_string(h * (4 * w + 1)) + "\n");
}

// A zero width, a negative height and null pixels each fail with the same message and create no
// file.
TEST(Png, RefusesEmptyImage) {
  const std::uint8_t px[4] = {};
  test::TempDir dir;
  std::string err;
  EXPECT_FALSE(png::write(dir.file("a.png"), 0, 1, px, err));
  EXPECT_EQ(err, "nothing to write");
  err.clear();
  EXPECT_FALSE(png::write(dir.file("a.png"), 1, -1, px, err));
  EXPECT_EQ(err, "nothing to write");
  err.clear();
  EXPECT_FALSE(png::write(dir.file("a.png"), 1, 1, nullptr, err));
  EXPECT_EQ(err, "nothing to write");
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
}

// The write fails and creates none of the missing parent folders.
TEST(Png, MissingFolderFailsAndCreatesNothing) {
  const std::uint8_t px[4] = {};
  test::TempDir dir;
  const std::string path = dir.file("no/such/a.png");
  std::string err;
  EXPECT_FALSE(png::write(path, 1, 1, px, err));
  EXPECT_EQ(err, "cannot write " + path);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

}  // namespace
}  // namespace velku
