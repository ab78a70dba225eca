#include "export/pdf_writer.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "export/pdf_pen.h"
#include "helpers.h"

namespace velku {
namespace {

struct Rgb8 {
  int r = -1, g = -1, b = -1;
  bool operator==(const Rgb8&) const = default;
  // Within two levels a channel: colours go into the file with two decimals.
  bool near(const Rgb8& o) const { return std::abs(r - o.r) <= 2 && std::abs(g - o.g) <= 2 && std::abs(b - o.b) <= 2; }
};
std::ostream& operator<<(std::ostream& os, const Rgb8& c) { return os << c.r << "," << c.g << "," << c.b; }

struct FmtCase {
  const char* name;
  double value;
  const char* text;
};

class Fmt : public testing::TestWithParam<FmtCase> {};

TEST_P(Fmt, WritesShortestNumberWithTwoDecimals) { EXPECT_EQ(fmt(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Numbers, Fmt,
    testing::Values(FmtCase{"Half", 12.5, "12.5"}, FmtCase{"Whole", 100, "100"},
                    FmtCase{"Zero", 0, "0"}, FmtCase{"A4Width", 595.28, "595.28"},
                    FmtCase{"RoundsExactBinaryValue", 0.125, "0.12"},
                    FmtCase{"NegativeZeroKeepsSign", -0.001, "-0"},
                    FmtCase{"OneDecimal", 1.3, "1.3"}, FmtCase{"Tenths", 0.4, "0.4"},
                    FmtCase{"A4Height", 841.89, "841.89"},
                    FmtCase{"RoundsUp", 123456.789, "123456.79"},
                    FmtCase{"Tiny", 0.00000001, "0"}, FmtCase{"Negative", -36.5, "-36.5"},
                    FmtCase{"NoExponent", 1e20, "100000000000000000000"},
                    FmtCase{"NotANumber", std::nan(""), "0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Hex4, WritesLowSixteenBitsInUppercase) {
  EXPECT_EQ(hex4(65), "0041");
  EXPECT_EQ(hex4(0x12345), "2345");
  EXPECT_EQ(hex4(0xABCD), "ABCD");
  EXPECT_EQ(hex4(0), "0000");
}

TEST(Writer, WritesEmptyStreamWithTwoSpaces) {
  Writer w;
  const int n = w.reserve();
  w.beginStream(n, "", "");
  EXPECT_EQ(w.out, "1 0 obj\n<<  /Length 0 >>\nstream\n\nendstream\nendobj\n");
}

TEST(Writer, CountsStreamBytesWithoutFinalLineFeed) {
  Writer w;
  w.reserve();
  w.beginStream(1, "/Length1 3", std::string("a\0b", 3));
  using namespace std::string_view_literals;
  EXPECT_EQ(w.out, "1 0 obj\n<< /Length1 3 /Length 3 >>\nstream\na\0b\nendstream\nendobj\n"sv);
}

TEST(Writer, ListsObjectsInNumberOrderWhateverTheWritingOrder) {
  Writer w;
  w.out = pdfHeader;
  for (int i = 0; i < 3; ++i) w.reserve();
  w.begin(2, "<< >>");
  const std::size_t second = w.out.size();
  w.begin(1, "(one)");
  w.begin(3, "3");
  const std::size_t xref = w.out.size();
  const std::string file = w.finish(1, 3);
  EXPECT_EQ(file, w.out);
  ASSERT_EQ(second, 36u);  // "2 0 obj\n<< >>\nendobj\n" after the header
  const std::string expected =
      "xref\n0 4\n0000000000 65535 f \n"
      "0000000036 00000 n \n"  // 1, written second
      "0000000015 00000 n \n"  // 2, written first
      "0000000057 00000 n \n"  // 3, after "1 0 obj\n(one)\nendobj\n"
      "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) +
      "\n%%EOF\n";
  EXPECT_EQ(file.substr(xref), expected);
}

// The colour poppler paints at (x, y) from the top left of a 200 x 200
// point page rendered at 72 dpi.
Rgb8 pixelAt(const std::string& ppm, int x, int y) {
  // "P6\n200 200\n255\n" and then three bytes a pixel.
  std::size_t at = 0;
  for (int lines = 0; lines < 3; ++lines) at = ppm.find('\n', at) + 1;
  at += 3 * (std::size_t(y) * 200 + std::size_t(x));
  if (at + 3 > ppm.size()) return {};
  auto byte = [&](std::size_t i) { return int(static_cast<unsigned char>(ppm[at + i])); };
  return {byte(0), byte(1), byte(2)};
}

// A page drawn with the pen's paint and state operators, read back by
// outside tools: qpdf finds the file sound and of version 1.6, and poppler
// paints the box in the ink colour and only inside the clip, the clip ending
// at the restore.
TEST(Writer, MakesFileThatOutsideToolsRead) {
  const Color ink{43, 37, 31, 255}, line{201, 191, 172, 255};
  Pen pen;
  pen.save();
  pen.rect(0, 0, 100, 200);
  pen.clip();
  pen.rect(20, 20, 160, 160);
  pen.fill(ink);
  pen.restore();
  pen.dashed();
  pen.moveTo(110, 190);
  pen.lineTo(190, 190);
  pen.stroke(line, 0.5f);
  pen.solid();
  pen.moveTo(150, 5);
  pen.lineTo(160, 5);
  pen.lineTo(160, 15);
  pen.closePath();
  pen.fillStroke(ink, line, 1.35f);
  pen.rect(150, 150, 30, 30);
  pen.fill(ink);

  Writer w;
  w.out = pdfHeader;
  const int catalog = w.reserve(), pages = w.reserve(), info = w.reserve(), page = w.reserve(),
            content = w.reserve();
  w.beginStream(content, "", pen.out);
  w.begin(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
  w.begin(info, "<< /Title (t) >>");
  w.begin(pages, "<< /Type /Pages /Count 1 /Kids [ 4 0 R ] >>");
  w.begin(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
  test::TempDir dir;
  test::writeFile(dir.file("w.pdf"), w.finish(catalog, info));
  std::string out;
  EXPECT_EQ(test::run("qpdf --check " + dir.file("w.pdf") + " 2>&1", out), 0) << out;
  EXPECT_NE(out.find("PDF Version: 1.6"), std::string::npos) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
  // The second line is a comment of bytes above 127, which marks the file
  // as binary to programs that guess.
  ASSERT_GE(pdfHeader.size(), 14u);
  EXPECT_TRUE(pdfHeader.starts_with("%PDF-1.6\n%"));
  for (char c : pdfHeader.substr(10, 4)) EXPECT_GE(static_cast<unsigned char>(c), 128);

  ASSERT_EQ(test::run("pdftoppm -r 72 -aa no -aaVector no " + dir.file("w.pdf") + " " + dir.file("page"), out), 0);
  const std::string ppm = test::readFile(dir.file("page-1.ppm"));
  const Rgb8 inkSeen = pixelAt(ppm, 50, 100), clippedAway = pixelAt(ppm, 120, 100);
  const Rgb8 boxAfterRestore = pixelAt(ppm, 165, 35);
  EXPECT_TRUE(inkSeen.near({43, 37, 31})) << inkSeen;
  EXPECT_EQ(clippedAway, (Rgb8{255, 255, 255}));
  EXPECT_TRUE(boxAfterRestore.near({43, 37, 31})) << boxAfterRestore;
}

}  // namespace
}  // namespace velku
