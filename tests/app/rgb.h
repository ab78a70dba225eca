// Colours of pixels read back in the app tests, compared with a tolerance
// for blending and rounding.
#pragma once

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace velku::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline bool near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// c at alpha over what is beneath.
inline Rgb over(Rgb c, float alpha, Rgb under) {
  auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
  return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)};
}

}  // namespace velku::test
