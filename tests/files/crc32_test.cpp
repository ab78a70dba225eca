/*
 * Checks crc32 against well-known check values and against zlib's crc32 over many lengths and
 * start offsets, and checks that crc32Update carries a checksum on, so a crc taken in two pieces
 * equals the crc of the whole.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include "files/crc32.h"
#include "support.h"

namespace velku {
namespace {

struct Known {
  const char* name;
  std::string bytes;
  std::uint32_t crc;
};

class Crc32Known : public testing::TestWithParam<Known> {};

TEST_P(Crc32Known, GivesTheCheckValue) {
  EXPECT_EQ(crc32(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().crc);
}

INSTANTIATE_TEST_SUITE_P(Values, Crc32Known,
                         testing::Values(Known{"Empty", "", 0}, Known{"OneByte", "a", 0xE8B7BE43},
                                         Known{"CheckString", "123456789", 0xCBF43926},
                                         Known{"PngIend", "IEND", 0xAE426082}),
                         [](const auto& row) { return row.param.name; });

TEST(Crc32, AgreesWithZlibOnEveryLengthAndAlignment) {
  const std::string data = test::randomBytes(4096 + 16, 7);
  // Offsets 0 to 7 start the data at each alignment within eight bytes, and each length is paired
  // with each offset.
  for (std::size_t off = 0; off < 8; ++off)
    for (std::size_t len : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 200, 1000, 4096}) {
      const auto* p = reinterpret_cast<const Bytef*>(data.data() + off);
      ASSERT_EQ(crc32(data.data() + off, len), ::crc32(0, p, uInt(len))) << "off " << off << " len " << len;
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
  const std::string data = test::randomBytes(1000, 3);
  const std::uint32_t whole = crc32(data.data(), data.size());
  // Cuts at 0 and 1000 leave one piece empty; an empty first piece starts from crc 0, the value
  // the Empty case expects.
  for (std::size_t cut : {0, 1, 13, 64, 500, 935, 999, 1000})
    EXPECT_EQ(crc32Update(crc32(data.data(), cut), data.data() + cut, data.size() - cut), whole) << cut;
}

}  // namespace
}  // namespace velku
