// The overview's pixels in memory: which pixels a rectangle covers, and how
// a colour is blended over what is there.
#include "app/pixel_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace velku {
namespace {

// Pixels are 0xAABBGGRR. A row of 8 pixels cleared to black, one rectangle
// 1 tall filled in white.
struct Covered {
  const char* name;
  float x, w;
  int first, end;  // the white pixels, end excluded; first == end: none
};

class PixelCanvasCovers : public ::testing::TestWithParam<Covered> {};

TEST_P(PixelCanvasCovers, ThePixelsWhoseCentresLieInside) {
  const Covered& c = GetParam();
  std::vector<std::uint32_t> row(8);
  PixelCanvas canvas;
  canvas.attach(row.data(), 8, 8, 1);
  canvas.clear(Color{0, 0, 0, 255});
  canvas.fillRect(c.x, 0, c.w, 1, Color{255, 255, 255, 255});
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(row[x], x >= c.first && x < c.end ? 0xffffffffu : 0xff000000u) << "pixel " << x;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kHuge = 1e30f;

INSTANTIATE_TEST_SUITE_P(
    Rects, PixelCanvasCovers,
    ::testing::Values(Covered{"Whole", 2, 3, 2, 5},
                      Covered{"LeftEdgeOnACentre", 0.5f, 2, 0, 2},
                      Covered{"PastACentre", 0.6f, 2, 1, 3},
                      // Corners go to the nearest 256th of a pixel first.
                      Covered{"AHairPastACentre", 0.5f + 1 / 1024.f, 2, 0, 2},
                      Covered{"A256thPastACentre", 0.5f + 1 / 256.f, 2, 1, 3},
                      Covered{"NarrowAroundACentre", 3.4f, 0.2f, 3, 4},
                      Covered{"NarrowBetweenCentres", 3.6f, 0.3f, 0, 0},
                      Covered{"CutAtTheLeft", -5, 7, 0, 2},
                      Covered{"CutAtTheRight", 6, 100, 6, 8},
                      Covered{"Huge", -kHuge, 2 * kHuge, 0, 8},
                      Covered{"Empty", 3, 0, 0, 0},
                      Covered{"NotANumber", kNaN, 4, 0, 0},
                      Covered{"WidthNotANumber", 1, kNaN, 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// One pixel of colour under, after base over it at alpha.
std::uint32_t blended(Color under, Color base, std::uint8_t alpha) {
  std::uint32_t p = 0;
  PixelCanvas canvas;
  canvas.attach(&p, 1, 1, 1);
  canvas.clear(under);
  base.a = alpha;
  canvas.fillRect(0, 0, 1, 1, base);
  return p;
}

TEST(PixelCanvas, BlendsAsTheRenderersDoBytes) {
  // Each share rounded to the nearest 255th: 255 * 128 / 255 and 200 * 127 / 255.
  EXPECT_EQ(blended({200, 0, 0, 255}, {255, 255, 255, 0}, 128), 0xff808000u | (128u + 100u));
  EXPECT_EQ(blended({1, 2, 3, 255}, {9, 8, 7, 0}, 255), 0xff070809u);
  EXPECT_EQ(blended({1, 2, 3, 255}, {9, 8, 7, 0}, 0), 0xff030201u);
}

TEST(PixelCanvas, AColourOverItselfStaysItself) {
  // The two rounded shares always add up to the channel: no drift where a
  // shape is blended over its own colour, at any opacity.
  for (int alpha = 0; alpha < 256; ++alpha)
    for (int v = 0; v < 256; v += 17) {
      Color c{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), 7, 255};
      std::uint32_t p = 0xff070000u | std::uint32_t(255 - v) << 8 | std::uint32_t(v);
      ASSERT_EQ(blended(c, c, static_cast<std::uint8_t>(alpha)), p) << alpha << " " << v;
    }
}

TEST(PixelCanvas, ClearsEveryRowUpToThePitchOnly) {
  std::vector<std::uint32_t> pixels(2 * 5, 7u);
  PixelCanvas canvas;
  canvas.attach(pixels.data(), 5, 3, 2);
  canvas.clear(Color{1, 2, 3, 255});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(pixels[y * 5 + x], x < 3 ? 0xff030201u : 7u) << x << "," << y;
}

}  // namespace
}  // namespace velku
