// A frame of pixels filled by the processor: clearing, and rectangles
// covered by pixel centres and blended byte by byte.
#include "app/pixel_canvas.h"

#include <algorithm>
#include <cmath>

namespace velku {

namespace {

// 0xAABBGGRR, fully opaque.
std::uint32_t packed(Color c) {
  return 0xff000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.r};
}

// x * y / 255, rounded to the nearest, for bytes.
std::uint32_t scaled(std::uint32_t x, std::uint32_t y) {
  std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// scaled(channel, y) of red and blue at once: each product stays within its
// 16 bits, so the two never carry into each other.
std::uint32_t scaledRedBlue(std::uint32_t p, std::uint32_t y) {
  std::uint32_t t = (p & 0xff00ffu) * y + 0x800080u;
  return ((t + (t >> 8 & 0xff00ffu)) >> 8) & 0xff00ffu;
}

constexpr int kSubpixels = 256;

}  // namespace

int coveredFrom(float v, int limit) {
  // Held first, so the conversions to int are always defined.
  const double held = std::clamp(static_cast<double>(v), -1.0, limit + 1.0);
  if (std::isnan(held)) return limit;
  // The renderers place corners on a grid of 256ths of a pixel first: an
  // edge a hair past a pixel's centre may land on it, and then covers it.
  // Both roundings are done on numbers made positive, where a cast is floor.
  const int lift = 2 * kSubpixels;
  const int snapped = static_cast<int>(held * kSubpixels + lift + 0.5) - lift;
  // Pixel x is covered from when x * 256 + 128 >= snapped.
  const int first = (snapped - kSubpixels / 2 + kSubpixels - 1 + lift) / kSubpixels - 2;
  return std::clamp(first, 0, limit);
}

void PixelCanvas::attach(std::uint32_t* pixels, int pitch, int w, int h) {
  pixels_ = pixels;
  pitch_ = pitch;
  w_ = w;
  h_ = h;
}

void PixelCanvas::clear(Color c) {
  const std::uint32_t p = packed(c);
  for (int y = 0; y < h_; ++y)
    std::fill_n(pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_, w_, p);
}

void PixelCanvas::fillRect(float x, float y, float w, float h, Color c) {
  // Written so that a size that is not a number covers nothing.
  if (c.a == 0 || !(w > 0 && h > 0)) return;
  const int x0 = coveredFrom(x, w_), x1 = coveredFrom(x + w, w_);
  const int y0 = coveredFrom(y, h_), y1 = coveredFrom(y + h, h_);
  if (x0 >= x1 || y0 >= y1) return;
  const int n = x1 - x0;
  if (c.a == 255) {
    const std::uint32_t p = packed(c);
    for (int row = y0; row < y1; ++row)
      std::fill_n(pixels_ + static_cast<std::ptrdiff_t>(row) * pitch_ + x0, n, p);
    return;
  }
  // The colour's share is the same for every pixel; only what is under it varies.
  const std::uint32_t rest = 255u - c.a;
  const std::uint32_t share = packed(Color{static_cast<std::uint8_t>(scaled(c.r, c.a)),
                                           static_cast<std::uint8_t>(scaled(c.g, c.a)),
                                           static_cast<std::uint8_t>(scaled(c.b, c.a)), 255});
  for (int row = y0; row < y1; ++row) {
    std::uint32_t* p = pixels_ + static_cast<std::ptrdiff_t>(row) * pitch_ + x0;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t d = p[i];
      p[i] = share + scaledRedBlue(d, rest) + (scaled(d >> 8 & 255u, rest) << 8);
    }
  }
}

}  // namespace velku
