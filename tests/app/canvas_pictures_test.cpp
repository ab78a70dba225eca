// What the canvas draws, read back from --shot pictures: pieces of a node
// that must not overlap, and a frame that needs a large glyph atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// One long word of 224 different letters (Latin, Greek, Cyrillic) in a node
// wide enough to hold it on one line, drawn first and running far out of
// the window at zoom 1: its glyphs at 130 pixels need more than a
// 2048-pixel atlas. The digits of the node drawn after it, under the
// window's middle, are asked for last; they show only when the second
// frame's atlas holds all.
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
  m.add(0, 0, word, 40000);
  m.add(20000 - 104, 300, "2468", 208);
  std::string png = home.dir + "/atlas.png";
  auto r = runProgram({"--do", "set zoom 1", "--shot", png, home.saveMap(m, "atlas.vkmap")},
                      home.dir, home.env());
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

// One map of nodes with the given titles, drawn by --shot at 1200 x 900.
Picture shotOf(Home& home, const std::vector<std::string>& titles, float width = 208) {
  Map m;
  float y = 0;
  for (const std::string& t : titles) m.add(0, y, t, width), y += 120;
  const std::string png = home.dir + "/titles.png";
  auto r = runProgram({"--size", "1200x900", "--shot", png, home.saveMap(m, "titles.vkmap")},
                      home.dir, home.env());
  EXPECT_EQ(r.status, 0) << r;
  return decode(png);
}

// The title text of each node, top to bottom: the bounding box of the
// vellum pixels in each band of rows that has any.
struct Ink {
  int x0, y0, x1, y1, pixels;
};
// Bands closer than a few rows are one title (the dots of a letter).
std::vector<Ink> titleInk(const Picture& p) {
  std::vector<Ink> out;
  int lastInk = -100;
  for (int y = 30; y < p.h - 40; ++y) {
    int x0 = p.w, x1 = -1, n = 0;
    for (int x = 0; x < p.w; ++x)
      if (vellum(p.at(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), ++n;
    if (n == 0) continue;
    if (y - lastInk > 16) out.push_back({x0, y, x1, y, 0});
    lastInk = y;
    Ink& i = out.back();
    i.x0 = std::min(i.x0, x0), i.x1 = std::max(i.x1, x1), i.y1 = y, i.pixels += n;
  }
  return out;
}

// The pixels of one title, as a string to compare.
std::string pictureOf(const Picture& p, const Ink& i) {
  std::string s;
  for (int y = i.y0; y <= i.y1; ++y)
    for (int x = i.x0; x <= i.x1; ++x) s += vellum(p.at(x, y)) ? '#' : '.';
  return s;
}

// Characters the configured faces lack are drawn from faces that have them:
// two characters in either order draw two different pictures, where the
// empty boxes of a missing glyph would draw the same one twice. Colour
// emoji keep their colours.
TEST(FallbackFaces, ScriptsTheTextFaceLacksShowTheirGlyphs) {
  Home home("dots = false\ntitle_size = 40\n");
  Picture p = shotOf(home, {"\u4E2D\u6587", "\u6587\u4E2D", "\u05E9\u05DC", "\u05DC\u05E9"});
  std::vector<Ink> ink = titleInk(p);
  ASSERT_EQ(ink.size(), 4u);
  EXPECT_NE(pictureOf(p, ink[0]), pictureOf(p, ink[1]));
  EXPECT_NE(pictureOf(p, ink[2]), pictureOf(p, ink[3]));

  Picture e = shotOf(home, {"\U0001F600 \U0001F30D"});
  int coloured = 0;
  for (int y = 30; y < e.h - 40; ++y)
    for (int x = 0; x < e.w; ++x) {
      const test::Rgb c = e.at(x, y);
      coloured += c.r > 150 && c.g > 100 && c.b < 80;  // the yellow of a face
    }
  EXPECT_GT(coloured, 100);
  Picture a = shotOf(home, {"\u0645\u0646", "\u0646\u0645"});
  ink = titleInk(a);
  ASSERT_EQ(ink.size(), 2u);
  EXPECT_NE(pictureOf(a, ink[0]), pictureOf(a, ink[1]));
}

// Right-to-left text: in "alef, space, five beh" the tall alef is the first
// letter and stands at the right end.
TEST(FallbackFaces, ArabicIsDrawnRightToLeft) {
  Home home("dots = false\ntitle_size = 40\n");
  Picture p = shotOf(home, {"\u0627 \u0628\u0628\u0628\u0628\u0628"});
  std::vector<Ink> ink = titleInk(p);
  ASSERT_EQ(ink.size(), 1u);
  int topX = -1;
  for (int y = ink[0].y0; y <= ink[0].y1 && topX < 0; ++y)
    for (int x = ink[0].x0; x <= ink[0].x1; ++x)
      if (vellum(p.at(x, y))) topX = x;
  EXPECT_GT(topX, (ink[0].x0 + ink[0].x1) / 2);
}

// Words longer than the node's line break between grapheme clusters and
// stay inside the node's box.
TEST(LongWords, StayInsideTheirNode) {
  Home home("dots = false\n");
  std::string url = "https://example.org/";
  while (url.size() < 300) url += "reading";
  const std::string word = "Donaudampfschifffahrtsgesellschaftskapitaenswitwenrentenamt";
  Picture p = shotOf(home, {url, word});
  int left = p.w, right = -1;
  for (int x = 0; x < p.w; ++x)
    if (p.at(x, p.h / 2) == test::kNodeFill || p.at(x, 60) == test::kNodeFill)
      left = std::min(left, x), right = std::max(right, x);
  ASSERT_LT(left, right);
  std::vector<Ink> ink = titleInk(p);
  ASSERT_GE(ink.size(), 1u);
  for (const Ink& i : ink) {
    EXPECT_GE(i.x0, left);
    EXPECT_LE(i.x1, right);
  }
}

}  // namespace
}  // namespace velku
