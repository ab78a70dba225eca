// What the canvas draws, read back from --shot pictures: pieces of a node
// that must not overlap, and frames that need a large glyph atlas.
#include <gtest/gtest.h>

#include <algorithm>

#include "run_program.h"
#include "shot_picture.h"

namespace velku {
namespace {

using test::decode;
using test::Home;
using test::Picture;
using test::runProgram;

// Ember ("link") and vellum (title) text over the node's fill.
bool ember(test::Rgb c) { return c.r > 110 && c.g < 0.7 * c.r && c.b < 0.7 * c.r; }
bool vellum(test::Rgb c) { return c.r > 110 && c.g > 0.85 * c.r; }

// A one-line title with descenders and a link, no documents: the footer
// line must be counted in the node's height, or "link" runs into the title.
TEST(NodeFooter, TheLinkWordSitsBelowTheTitle) {
  Home home("dots = false\n");
  Map m;
  NodeId id = m.add(0, 0, "Quaggy jetty", 208);
  m.find(id)->link = "https://example.org/";
  std::string png = home.dir + "/link.png";
  auto r = runProgram({"--shot", png, home.saveMap(m, "link.vkmap")}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  // The canvas only: the menu bar and the status line are left out.
  int titleBottom = -1, linkTop = p.h, linkPixels = 0;
  for (int y = 40; y < p.h - 40; ++y)
    for (int x = 0; x < p.w; ++x) {
      if (vellum(p.at(x, y))) titleBottom = std::max(titleBottom, y);
      if (ember(p.at(x, y))) linkTop = std::min(linkTop, y), ++linkPixels;
    }
  ASSERT_GT(titleBottom, 0);
  ASSERT_GT(linkPixels, 20);
  EXPECT_LT(titleBottom, linkTop);
}

}  // namespace
}  // namespace velku
