// The canvas at its limits, in this process on SDL's software renderer: maps
// whose numbers lie far out keep the view finite and are drawn in bounded
// time, a frame that filled the glyph atlas is drawn again at once, and the
// rounded box's corners meet its edges pixel for pixel.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "app_fixture.h"
#include "frame_pixels.h"

namespace velku {
namespace {

class CanvasLimits : public test::AppFixture {
 protected:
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

// The editor draws again at once after a frame that filled the glyph atlas
// (the main loop does not wait for an event), and that frame is whole.
TEST_F(CanvasLimits, AFrameThatFilledTheAtlasIsDueAgainAtOnce) {
  const float titleSize = app->cfg.title_size;
  app->cfg.title_size = 130;
  std::string word;
  for (char32_t c = 0x410; c <= 0x44F; ++c) {  // Cyrillic capitals and small letters
    word += static_cast<char>(0xC0 | (c >> 6));
    word += static_cast<char>(0x80 | (c & 0x3F));
  }
  app->map.add(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" + word, 60);
  app->fitAll();  // loads the faces at the new size, which empties the atlas
  app->render();
  EXPECT_TRUE(app->text.frameIncomplete());
  EXPECT_TRUE(app->frameDue(false));
  app->render();
  EXPECT_FALSE(app->text.frameIncomplete());
  EXPECT_FALSE(app->frameDue(false));
  EXPECT_GT(app->text.atlasSize(), 2048);
  app->cfg.title_size = titleSize;
  std::string err;
  ASSERT_TRUE(app->initFonts(err)) << err;
}

// The pixels strokeRound paints for a box at (x, y), w by h, with radius r
// and strips t thick, in white on black.
std::set<std::pair<int, int>> strokePixels(App& app, int x, int y, int w, int h, float r, float t) {
  test::live::Frame f = test::live::drawInto(app, 200, 120, [&] {
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    app.strokeRound(x, y, w, h, r, Color{255, 255, 255, 255}, t, 1);
  });
  std::set<std::pair<int, int>> painted;
  for (int py = 0; py < f.h; ++py)
    for (int px = 0; px < f.w; ++px)
      if (f.at(px, py).r > 128) painted.insert({px, py});
  return painted;
}

struct Stroke {
  const char* name;
  float r, t;      // radius and strip thickness, as drawNode asks for them
  bool known;      // the canvas's own line pixels, or SDL's
};

std::ostream& operator<<(std::ostream& os, const Stroke& s) { return os << s.name; }

class RoundedCorners : public CanvasLimits, public ::testing::WithParamInterface<Stroke> {};

// At display scale 1 a node's border is r 6 and 1 thick; at scale 2, r 12
// and 2 thick. The arcs end on the strips' outer pixels: nothing outside
// the box, and each corner mirrors the others.
TEST_P(RoundedCorners, MeetTheEdgesWithinTheBox) {
  const int x = 20, y = 10, w = 150, h = 90;
  bool known = app->knownPixels;
  app->knownPixels = GetParam().known;
  std::set<std::pair<int, int>> px = strokePixels(*app, x, y, w, h, GetParam().r, GetParam().t);
  app->knownPixels = known;
  ASSERT_FALSE(px.empty());
  for (auto [a, b] : px) {
    EXPECT_TRUE(a >= x && a < x + w && b >= y && b < y + h) << "(" << a << ", " << b << ") outside";
  }
  // Mirrored left to right and top to bottom, every pixel has its twin.
  int unmatched = 0;
  for (auto [a, b] : px) {
    unmatched += !px.count({2 * x + w - 1 - a, b});
    unmatched += !px.count({a, 2 * y + h - 1 - b});
  }
  EXPECT_EQ(unmatched, 0);
  // Each side's outer pixel line runs unbroken from corner to corner.
  const int r = static_cast<int>(GetParam().r);
  for (int k = x + r; k < x + w - r; ++k) {
    EXPECT_TRUE(px.count({k, y}) && px.count({k, y + h - 1})) << "column " << k;
  }
  for (int k = y + r; k < y + h - r; ++k) {
    EXPECT_TRUE(px.count({x, k}) && px.count({x + w - 1, k})) << "row " << k;
  }
  // And the arcs join them: along the outline no pixel is cut off from its
  // neighbours, so every painted pixel touches at least two others.
  for (auto [a, b] : px) {
    int touching = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) touching += (dx || dy) && px.count({a + dx, b + dy});
    EXPECT_GE(touching, 2) << "(" << a << ", " << b << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, RoundedCorners,
                         ::testing::Values(Stroke{"ScaleOneSdlLines", 6, 1, false},
                                           Stroke{"ScaleOneOwnLines", 6, 1, true},
                                           Stroke{"ScaleTwoSdlLines", 12, 2, false},
                                           Stroke{"ScaleTwoOwnLines", 12, 2, true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// The canvas remembers where each link's ends were in the node list; after
// nodes are erased, reordered or given ids another node had, and links
// change, the next frame must be the frame drawn without that memory.
TEST_F(CanvasLimits, LinksAfterTheNodesChangeAreDrawnAsInAFreshFrame) {
  Map& m = app->map;
  for (int i = 0; i < 12; ++i) m.add(static_cast<float>((i % 4) * 260), static_cast<float>((i / 4) * 120), std::to_string(i), 180);
  for (int i = 1; i < 12; ++i) m.connect(m.nodes[static_cast<std::size_t>(i - 1)].id, m.nodes[static_cast<std::size_t>(i)].id, "");
  app->setZoom(1, -1, -1);
  app->panX = -40, app->panY = -60;
  app->refreshHeights();
  auto check = [&](const char* what) {
    const test::live::Frame remembered = test::live::drawAt(*app, 1100, 460);
    app->edgeEnds.clear();
    const test::live::Frame fresh = test::live::drawAt(*app, 1100, 460);
    EXPECT_TRUE(remembered.rgba == fresh.rgba) << what;
  };
  check("first");
  m.erase(m.nodes[3].id);
  check("a node erased");
  std::reverse(m.nodes.begin(), m.nodes.end());
  m.reindex();
  check("the nodes reordered");
  std::swap(m.nodes[1].id, m.nodes[6].id);  // two nodes trade ids: links now join other boxes
  m.reindex();
  check("ids traded");
  m.nodes[4].id = m.nodes[2].id;  // one id on two nodes: links to it go to the later one
  m.reindex();
  check("an id twice");
  m.edges.erase(m.edges.begin());
  m.edges.push_back(Edge{m.nodes[0].id, m.nodes[9].id, "", true, false});
  check("links changed");
}

}  // namespace
}  // namespace velku
