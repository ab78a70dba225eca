// A frame of pixels in memory that the processor fills with rectangles, the
// way the GPU renderers fill SDL's rectangles and points.
#pragma once

#include <cstdint>

#include "map/map.h"

namespace velku {

// Opaque pixels 0xAABBGGRR (SDL's ABGR8888, the bytes a software GL takes as
// they are on a little-endian machine) in rows pitch pixels apart, owned by
// the caller. A pixel is covered when its centre lies inside the rectangle,
// its corners placed on a grid of 256ths of a pixel, the left and top edges
// included; a colour under full opacity is blended over what is there with
// the renderers' byte arithmetic (each product rounded to the nearest 255th).
// A software GL pays for every shape and every pixel it blends; a frame of
// thousands of small flat shapes costs a fraction of that here.
class PixelCanvas {
 public:
  void attach(std::uint32_t* pixels, int pitch, int w, int h);
  void detach() { pixels_ = nullptr; }
  bool attached() const { return pixels_ != nullptr; }
  void clear(Color c);
  void fillRect(float x, float y, float w, float h, Color c);

 private:
  std::uint32_t* pixels_ = nullptr;
  int pitch_ = 0, w_ = 0, h_ = 0;
};

// The first pixel whose centre lies at or after v (on the grid of 256ths),
// held to [0, limit]; v may be any float, a NaN counting as nothing (limit).
int coveredFrom(float v, int limit);

}  // namespace velku
