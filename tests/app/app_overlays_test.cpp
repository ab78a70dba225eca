// What the overlays draw, read back from frames of the App in this process:
// the status line's hints and its narrow-window shortening, line feeds on
// the command line, the help screen's two sections, the body editor's place.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/commands.h"
#include "app_fixture.h"
#include "frame_pixels.h"

namespace velku {
namespace {

using test::live::Frame;
using test::live::Rgb;

const Rgb kPanelFill{19, 18, 24};
const Color kDimText{90, 84, 73, 255};
const Color kGoldText{176, 141, 87, 255};
const Color kVellumText{207, 198, 182, 255};

class Overlays : public test::AppFixture {
 protected:

  float ds() const { return app->displayScale; }
  float width(const std::string& s) { return app->textWidth(FaceSlot::Ui, s); }
  // The status line's baseline in a frame h pixels tall.
  float statusBaseline(int h) {
    const FaceMetrics& ui = app->text.metrics[static_cast<int>(FaceSlot::Ui)];
    return h - app->statusBarH + std::round((app->statusBarH + ui.ascent - ui.descent) / 2);
  }
  // The status line of a w x h frame with only the given texts on it.
  struct Piece {
    std::string text;
    float x;
    Color color;
  };
  Frame statusWith(int w, int h, const std::vector<Piece>& pieces) {
    return test::live::drawInto(*app, w, h, [&] {
      app->fillRect(0, 0, static_cast<float>(w), static_cast<float>(h), Color{19, 18, 24, 255});
      for (const Piece& p : pieces) app->drawText(FaceSlot::Ui, p.text, p.x, statusBaseline(h), p.color);
      app->flushGlyphs();
    });
  }
  // The status line's text rows (below its top rule) agree between a and b.
  static bool sameStatusText(const Frame& a, const Frame& b, int top) {
    for (int y = top; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x)
        if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
  }
  int statusTop(int h) { return static_cast<int>(h - app->statusBarH + 2 * ds()); }
};

// ---- status line ---------------------------------------------------------

struct HintCase {
  const char* name;
  bool node, zen, edit, body;
  const char* hint;
};

class StatusHints : public Overlays, public ::testing::WithParamInterface<HintCase> {};

TEST_P(StatusHints, NameWhatTheKeysDoNow) {
  const HintCase& c = GetParam();
  if (c.node) app->map.add(0, 0, "", 208);
  app->cfg.zen = c.zen;
  if (c.edit) app->beginEdit(app->map.nodes[0].id, c.body);
  app->flash.clear();
  app->selection.clear();
  int W = 1200, H = 300;
  Frame drawn = test::live::drawAt(*app, W, H);
  float x = W - width(c.hint) - 10 * ds();
  // Only the right half: the name and counts stand at the left.
  Frame expected = statusWith(W, H, {{c.hint, x, kDimText}});
  Frame left = drawn;
  for (int y = 0; y < H; ++y)
    for (int i = 0; i < W / 2; ++i)
      for (int k = 0; k < 4; ++k)
        left.rgba[(static_cast<size_t>(y) * W + i) * 4 + k] =
            expected.rgba[(static_cast<size_t>(y) * W + i) * 4 + k];
  EXPECT_TRUE(sameStatusText(left, expected, statusTop(H))) << c.hint;
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, StatusHints,
    ::testing::Values(
        HintCase{"Canvas", true, false, false, false, "F1 help   /  find   :  commands"},
        HintCase{"EmptyMap", false, false, false, false,
                 "double-click the canvas to begin, F1 for help"},
        HintCase{"Zen", true, true, false, false, "zen -- F11 to leave"},
        HintCase{"TitleEditor", true, false, true, false,
                 "enter to keep, esc to drop, shift enter for a new line"},
        HintCase{"BodyEditor", true, false, true, true,
                 "shift enter to keep, esc to drop, enter for a new line"}),
    [](const auto& row) { return std::string(row.param.name); });

// In a narrow window the message keeps its place at the right, the counts
// go, and the name is cut with "..." to leave the usual gap before it.
TEST_F(Overlays, ANarrowStatusLineShortensTheNameAndDropsTheCounts) {
  app->map.add(0, 0, "a", 208);
  app->path = dir + "/an-unusually-long-map-file-name.vkmap";
  app->map.dirty = true;
  const std::string message = "saved a rather long message";
  int W = 420, H = 200;
  float x0 = std::round(10 * ds()), rightX = W - width(message) - 10 * ds();
  float room = rightX - 16 * ds() - x0;
  std::string base = "an-unusually-long-map-file-name.vkmap", name;
  for (size_t k = base.size(); k-- > 0;) {
    name = base.substr(0, k) + "... *";
    if (width(name) <= room) break;
  }
  ASSERT_LT(name.size(), base.size());
  app->setFlash(message);
  Frame drawn = test::live::drawAt(*app, W, H);
  Frame expected = statusWith(W, H, {{name, x0, kVellumText}, {message, rightX, kGoldText}});
  EXPECT_TRUE(sameStatusText(drawn, expected, statusTop(H))) << "expected the name as " << name;

  // Wide enough, the whole name and the counts come back.
  W = 1200;
  rightX = W - width(message) - 10 * ds();
  std::string whole = base + " *";
  app->setFlash(message);
  drawn = test::live::drawAt(*app, W, H);
  expected = statusWith(W, H,
                        {{whole, x0, kVellumText},
                         {"1 node", x0 + width(whole) + 16 * ds(), Color{140, 132, 120, 255}},
                         {message, rightX, kGoldText}});
  EXPECT_TRUE(sameStatusText(drawn, expected, statusTop(H)));
}

// ---- command line --------------------------------------------------------

// The column of the caret (ember) on the status line, or -1.
int caretColumn(const Frame& f, int y) {
  Rgb caret = test::live::over({192, 90, 68}, 242 / 255.f, kPanelFill);
  for (int x = 0; x < f.w; ++x)
    if (test::live::near(f.at(x, y), caret, 2)) return x;
  return -1;
}

TEST_F(Overlays, LineFeedsOnTheCommandLineShowAsMarksInTheLine) {
  const std::string text = "link a\nb";
  int W = 600, H = 200;
  int y = static_cast<int>(statusBaseline(H) - 2);
  auto caretAt = [&](size_t cursor) {
    app->openCommandLine(':', text, "");
    app->cmdCursor = cursor;
    return caretColumn(test::live::drawAt(*app, W, H), y);
  };
  float x0 = std::round(10 * ds());
  int afterA = caretAt(6), beforeB = caretAt(7), end = caretAt(8);
  EXPECT_NEAR(afterA, x0 + width(":link a"), 1);
  EXPECT_NEAR(end - beforeB, width("b"), 1);
  // The line feed takes a mark's room in the same line, in dim ink.
  EXPECT_GT(beforeB - afterA, 0.3f * width("m"));
  app->cmdCursor = 0;
  Frame f = test::live::drawAt(*app, W, H);
  const FaceMetrics& ui = app->text.metrics[static_cast<int>(FaceSlot::Ui)];
  bool dimInk = false;
  for (int x = afterA + 1; x < beforeB; ++x)
    for (int row = static_cast<int>(statusBaseline(H) - ui.ascent); row < statusBaseline(H); ++row) {
      Rgb p = f.at(x, row);
      dimInk = dimInk || (p.r > kPanelFill.r + 20 && p.r < 100);
    }
  EXPECT_TRUE(dimInk);
  // Nothing of the line runs on above the status line.
  for (int row = statusTop(H) - 3 * ui.lineHeight; row < statusTop(H) - 3 * ds(); ++row)
    for (int x = 0; x < W; ++x) ASSERT_FALSE(f.at(x, row).r > 150) << x << "," << row;
}

// Text selected on the command line has the band behind it, and only it.
TEST_F(Overlays, TheCommandLineDrawsItsSelection) {
  const int W = 600, H = 200;
  app->openCommandLine(':', "link alpha beta", "");
  app->cmd.moveTo(5, false);
  app->cmd.moveTo(10, true);  // "alpha"
  const Frame f = test::live::drawAt(*app, W, H);
  const FaceMetrics& ui = app->text.metrics[static_cast<int>(FaceSlot::Ui)];
  const float x0 = std::round(10 * ds()), base = statusBaseline(H);
  // The band is oxblood over the panel: red well above green and blue.
  auto banded = [&](float from, float to) {
    int n = 0, all = 0;
    for (int y = static_cast<int>(base - ui.ascent) + 1; y < static_cast<int>(base + ui.descent) - 1; ++y)
      for (int x = static_cast<int>(from) + 1; x < static_cast<int>(to) - 1; ++x, ++all) {
        const Rgb p = f.at(x, y);
        n += p.r > p.g + 15 && p.r > p.b + 10;
      }
    return all ? float(n) / all : 0.f;
  };
  EXPECT_GT(banded(x0 + width(":link "), x0 + width(":link alpha")), 0.3f);
  EXPECT_EQ(banded(x0, x0 + width(":lin")), 0.f);
  EXPECT_EQ(banded(x0 + width(":link alpha "), x0 + width(":link alpha beta")), 0.f);
}

// ---- help screen -----------------------------------------------------------

struct HelpFrame {
  int left = -1, right = -1, top = -1, bottom = -1;  // the panel's outline
};

HelpFrame helpPanel(const Frame& f) {
  // The outline is oxblood at alpha 204 over the dimmed canvas or bars.
  HelpFrame b;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      Rgb p = f.at(x, y);
      if (p.r < 120 || p.g > 55) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      b.right = std::max(b.right, x);
      if (b.top < 0) b.top = y;
      b.bottom = y;
    }
  return b;
}

TEST_F(Overlays, TheHelpScreenListsEveryCommandWordBesideTheKeys) {
  for (auto [W, H] : {std::pair{1500, 1050}, {1500, 950}, {1280, 800}, {900, 600}, {640, 480}}) {
    app->showHelp = true;
    Frame f = test::live::drawAt(*app, W, H);
    HelpFrame b = helpPanel(f);
    EXPECT_GE(b.left, 0) << W << "x" << H;
    EXPECT_LT(b.right, W);
    EXPECT_GE(b.top, static_cast<int>(app->menuBarH));
    EXPECT_LT(b.bottom, H);
    if (H < 1050) continue;
    // At 1500 x 1050 the words stand in one column beside the keys' column,
    // one ember row for each word with its own help (synonyms share their
    // word's row), so the panel has as many ember rows as the words.
    size_t expected = 0;
    for (const CommandWord& w : commandWords()) expected += *w.help ? 1 : 0;
    size_t rows = 0;
    int lastInk = -100;
    for (int y = b.top; y <= b.bottom; ++y) {
      bool ember = false;
      for (int x = b.left + 3; x < b.right - 2 && !ember; ++x) {
        Rgb p = f.at(x, y);
        ember = p.r > 120 && p.r - p.g > 60 && p.r - p.b > 70;
      }
      // The outline's own rows are not text.
      if (y <= b.top + 2 || y >= b.bottom - 2) ember = false;
      // A row's faint edges may miss the test; rows stand well apart.
      if (ember && y - lastInk > 3) ++rows;
      if (ember) lastInk = y;
    }
    EXPECT_EQ(rows, expected);
  }
}

// ---- editor box ------------------------------------------------------------

// The rows of grey or vellum ink inside the node box, below its title.
std::pair<int, int> bodyInkRows(const Frame& f, int x0, int x1, int y0, int y1) {
  int top = -1, bottom = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgb p = f.at(x, y);
      bool ink = p.r > 60 && std::abs(p.r - p.g) < 20;  // not the ember caret
      if (!ink) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  return {top, bottom};
}

TEST_F(Overlays, TheBodyEditorKeepsTheBodysLinesWhereTheyWere) {
  NodeId id = app->map.add(0, 0, "T", 208);
  Node& n = *app->map.find(id);
  n.body = "xxxx";
  n.h = app->layoutOf(n).height;
  app->panX = -40, app->panY = -40;  // well inside: opening the editor needs no scroll
  int W = 400, H = 300;
  const FaceMetrics& tm = app->text.metrics[static_cast<int>(FaceSlot::Title)];
  float sx = (n.x - app->panX) * app->scale, sy = (n.y - app->panY) * app->scale + app->menuBarH;
  float pad = app->cfg.node_pad * app->scale;
  int x0 = static_cast<int>(sx + pad), x1 = static_cast<int>(sx + n.w * app->scale - 12 * ds());
  int y0 = static_cast<int>(sy + pad + tm.lineHeight), y1 = static_cast<int>(sy + n.h * app->scale - 2);
  auto before = bodyInkRows(test::live::drawAt(*app, W, H), x0, x1, y0, y1);
  app->beginEdit(id, true);
  auto during = bodyInkRows(test::live::drawAt(*app, W, H), x0, x1, y0, y1);
  ASSERT_GE(before.first, 0);
  EXPECT_EQ(during, before);
}

}  // namespace
}  // namespace velku
