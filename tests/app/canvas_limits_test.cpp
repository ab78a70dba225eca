// The canvas at its limits, in this process on SDL's software renderer: maps
// whose numbers lie far out keep the view finite and are drawn in bounded
// time.
#include <cmath>

#include "app_fixture.h"

namespace velku {
namespace {

class CanvasLimits : public test::AppFixture {
 protected:
  std::string save(Map& m, const std::string& name) {
    std::string p = dir + "/" + name, err;
    EXPECT_TRUE(m.save(p, err)) << err;
    return p;
  }
  void expectFiniteView() {
    EXPECT_TRUE(std::isfinite(app->panX)) << app->panX;
    EXPECT_TRUE(std::isfinite(app->panY)) << app->panY;
    EXPECT_TRUE(std::isfinite(app->panX * app->scale)) << app->panX;
    EXPECT_TRUE(std::isfinite(app->panY * app->scale)) << app->panY;
    EXPECT_GE(app->zoom, 0.2f);
    EXPECT_LE(app->zoom, 5.f);
  }
};

TEST_F(CanvasLimits, OpeningAFarSavedViewKeepsTheViewFinite) {
  Map m;
  m.add(0, 0, "near", 208);
  m.viewX = m.viewY = 3e38f;
  m.zoom = 5;
  app->doOpen(save(m, "view.vkmap"));
  app->render();
  expectFiniteView();
}

TEST_F(CanvasLimits, FittingNodesAtBothEndsOfAFloatKeepsTheViewFinite) {
  app->map.add(-3e38f, -3e38f, "west", 208);
  NodeId east = app->map.add(3e38f, 3e38f, "east", 3e38f);
  app->map.find(east)->h = 3e38f;
  app->fitAll();
  EXPECT_EQ(app->zoom, 0.2f);
  expectFiniteView();
  app->render();
}

}  // namespace
}  // namespace velku
