// Caret and selection positions taken from shaped glyphs: lines built by
// hand, ten pixels a glyph, in the order a shaper draws them.
#include <gtest/gtest.h>

#include "text/caret_geometry.h"

namespace velku {
namespace {

using Bands = std::vector<std::pair<float, float>>;

struct GeometryCase {
  const char* name;
  ParagraphLine line;
  std::vector<uint32_t> clusters;  // of the glyphs, left to right
  std::vector<std::size_t> stops;
  std::vector<float> xs;
  std::size_t from, to;            // a selection
  Bands bands;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

ShapedLine tenPixelGlyphs(const std::vector<uint32_t>& clusters, float width = 10) {
  ShapedLine s;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    s.glyphs.push_back({.glyph = 1, .cluster = clusters[i]});
    s.penX.push_back(width * i);
  }
  s.penX.push_back(width * clusters.size());
  return s;
}

constexpr BaseDirection kLtr = BaseDirection::LeftToRight, kRtl = BaseDirection::RightToLeft;

class CaretGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(CaretGeometry, CaretsAndBands) {
  const GeometryCase& c = GetParam();
  const ShapedLine shaped = tenPixelGlyphs(c.clusters);
  EXPECT_EQ(caretXs(c.line, shaped, c.stops), c.xs);
  EXPECT_EQ(selectionBands(shaped, c.from, c.to), c.bands);
}

const GeometryCase kCases[] = {
    {"LeftToRight", {"abc", kLtr, {}}, {0, 1, 2}, {0, 1, 2, 3}, {0, 10, 20, 30}, 1, 3, {{10, 30}}},
    // Hebrew letters are two bytes; the first is drawn rightmost, and a
    // caret before it stands at its right edge.
    {"RightToLeft", {"\u05d0\u05d1\u05d2", kRtl, {}}, {4, 2, 0}, {0, 2, 4, 6}, {30, 20, 10, 0}, 0, 2, {{20, 30}}},
    // "אב 12" in a right-to-left paragraph is drawn "12 בא": the number
    // reads left to right inside it, so its carets stand at left edges,
    // and a selection from ב through "1" is drawn in two pieces.
    {"NumberInRightToLeft",
     {"\u05d0\u05d1 12", kRtl, std::string("\1\1\1\2\2")},
     {5, 6, 4, 2, 0},
     {0, 2, 4, 5, 6, 7},
     {50, 40, 30, 0, 10, 20},
     2, 6,
     {{0, 10}, {20, 40}}},
    // A ligature of two letters shares its width between their carets.
    {"Ligature", {"fi", kLtr, {}}, {0}, {0, 1, 2}, {0, 5, 10}, 0, 2, {{0, 10}}},
    {"EmptyLine", {"", kRtl, {}}, {}, {0}, {0}, 0, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, CaretGeometry, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku
