// What the canvas draws, read back from --shot pictures: pieces of a node
// that must not overlap, and a frame that needs a large glyph atlas.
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

// One long word of 224 different letters (Latin, Greek, Cyrillic), drawn
// first and running far out of the window: its glyphs at 200 pixels need
// more than a 2048-pixel atlas. The digits of the node drawn after it are
// asked for last; they show only when the second frame's atlas holds all.
TEST(GlyphAtlas, AFrameNeedingMoreThanTwiceTheAtlasIsWholeInTheShot) {
  Home home("dots = false\ntitle_size = 130\n");
  std::string word;
  auto add = [&](char32_t from, char32_t to) {
    for (char32_t c = from; c <= to; ++c) {
      if (c < 0x80) {
        word += static_cast<char>(c);
      } else {
        word += static_cast<char>(0xC0 | (c >> 6));
        word += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  };
  add(U'A', U'Z');
  add(U'a', U'z');
  add(0xC0, 0xD6);
  add(0xD8, 0xF6);
  add(0x391, 0x3A1);
  add(0x3A3, 0x3A9);
  add(0x3B1, 0x3C9);
  add(0x410, 0x44F);
  Map m;
  m.add(0, 0, word, 60);
  m.add(0, 300, "2468", 208);
  std::string png = home.dir + "/atlas.png";
  auto r = runProgram({"--shot", png, home.saveMap(m, "atlas.vkmap")}, home.dir, home.env());
  ASSERT_EQ(r.status, 0) << r;
  Picture p = decode(png);
  // The digits' node is the lower one: its rows hold nothing of the word.
  int lowestFill = 0;
  for (int y = 0; y < p.h - 40; ++y)
    if (p.at(p.w / 2, y) == test::kNodeFill) lowestFill = y;
  ASSERT_GT(lowestFill, p.h / 2);
  int ink = 0;
  for (int y = p.h / 2; y < lowestFill; ++y)
    for (int x = 0; x < p.w; ++x) ink += vellum(p.at(x, y));
  EXPECT_GT(ink, 2000) << "the digits are missing";
}

}  // namespace
}  // namespace velku
