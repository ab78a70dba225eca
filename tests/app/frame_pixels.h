// One frame of the App in this process, drawn into a texture of a chosen
// size (the render output size the frame sees) and read back as RGB pixels,
// for the tests of what the overlays draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "app/app.h"
#include "rgb.h"

namespace velku::test::live {

using test::near;
using test::over;
using test::Rgb;

struct Frame {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// Reads the current render target back.
inline Frame readBack(App& app) {
  Frame f;
  SDL_Surface* read = SDL_RenderReadPixels(app.renderer, nullptr);
  if (!read) return f;
  SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(read);
  if (!rgba) return f;
  f.w = rgba->w;
  f.h = rgba->h;
  f.rgba.resize(static_cast<size_t>(f.w) * f.h * 4);
  for (int y = 0; y < f.h; ++y)
    std::memcpy(f.rgba.data() + static_cast<size_t>(y) * f.w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(f.w) * 4);
  SDL_DestroySurface(rgba);
  return f;
}

// Runs draw with a w x h texture as the render target, then reads it back;
// the App's view is measured again for the window afterwards.
template <class Draw>
Frame drawInto(App& app, int w, int h, Draw draw) {
  SDL_Texture* target =
      SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  EXPECT_NE(target, nullptr) << SDL_GetError();
  if (!target) return {};
  SDL_SetRenderTarget(app.renderer, target);
  draw();
  Frame f = readBack(app);
  SDL_SetRenderTarget(app.renderer, nullptr);
  SDL_DestroyTexture(target);
  app.measureView();
  return f;
}

// One whole frame of the App at w x h, without the startup mark.
inline Frame drawAt(App& app, int w, int h) {
  app.splashEnd = 0;
  return drawInto(app, w, h, [&] { app.drawFrame(); });
}

}  // namespace velku::test::live
