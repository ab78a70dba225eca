// The screenshot mode end to end: the built program renders small maps made
// here (and the sample map) without a display; pngcheck and Python's zlib
// read the PNG back, and the pixels are checked where the drawing is fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "run_program.h"
#include "shot_picture.h"

namespace velku {
namespace {

using test::runProgram;

using test::decode;
using test::Home;
using test::kBackground;
using test::kBand;
using test::kBandLine;
using test::kGold;
using test::kNodeFill;
using test::near;
using test::over;
using test::Picture;
using test::Rgb;
using test::rowOfNodes;

// ---- the frame's fixed pieces ------------------------------------------------

TEST(ShotMode, NodeFillAccentBarAndBackground) {
  Home home("dots = false\n");
  Map m = rowOfNodes({0});
  m.nodes[0].accent = Accent::Gold;
  std::string map = home.saveMap(m, "one.vkmap");
  std::string png = home.dir + "/one.png";
  auto r = runProgram({"--shot", png, map}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "wrote " + png + " (1500x950)\n");
  Picture p = decode(png);
  ASSERT_EQ(p.w, 1500);
  // Fitted: one node at zoom 2 (416 x 92 pixels) centred in the canvas.
  int cx = 750, cy = -1;
  for (int y = 0; y < p.h && cy < 0; ++y)
    if (p.at(cx, y) == kNodeFill) cy = y + 75;  // below the title's line
  ASSERT_GT(cy, 0) << "no node fill in the middle column";
  EXPECT_EQ(p.at(cx, cy), kNodeFill);
  EXPECT_EQ(p.at(100, cy), kBackground);
  EXPECT_EQ(p.at(cx, cy - 150), kBackground);
  // Walking left from the middle: fill, then the 6-pixel accent bar.
  int x = cx;
  while (x > 0 && p.at(x, cy) == kNodeFill) --x;
  // The bar at alpha 0.9 over the fill; its outer column also covers the gold border.
  Rgb bar = over(kGold, 0.9f, kNodeFill);
  EXPECT_TRUE(near(p.at(x, cy), bar, 2)) << p.at(x, cy);
  int barW = 0;
  while (x > 0 && near(p.at(x, cy), bar, 16)) --x, ++barW;
  EXPECT_EQ(barW, 6) << p.at(x, cy);
  EXPECT_NEAR(x, cx - 208, 2);
}

// A title written right to left ends at the card's right padding, a Latin
// one starts at its left padding (11 units, 22 pixels at the fitted zoom 2).
struct AlignCase {
  const char* name;
  std::string title;
  bool rightToLeft;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class ShotAlignment : public testing::TestWithParam<AlignCase> {};

TEST_P(ShotAlignment, TitleStartsAtItsParagraphsSide) {
  Home home("dots = false\n");
  Map m;
  m.add(0, 0, GetParam().title, 208);
  std::string png = home.dir + "/align.png";
  ASSERT_EQ(runProgram({"--shot", png, home.saveMap(m, "align.vkmap")}, home.dir, home.env()).status, 0);
  Picture p = decode(png);
  int top = -1;
  for (int y = 0; y < p.h && top < 0; ++y)
    if (p.at(750, y) == kNodeFill) top = y;
  ASSERT_GT(top, 0);
  // The card's borders, on a row below its corners' arcs and above the text.
  int left = 750, right = 750;
  while (left > 0 && p.at(left, top + 14) == kNodeFill) --left;
  while (right < p.w - 1 && p.at(right, top + 14) == kNodeFill) ++right;
  int inkLeft = p.w, inkRight = -1;
  for (int y = top + 6; y < top + 80; ++y)
    for (int x = left + 6; x <= right - 10; ++x)
      if (p.at(x, y).r > 100) inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
  ASSERT_GE(inkRight, 0) << "no title drawn";
  if (GetParam().rightToLeft) {
    EXPECT_NEAR(inkRight, right - 22, 3);
    EXPECT_GT(inkLeft, left + 22 + 100);
  } else {
    EXPECT_NEAR(inkLeft, left + 22, 3);
    EXPECT_LT(inkRight, right - 22 - 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, ShotAlignment,
                         testing::Values(AlignCase{"Latin", "Wayfarer", false},
                                         AlignCase{"Arabic", "\u0645\u0631\u062D\u0628\u0627", true},
                                         AlignCase{"ArabicEndingInLatin", "\u0645\u0631\u062D\u0628\u0627 AV", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ShotMode, DotGridEvery40PixelsAtZoomOne) {
  Home home("dots = true\n");
  std::string png = home.dir + "/empty.png";
  auto r = runProgram({"--shot", png}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  Rgb dot = over({33, 31, 38}, 190 / 255.f, kBackground);
  // The first row holding dots, then every dot's x in it.
  for (int y = 60; y < 400; ++y) {
    std::vector<int> xs;
    for (int x = 0; x < p.w; ++x)
      if (near(p.at(x, y), dot, 2)) xs.push_back(x);
    if (xs.empty()) continue;
    ASSERT_GE(xs.size(), 30u);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 40) << "at " << xs[i];
    // The world origin is the frame's centre, so a dot column passes through it.
    EXPECT_EQ((750 - xs[0]) % 40, 0);
    return;
  }
  FAIL() << "no dot row found";
}

// Gaps along the middle of a straight link between two nodes.
int linkGaps(bool dashed) {
  Home home("dots = false\ncurved_edges = false\n");
  Map m = rowOfNodes({0, 400});
  m.connect(m.nodes[0].id, m.nodes[1].id, "");
  m.edges[0].dashed = dashed;
  std::string png = home.dir + "/link.png";
  auto r = runProgram({"--shot", png, home.saveMap(m, "link.vkmap")}, home.dir, home.env());
  EXPECT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  // At zoom 2 the link runs from x = 558 to 942; the arrow takes its last 16.
  int bestRow = -1, bestCount = 0;
  // Link pixels are dim (90, 84, 73) at alpha 158 over the background: red near 60.
  auto lit = [&](int x, int y) { return p.at(x, y).r > 40; };
  for (int y = 100; y < p.h - 100; ++y) {
    int count = 0;
    for (int x = 570; x < 920; ++x) count += lit(x, y);
    if (count > bestCount) bestCount = count, bestRow = y;
  }
  EXPECT_GT(bestCount, 150);
  int gaps = 0;
  for (int x = 571; x < 920; ++x)
    gaps += !lit(x, bestRow) && lit(x - 1, bestRow);
  return gaps;
}

TEST(ShotMode, SolidLinkHasNoGaps) { EXPECT_EQ(linkGaps(false), 0); }

TEST(ShotMode, DashedLinkLeavesOutEveryThirdSegment) {
  // 42 segments of about 9 pixels: 14 left out, 12 or more inside the window checked.
  EXPECT_GE(linkGaps(true), 12);
}

TEST(ShotMode, StatusLineBandAtTheBottom) {
  Home home("dots = false\n");
  std::string png = home.dir + "/band.png";
  ASSERT_EQ(runProgram({"--shot", png}, home.dir, home.env()).status, 0);
  Picture p = decode(png);
  int y = p.h - 1;
  while (y > 0 && p.at(750, y) == kBand) --y;
  EXPECT_EQ(p.at(750, y), kBandLine);
  int bandH = p.h - y;
  EXPECT_GE(bandH, 20);
  EXPECT_LE(bandH, 40);
  EXPECT_EQ(p.at(750, y - 1), kBackground);
}

// ---- drawing order and lines -------------------------------------------------

TEST(ShotMode, UpperNodeBoxCoversTheTextOfTheNodeBeneath) {
  Home home("dots = false\nnode_min_height = 120\n");
  Map m;
  m.add(0, 0, "WWWWWWWWWW WWWWWWWWWW WWWWWWWWWW", 300);  // beneath
  m.add(40, -10, "", 200);                                // on top, no text of its own
  std::string png = home.dir + "/over.png";
  auto r = runProgram({"--shot", png, home.saveMap(m, "over.vkmap")}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  // Fitted, the upper box straddles the middle column and starts above the
  // lower one: its first fill row there, then its left edge.
  int cx = p.w / 2, top = -1;
  for (int y = 0; y < p.h && top < 0; ++y)
    if (p.at(cx, y) == kNodeFill) top = y;
  ASSERT_GT(top, 0);
  int left = cx;
  while (left > 0 && p.at(left - 1, top + 60) == kNodeFill) --left;
  int covered = 0, besideText = 0;
  for (int y = top + 8; y < top + 200; ++y) {
    for (int x = left + 8; x < cx + 100; ++x) covered += p.at(x, y) != kNodeFill;
    for (int x = left - 60; x < left - 4; ++x) besideText += p.at(x, y).r > 100;
  }
  EXPECT_EQ(covered, 0) << "text of the lower node shows through the upper box";
  EXPECT_GT(besideText, 50) << "the lower node's title is not drawn beside the upper box";
}

// On the GPU renderer the canvas regroups line pixels and leaves out shadow
// pixels under opaque fills; the picture must not change. Links every way
// from a centre node, straight and curved, dashed, labelled,
// under two overlapping nodes, with a dot grid behind them all and two
// leaves selected, so their links light up and their handles show.
class GpuPixels : public ::testing::TestWithParam<const char*> {};

// Pixels where two pictures of one size differ; first is the first of them.
int differingPixels(const Picture& a, const Picture& b, int& first) {
  int differ = 0;
  first = -1;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    if (a.rgba.compare(i, 4, b.rgba, i, 4) != 0) {
      ++differ;
      if (first < 0) first = static_cast<int>(i / 4);
    }
  return differ;
}

// The map shot with script as the canvas draws it, which must be the very
// picture the renderer draws shape by shape when a line method is named in
// the hint (SDL then draws the lines itself, point by point, and the canvas
// draws every shadow whole).
Picture shotAsTheRendererDrawsIt(Home& home, const std::string& map, const std::string& script) {
  const std::string mine = home.dir + "/mine.png", sdls = home.dir + "/sdl.png";
  std::vector<std::string> env = home.env("offscreen");
  auto a = runProgram({"--shot", mine, "--do", script, map}, home.dir, env);
  EXPECT_EQ(a.status, 0) << a;
  env.push_back("SDL_RENDER_LINE_METHOD=1");
  auto b = runProgram({"--shot", sdls, "--do", script, map}, home.dir, env);
  EXPECT_EQ(b.status, 0) << b;
  Picture pa = decode(mine), pb = decode(sdls);
  EXPECT_EQ(pa.rgba.size(), pb.rgba.size());
  int first = -1;
  if (pa.rgba.size() == pb.rgba.size()) {
    EXPECT_EQ(differingPixels(pa, pb, first), 0) << "first at (" << first % pa.w << ", " << first / pa.w << ")";
  }
  return pa;
}

TEST_P(GpuPixels, SameAsDrawingEveryShapeThePlainWay) {
  Home home(std::string("dots = true\n") + GetParam() + "\n");
  Map m;
  NodeId centre = m.add(500, 300, "centre", 160);
  const float around[][2] = {{900, 310}, {880, 40},  {620, -200}, {500, 700}, {80, 620},
                             {40, 300},  {90, -120}, {2600, 900}, {505, 20},  {560, 40}};
  for (size_t i = 0; i < std::size(around); ++i) {
    NodeId id = m.add(around[i][0], around[i][1], "leaf " + std::to_string(i), 160);
    m.connect(centre, id, i % 3 == 0 ? "a label" : "");
    m.edges.back().dashed = i % 2 == 1;
    m.edges.back().arrow = i % 4 != 3;
    if (i % 5 == 0) m.find(id)->accent = Accent::Gold;
  }
  // At 0.2 the corners' arcs and short links fall to runs of single pixels,
  // which the canvas joins into longer rectangles, and the canvas is drawn
  // in memory; the map is wider than the window, so the script sets the zoom.
  for (float zoom : {0.9f, 0.2f}) {
    SCOPED_TRACE(zoom);
    std::string map = home.saveMap(m, "lines.vkmap");
    std::string script = "select 3 4; set zoom=" + std::to_string(std::lround(100 * zoom));
    Picture pa = shotAsTheRendererDrawsIt(home, map, script);
    // The unlit links are there at all, in their dim colour over the background.
    Rgb dim = over({90, 84, 73}, 158 / 255.f, kBackground);
    int linkPixels = 0;
    for (int y = 0; y < pa.h; ++y)
      for (int x = 0; x < pa.w; ++x) linkPixels += near(pa.at(x, y), dim, 2);
    EXPECT_GT(linkPixels, zoom < 0.5f ? 100 : 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, GpuPixels,
                         ::testing::Values("curved_edges = true", "curved_edges = false"),
                         [](const auto& row) { return std::string(row.index ? "Straight" : "Curved"); });

// ---- level of detail ----------------------------------------------------------

// A map too wide to show above the readable size, fitted: the canvas under
// the bands is drawn in memory and sent as one picture. It must be the
// picture the renderer draws shape by shape (as it does when a line method
// is named): links of every kind through and between cards, labels, accents,
// selected cards with their handles, folded cards' marks, the dot grid.
TEST(ShotMode, OverviewDrawnInMemoryIsTheRenderersPicture) {
  Home home("dots = true\n");
  Map m;
  for (int i = 0; i < 180; ++i) {
    NodeId id = m.add((i % 30) * 260.f, (i / 30) * 120.f, "node " + std::to_string(i), 208);
    m.find(id)->body = "a body of about ten words that wraps onto two lines";
    if (i % 5 == 0) m.find(id)->accent = Accent::Gold;
    if (i % 9 == 8) m.find(id)->collapsed = true;
    if (i % 9 == 0) continue;
    m.connect(m.nodes[i - i % 9].id, id, i % 7 == 0 ? "label" : "");
    m.edges.back().dashed = i % 10 == 0;
    m.edges.back().arrow = i % 4 != 3;
  }
  Picture pa = shotAsTheRendererDrawsIt(home, home.saveMap(m, "wide.vkmap"), "select 3 4");
  // The cards are there at all: a band of them across the window, some
  // 150 pixels tall, their fill between the bars and links.
  int card = 0;
  for (int y = 100; y < pa.h - 100; ++y)
    for (int x = 0; x < pa.w; ++x) card += pa.at(x, y) == kNodeFill;
  EXPECT_GT(card, 50000);
}

// The node's pixels in a shot at the given zoom: the box around everything
// not background in the canvas, and how many colours the card holds.
struct CardShot {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  size_t colours = 0;
};

CardShot shootCard(const Home& home, float zoom) {
  Map m;
  NodeId id = m.add(0, 0, "unbreakable-title-far-wider-than-its-card and more words", 208);
  m.find(id)->body = "a body of about ten words that wraps onto some lines";
  std::string map = home.saveMap(m, "lod.vkmap");
  std::string png = home.dir + "/lod.png";
  // A zoom the script sets is kept, the node centred.
  std::string set = "set zoom=" + std::to_string(static_cast<int>(std::lround(100 * zoom)));
  auto r = runProgram({"--shot", png, "--do", set, map}, home.dir, home.env("offscreen"));
  EXPECT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  CardShot c;
  std::vector<int> seen;
  // Clear of the menu bar and the status line.
  for (int y = 100; y < p.h - 100; ++y)
    for (int x = 0; x < p.w; ++x) {
      Rgb px = p.at(x, y);
      if (px == kBackground) continue;
      c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
      c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
      seen.push_back(px.r << 16 | px.g << 8 | px.b);
    }
  std::sort(seen.begin(), seen.end());
  c.colours = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
  return c;
}

TEST(ShotMode, SmallTextBecomesBarsInsideItsCard) {
  Home home("dots = false\n");
  // At 0.2 a 19-pixel title would be under 4 pixels: each line is one flat
  // bar cut to the card, so the card keeps its 208 x 0.2 pixels (and its
  // shadow's two) and holds a handful of colours.
  CardShot small = shootCard(home, 0.2f);
  ASSERT_GE(small.x1, 0) << "no card in the shot";
  EXPECT_LE(small.x1 - small.x0 + 1, 44);
  EXPECT_LE(small.colours, 12u);
  // At 0.4 the title is drawn: its glyphs' edges bring many shades.
  CardShot large = shootCard(home, 0.4f);
  ASSERT_GE(large.x1, 0) << "no card in the shot";
  EXPECT_GT(large.colours, 30u);
}

TEST(ShotMode, SmallSizesGrowTo200) {
  Home home;
  std::string png = home.dir + "/small.png";
  auto r = runProgram({"--shot", png, "--size", "100x50"}, home.dir, home.env("offscreen"));
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "wrote " + png + " (200x200)\n");
  EXPECT_EQ(decode(png).h, 200);
}

TEST(ShotMode, SampleMapWithTheOpenedMessageInGold) {
  Home home;
  std::string sample = VELKU_SOURCE_DIR "/examples/reading.vkmap";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample map";
  for (const char* driver : {"dummy", "offscreen"}) {
    std::string png = home.dir + "/sample-" + driver + ".png";
    auto r = runProgram({"--shot", png, sample}, home.dir, home.env(driver));
    ASSERT_EQ(r.status, 0) << r;
    Picture p = decode(png);
    int gold = 0;
    for (int y = p.h - 20; y < p.h; ++y)
      for (int x = p.w - 300; x < p.w; ++x) gold += near(p.at(x, y), kGold, 30);
    EXPECT_GT(gold, 20) << driver;
  }
}

TEST(ShotMode, SplashShotShowsTheMark) {
  Home home;
  std::string png = home.dir + "/mark.png";
  ASSERT_EQ(runProgram({"--shot", png, "--splash-shot"}, home.dir, home.env()).status, 0);
  Picture p = decode(png);
  int gold = 0;
  for (int y = 300; y < 480; ++y)
    for (int x = 680; x < 820; ++x) gold += near(p.at(x, y), kGold, 12);
  EXPECT_GT(gold, 100);
}

// ---- the script ----------------------------------------------------------

// Each script runs on a map of four nodes in a row; its echo on standard
// error must hold the expected lines in order.
TEST(ShotScript, EchoesEachPiece) {
  const char* const cases[][3] = {
      {"empty pieces are skipped", "select 3 4;;fit;  bogus x;select 9",
       "select -> 2\n"
       ": fit                    -> opened four.vkmap -- 4 nodes\n"
       ": bogus x                -> no such command: bogus (:help)\n"
       "select -> 0\n"},
      {"undo and redo echo their message, cancel nothing", "undo;select 1;accent gold;undo;cancel;redo;redo",
       "nothing to undo\nselect -> 1\n"
       ": accent gold            -> accent gold\n"
       "undid accent\nredid accent\nnothing to redo\n"},
  };
  for (const auto& [name, script, echo] : cases) {
    SCOPED_TRACE(name);
    Home home;
    Map m = rowOfNodes({0, 300, 600, 900});
    std::string map = home.saveMap(m, "four.vkmap");
    auto r = runProgram({"--shot", home.dir + "/s.png", "--do", script, map}, home.dir, home.env());
    ASSERT_EQ(r.status, 0) << r;
    EXPECT_NE(r.err.find(echo), std::string::npos) << r.err;
  }
}

TEST(ShotMode, UnwritablePathFailsWithStatusOne) {
  Home home;
  auto r = runProgram({"--shot", home.dir + "/no/such/dir/x.png"}, home.dir, home.env());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + home.dir + "/no/such/dir/x.png\n"), std::string::npos)
      << r.err;
  // The settings were written on the way out.
  std::ifstream cfg(home.dir + "/data/oskavel/velku-mapper/velku-mapper.cfg");
  std::string settings(std::istreambuf_iterator<char>(cfg), {});
  EXPECT_NE(settings.find("node_width"), std::string::npos);
}

}  // namespace
}  // namespace velku
