// One App in this test process on SDL's dummy video driver (software
// renderer, no display), started once per test suite; every test begins
// with an empty, untitled map, no history and the zoom at 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "support.h"

namespace velku::test {

class AppFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempDir homeDir;
    static std::string home = homeDir.path.string();
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    app = new App;
    std::string err;
    ASSERT_TRUE(startWindow(*app, err)) << err;
    ASSERT_TRUE(app->initFonts(err)) << err;
    app->render();
  }
  static void TearDownTestSuite() {
    app->shutdown();
    delete app;
    app = nullptr;
  }
  void SetUp() override {
    app->resetMapState();
    app->map = Map();
    app->path.clear();
    app->flash.clear();
    if (app->zoom != 1) app->setZoom(1, -1, -1);
    app->render();
    tmp = std::make_unique<TempDir>();
    dir = tmp->path.string();
  }

  // Saves m as name in the test's folder; its path.
  std::string save(Map& m, const std::string& name) {
    std::string p = dir + "/" + name, err;
    EXPECT_TRUE(m.save(p, err)) << err;
    return p;
  }

  static inline App* app = nullptr;
  std::unique_ptr<TempDir> tmp;
  std::string dir;
};

}  // namespace velku::test
