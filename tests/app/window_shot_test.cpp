// The screenshot mode end to end: the built program renders small maps made
// here (and the sample map) without a display; pngcheck and Python's zlib
// read the PNG back, and the pixels are checked where the drawing is fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "run_program.h"

namespace velku {
namespace {

using test::runProgram;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// c at alpha over what is beneath.
Rgb over(Rgb c, float alpha, Rgb under) {
  auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
  return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)};
}

const Rgb kBackground{12, 11, 14};
const Rgb kNodeFill{18, 17, 22};
const Rgb kGold{176, 141, 87};
const Rgb kBand{19, 18, 24};
const Rgb kBandLine{33, 31, 38};

struct Picture {
  int w = 0, h = 0;
  std::string rgba;
  Rgb at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * w + x) * 4;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(rgba[i + k]); };
    return {byte(0), byte(1), byte(2)};
  }
};

std::string shell(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

// Decoded by Python's zlib after pngcheck accepted the file.
Picture decode(const std::string& png) {
  int status = 0;
  std::string check = shell("pngcheck " + png + " 2>&1", status);
  EXPECT_EQ(status, 0) << check;
  std::string raw = png + ".rgba";
  std::string size =
      shell("python3 " VELKU_SOURCE_DIR "/tests/app/window_png.py " + png + " " + raw, status);
  EXPECT_EQ(status, 0) << size;
  Picture p;
  std::sscanf(size.c_str(), "%d %d", &p.w, &p.h);
  std::ifstream in(raw, std::ios::binary);
  p.rgba.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(p.rgba.size(), static_cast<size_t>(p.w) * p.h * 4);
  return p;
}

// A home and preferences folder with the given settings lines.
struct Home {
  test::TempDir tmp;
  std::string dir = tmp.path.string();
  explicit Home(const std::string& settings = "") {
    std::filesystem::path prefs = dir + "/data/oskavel/velku-mapper";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "velku-mapper.cfg") << settings;
  }
  std::vector<std::string> env(const std::string& driver = "dummy") const {
    std::vector<std::string> e = {"SDL_VIDEO_DRIVER=" + driver, "HOME=" + dir,
                                  "XDG_DATA_HOME=" + dir + "/data"};
    // Mesa's GL drivers leave allocations behind in modules they unload;
    // sanitizer builds check leaks on the software renderer's runs only.
    if (driver != "dummy") e.push_back("ASAN_OPTIONS=detect_leaks=0");
    return e;
  }
  std::string saveMap(Map& map, const std::string& name) const {
    std::string path = dir + "/" + name, err;
    EXPECT_TRUE(map.save(path, err)) << err;
    return path;
  }
};

// Nodes of one title line side by side at y = 0, each w 208.
Map rowOfNodes(std::initializer_list<float> xs) {
  Map m;
  for (float x : xs) m.add(x, 0, "A", 208);
  return m;
}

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
  m.zoom = 0.9f, m.viewX = -60, m.viewY = -260;
  std::string map = home.saveMap(m, "lines.vkmap");
  std::string mine = home.dir + "/mine.png", sdls = home.dir + "/sdl.png";
  std::vector<std::string> env = home.env("offscreen");
  auto a = runProgram({"--shot", mine, "--do", "select 3 4", map}, home.dir, env);
  ASSERT_EQ(a.status, 0) << a;
  // A line method named in the hint: SDL draws the lines itself, point by
  // point, and the canvas draws every shadow whole.
  env.push_back("SDL_RENDER_LINE_METHOD=1");
  auto b = runProgram({"--shot", sdls, "--do", "select 3 4", map}, home.dir, env);
  ASSERT_EQ(b.status, 0) << b;
  Picture pa = decode(mine), pb = decode(sdls);
  ASSERT_EQ(pa.rgba.size(), pb.rgba.size());
  int differ = 0, first = -1;
  for (size_t i = 0; i < pa.rgba.size(); i += 4)
    if (pa.rgba.compare(i, 4, pb.rgba, i, 4) != 0) {
      ++differ;
      if (first < 0) first = static_cast<int>(i / 4);
    }
  EXPECT_EQ(differ, 0) << "first at (" << first % pa.w << ", " << first / pa.w << ")";
  // The unlit links are there at all, in their dim colour over the background.
  Rgb dim = over({90, 84, 73}, 158 / 255.f, kBackground);
  int linkPixels = 0;
  for (int y = 0; y < pa.h; ++y)
    for (int x = 0; x < pa.w; ++x) linkPixels += near(pa.at(x, y), dim, 2);
  EXPECT_GT(linkPixels, 300);
}

INSTANTIATE_TEST_SUITE_P(Edges, GpuPixels,
                         ::testing::Values("curved_edges = true", "curved_edges = false"),
                         [](const auto& info) { return std::string(info.index ? "Straight" : "Curved"); });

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
