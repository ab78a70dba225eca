// The screenshot mode's settings and limits: hand-edited settings and maps
// that hold numbers far beyond anything useful still give a frame, in
// bounded time and memory; the settings written back are the ones in force,
// with the zoom the screenshot found.
#include <gtest/gtest.h>

#include <functional>

#include "run_program.h"
#include "shot_picture.h"

namespace velku {
namespace {

using test::decode;
using test::Home;
using test::Picture;
using test::runProgram;

// A root with a body and two children, one with a link.
Map smallTree() {
  Map m;
  NodeId root = m.add(0, 0, "root", 208);
  m.find(root)->body = "a body line";
  NodeId a = m.add(300, -60, "first", 208), b = m.add(300, 60, "second", 208);
  m.connect(root, a, "label");
  m.connect(root, b, "");
  m.find(b)->link = "https://example.org/";
  return m;
}

// Dot pixels in the canvas (80 pixels apart at the fitted zoom 2): a frame
// that holds them was drawn through.
int dots(const Picture& p) {
  test::Rgb dot = test::over({33, 31, 38}, 190 / 255.f, test::kBackground);
  int n = 0;
  for (int y = 60; y < p.h - 60; ++y)
    for (int x = 0; x < p.w; ++x) n += test::near(p.at(x, y), dot, 2);
  return n;
}

struct SettingsCase {
  const char* name;
  const char* settings;
  const char* written;  // a line of the settings file written at exit
};

std::ostream& operator<<(std::ostream& os, const SettingsCase& c) { return os << c.name; }

class HostileSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HostileSettings, DrawTheFrameAndAreWrittenBackInRange) {
  Home home(GetParam().settings);
  Map m = smallTree();
  std::string png = home.dir + "/s.png";
  auto r = runProgram({"--shot", png, home.saveMap(m, "tree.vkmap")}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "wrote " + png + " (1500x950)\n");
  EXPECT_GT(dots(decode(png)), 100);
  EXPECT_NE(home.settings().find(std::string("\n") + GetParam().written + "\n"), std::string::npos)
      << home.settings();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSettings,
    ::testing::Values(
        SettingsCase{"NodeMinHeightInfinity", "node_min_height = inf\n", "node_min_height = 46"},
        SettingsCase{"NodeMinHeightPastAFloat", "node_min_height = 1e39\n", "node_min_height = 46"},
        SettingsCase{"NodePadNotANumber", "node_pad = nan\n", "node_pad = 11"},
        SettingsCase{"NodePadHuge", "node_pad = 1e30\n", "node_pad = 1000"},
        SettingsCase{"TitleAndBodyHuge", "title_size = 1e38\nbody_size = 1e38\n", "body_size = 1000"},
        SettingsCase{"GapsHuge", "tidy_gap_x = 3e38\n", "tidy_gap_x = 10000"},
        SettingsCase{"SplashPastThirtyTwoBits", "splash_ms = 99999999999\n",
                     "splash_ms = 2147483647"}),
    [](const auto& row) { return std::string(row.param.name); });

// The frame is fitted at zoom 2; the settings written at exit keep the
// zoom they held, and every other line is written as the editor would.
TEST(ShotSettings, KeepTheZoomTheyHeld) {
  for (const char* zoom : {"0.15", "1", "3.5"}) {
    Home home(std::string("zoom = ") + zoom + "\n");
    Map m = smallTree();
    std::string png = home.dir + "/z.png";
    auto r = runProgram({"--shot", png, home.saveMap(m, "tree.vkmap")}, home.dir, home.env());
    ASSERT_EQ(r.status, 0) << r;
    const std::string written = home.settings();
    EXPECT_NE(written.find(std::string("\nzoom = ") + zoom + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nnode_width = 208\n"), std::string::npos) << written;
  }
}

struct FarCase {
  const char* name;
  std::function<void(Map&)> change;
};

std::ostream& operator<<(std::ostream& os, const FarCase& c) { return os << c.name; }

class FarMaps : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarMaps, DrawTheFrameOnEveryRenderer) {
  Home home("dots = true\n");
  Map m = smallTree();
  GetParam().change(m);
  std::string map = home.saveMap(m, "far.vkmap");
  for (const char* driver : {"dummy", "offscreen"}) {
    std::string png = home.dir + "/far-" + driver + ".png";
    auto r = runProgram({"--shot", png, map}, home.dir, home.env(driver));
    ASSERT_EQ(r.status, 0) << driver << "\n" << r;
    EXPECT_GT(dots(decode(png)), 100) << driver;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarMaps,
    ::testing::Values(
        FarCase{"ANodeFarOut", [](Map& m) { m.nodes[2].x = m.nodes[2].y = 2e38f; }},
        FarCase{"ANodeAtTenToTheTwentyOne", [](Map& m) { m.nodes[2].x = 1e21f; }},
        FarCase{"NodesAtBothEndsOfAFloat",
                [](Map& m) {
                  m.nodes[0].x = m.nodes[0].y = -3e38f;
                  m.nodes[2].x = m.nodes[2].y = 3e38f;
                  m.nodes[2].w = m.nodes[2].h = 3e38f;
                }},
        FarCase{"AWideNodeAcrossTheWindow", [](Map& m) { m.nodes[1].x = -1e30f, m.nodes[1].w = 3e30f; }},
        FarCase{"ASavedViewFarOut",
                [](Map& m) {
                  m.viewX = m.viewY = 1e38f;
                  m.zoom = 5;
                }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku
