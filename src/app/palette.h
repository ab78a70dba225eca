// The window's fixed colours, shared by the canvas and the overlays.
#pragma once

#include <cstdint>

#include "map/map.h"

namespace velku::palette {

inline constexpr Color kBackground{12, 11, 14, 255};
inline constexpr Color kDots{33, 31, 38, 190};
inline constexpr Color kNodeFill{18, 17, 22, 255};
inline constexpr Color kShadow{0, 0, 0, 255};
inline constexpr Color kPanel{19, 18, 24, 255};      // menu bar and status line
inline constexpr Color kPanelLine{33, 31, 38, 255};  // their edge rules
inline constexpr Color kOxblood{157, 52, 54, 255};
inline constexpr Color kGold{176, 141, 87, 255};
inline constexpr Color kEmber{192, 90, 68, 255};
inline constexpr Color kVellum{207, 198, 182, 255};
inline constexpr Color kDim{90, 84, 73, 255};
inline constexpr Color kBodyGrey{140, 132, 120, 255};
inline constexpr Color kCaret{192, 90, 68, 242};

// One of the colours above at another opacity, for veils, shadows and hovers.
constexpr Color withAlpha(Color c, std::uint8_t a) {
  c.a = a;
  return c;
}

}  // namespace velku::palette
