// A fresh App for every test on SDL's dummy video driver (software
// renderer, no display), with a home folder of its own: nothing a test
// leaves behind (selection, history, the command line, an open menu, the
// settings saved at shutdown) reaches the next. Each starts with an empty,
// untitled map and the zoom at 1.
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
  void SetUp() override {
    const std::string home = homeDir.path.string();
    setenv("SDL_VIDEO_DRIVER", "dummy", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    app = std::make_unique<App>();
    std::string err;
    ASSERT_TRUE(startWindow(*app, err)) << err;
    ASSERT_TRUE(app->initFonts(err)) << err;
    app->render();
    tmp = std::make_unique<TempDir>();
    dir = tmp->path.string();
  }
  void TearDown() override {
    if (app) app->shutdown();
    app.reset();
  }

  // Saves m as name in the test's folder; its path.
  std::string save(Map& m, const std::string& name) {
    std::string p = dir + "/" + name, err;
    EXPECT_TRUE(m.save(p, err)) << err;
    return p;
  }

  TempDir homeDir;
  std::unique_ptr<App> app;
  std::unique_ptr<TempDir> tmp;
  std::string dir;
};

}  // namespace velku::test
