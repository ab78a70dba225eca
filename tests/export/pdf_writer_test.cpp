#include "export/pdf_writer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "helpers.h"

namespace velku {
namespace {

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
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hex4, WritesLowSixteenBitsInUppercase) {
  EXPECT_EQ(hex4(65), "0041");
  EXPECT_EQ(hex4(0x12345), "2345");
  EXPECT_EQ(hex4(0xABCD), "ABCD");
  EXPECT_EQ(hex4(0), "0000");
}

TEST(PdfHeader, IsFifteenBytesWithHighByteComment) {
  EXPECT_EQ(pdfHeader.size(), 15u);
  EXPECT_EQ(pdfHeader, std::string_view("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n", 15));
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

TEST(Writer, MakesFileThatQpdfAccepts) {
  Writer w;
  w.out = pdfHeader;
  const int catalog = w.reserve(), pages = w.reserve(), info = w.reserve(), page = w.reserve(),
            content = w.reserve();
  w.beginStream(content, "", "0 0 1 rg\n10 10 50 50 re\nf\n");
  w.begin(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
  w.begin(info, "<< /Title (t) >>");
  w.begin(pages, "<< /Type /Pages /Count 1 /Kids [ 4 0 R ] >>");
  w.begin(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
  test::TempDir dir;
  test::writeFile(dir.file("w.pdf"), w.finish(catalog, info));
  std::string out;
  EXPECT_EQ(test::run("qpdf --check " + dir.file("w.pdf") + " 2>&1", out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
}

}  // namespace
}  // namespace velku
