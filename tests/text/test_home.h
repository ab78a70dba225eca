// Temporary folders for the text tests (see test_home.cpp) and real fonts of
// the machine that the tests load.
#pragma once

#include <filesystem>
#include <string>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "support.h"
#include "text/text_engine.h"

namespace velku::test {

// The temporary root; HOME is its "home" folder, XDG_DATA_HOME its "data".
std::filesystem::path tempRoot();
// Writes bytes to name under the temporary root; returns the full path.
std::string writeTemp(const std::string& name, const std::string& bytes);

// Installed by the set-up script (fonts-dejavu-core, fonts-noto-core).
inline const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kRunic = "/usr/share/fonts/truetype/noto/NotoSansRunic-Regular.ttf";
inline const std::string kLatinOnly = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
// Colour bitmaps only (fonts-noto-color-emoji).
inline const std::string kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// A variable font with a 'wght' axis (fonts-inter-variable), when installed.
inline const std::string kVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

inline bool exists(const std::string& p) { return std::filesystem::is_regular_file(p); }

// A real software renderer from SDL's dummy video driver, and a text engine
// started on it. Skips when the DejaVu fonts are missing.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_TRUE(SDL_CreateWindowAndRenderer("text", 256, 256, 0, &window, &renderer)) << SDL_GetError();
    if (!exists(kSerif) || !exists(kMono)) GTEST_SKIP() << "DejaVu fonts missing";
    std::string err;
    ASSERT_TRUE(text.init(renderer, err)) << err;
  }
  void TearDown() override {
    text.release();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TextEngine text;
};

}  // namespace velku::test
