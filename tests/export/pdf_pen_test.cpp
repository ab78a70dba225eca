/*
 * Checks the content-stream text that rgb and Pen write: colours as each byte over 255 with at
 * most two decimals, path operators with their numbers, a rounded box drawn as four corner curves,
 * and text written as one BT to ET object that sets colour, font, size and position before the
 * glyph string shaped by the Face. The text tests open the serif test font through a FreeType
 * library made for each test.
 */
#include "export/pdf_pen.h"

#include <gtest/gtest.h>

#include "helpers.h"

namespace velku {
namespace {

struct RgbCase {
  const char* name;
  Color color;
  const char* text;
};

class Rgb : public testing::TestWithParam<RgbCase> {};

// For example 157/255 is 0.6157 and prints as 0.62, while 52/255 is 0.2039 and prints as 0.2 with
// its trailing zero dropped; alpha is never written.
TEST_P(Rgb, DividesBytesBy255) { EXPECT_EQ(rgb(GetParam().color), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Colours, Rgb,
    testing::Values(RgbCase{"Ink", {43, 37, 31, 255}, "0.17 0.15 0.12"},
                    RgbCase{"Cream", {245, 239, 226, 255}, "0.96 0.94 0.89"},
                    RgbCase{"Oxblood", {157, 52, 54, 255}, "0.62 0.2 0.21"},
                    RgbCase{"Black", {0, 0, 0, 255}, "0 0 0"},
                    RgbCase{"WhiteIgnoresAlpha", {255, 255, 255, 0}, "1 1 1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Pen, WritesPathOperators) {
  Pen pen;
  pen.moveTo(36, 541.5);
  // -0.001 rounds to zero at two decimals but keeps its sign, so it prints as -0.
  pen.lineTo(-0.001f, 2);
  pen.curveTo(1, 2, 3, 4, 5, 6);
  pen.rect(0, 0, 612, 792);
  pen.fill({201, 191, 172, 255});
  EXPECT_EQ(pen.out,
            "36 541.5 m\n-0 2 l\n1 2 3 4 5 6 c\n0 0 612 792 re\n0.79 0.75 0.67 rg\nf\n");
}

TEST(Pen, DrawsRoundedBoxAsFourCurves) {
  Pen pen;
  // k is 10 times 0.5523; for the first corner 100 - 10 + 5.523 gives 95.52 and 10 - 5.523 gives
  // 4.48.
  pen.roundedBox(0, 100, 0, 50, 10);  // k = 5.523
  EXPECT_EQ(pen.out,
            "10 0 m\n90 0 l\n95.52 0 100 4.48 100 10 c\n100 40 l\n"
            "100 45.52 95.52 50 90 50 c\n10 50 l\n4.48 50 0 45.52 0 40 c\n0 10 l\n"
            "0 4.48 4.48 0 10 0 c\nh\n");
}

class PenText : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::string err;
    ASSERT_TRUE(face.open(library, test::serifFont, "F1", "VelkuSerif", err)) << err;
  }
  void TearDown() override {
    face.close();
    FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  Face face;
};

TEST_F(PenText, WritesOneTextObject) {
  Pen pen;
  pen.text(face, 9.5f, 36, 769, "Hi", {43, 37, 31, 255});
  const std::string tj = face.shape("Hi").tj;
  EXPECT_EQ(pen.out, "BT\n0.17 0.15 0.12 rg\n/F1 9.5 Tf\n1 0 0 1 36 769 Tm\n[" + tj + "] TJ\nET\n");
}

TEST_F(PenText, WritesNothingForEmptyText) {
  Pen pen;
  pen.text(face, 9.5f, 36, 769, "", {});
  EXPECT_EQ(pen.out, "");
}

}  // namespace
}  // namespace velku
