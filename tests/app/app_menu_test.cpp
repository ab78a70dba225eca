// The menu bar in this process: the pointer rules (hovering rows, separators,
// moving along the bar, presses inside, outside and between titles), every
// row running a word of the command line, and the pixels of the bar and panel.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/commands.h"
#include "app/menus.h"
#include "input_fixture.h"
#include "frame_pixels.h"

namespace velku {
namespace {

class Menus : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app->measureView();
  }

  struct Box {
    float x, y, w, h;
  };
  Box panel(int menu) {
    Box b{};
    app->menuPanelRect(menu, b.x, b.y, b.w, b.h);
    return b;
  }
  float titleMiddle(int menu) {
    float x = 0, w = 0;
    app->menuTitleRect(menu, x, w);
    return x + w / 2;
  }
  void open(int menu) {
    ASSERT_TRUE(app->menuPress(titleMiddle(menu), app->menuBarH / 2));
    ASSERT_EQ(app->menuOpen, menu);
  }
  // The middle of each item's band, top to bottom, as the panel lays them out.
  std::vector<float> rowMiddles(int menu) {
    const FaceMetrics& ui = app->text.metrics[static_cast<int>(FaceSlot::Ui)];
    float ds = app->displayScale, row = std::round(9 * ds + ui.lineHeight), gap = std::round(7 * ds);
    float top = panel(menu).y + 5 * ds;
    std::vector<float> middles;
    for (const MenuItem& item : menus()[menu].items) {
      float h = item.separator() ? gap : row;
      middles.push_back(top + h / 2);
      top += h;
    }
    return middles;
  }
};

int indexOf(const char* title) {
  for (size_t i = 0; i < menus().size(); ++i)
    if (std::string(menus()[i].title) == title) return static_cast<int>(i);
  return -1;
}

TEST_F(Menus, TheTableHoldsFiveMenusAndZenNamesItsOwnKey) {
  std::vector<std::string> titles;
  for (const Menu& m : menus()) titles.push_back(m.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"map", "node", "link", "docs", "view"}));
  const MenuItem* zen = nullptr;
  for (const MenuItem& item : menus()[indexOf("view")].items)
    if (!item.separator() && std::string(item.label) == "zen mode") zen = &item;
  ASSERT_NE(zen, nullptr);
  EXPECT_STREQ(zen->keys, "F11");
  EXPECT_STREQ(zen->command, "set zen!");
}

TEST_F(Menus, HoverFollowsLabelledRowsAndNeverASeparator) {
  for (int menu = 0; menu < static_cast<int>(menus().size()); ++menu) {
    open(menu);
    Box b = panel(menu);
    std::vector<float> middles = rowMiddles(menu);
    for (size_t i = 0; i < middles.size(); ++i) {
      app->menuMotion(b.x + b.w / 2, middles[i]);
      int expected = menus()[menu].items[i].separator() ? -1 : static_cast<int>(i);
      EXPECT_EQ(app->menuHover, expected) << menus()[menu].title << " row " << i;
    }
    // The padding above the first row and below the last holds no row.
    app->menuMotion(b.x + 1, b.y + 1);
    EXPECT_EQ(app->menuHover, -1);
    app->menuMotion(b.x + b.w, b.y + b.h);
    EXPECT_EQ(app->menuHover, -1);
    // Leaving the panel over the canvas forgets the row and keeps the menu.
    app->menuMotion(b.x + b.w + 20, middles[0]);
    EXPECT_EQ(app->menuHover, -1);
    EXPECT_EQ(app->menuOpen, menu);
  }
}

TEST_F(Menus, MovingAlongTheBarSwitchesMenusWithoutAPress) {
  open(indexOf("map"));
  float y = app->menuBarH / 2;
  app->menuMotion(titleMiddle(indexOf("view")), y);
  EXPECT_EQ(app->menuOpen, indexOf("view"));
  // The band reaches 7 pixels (times the scale) past each end of a title.
  float x = 0, w = 0;
  app->menuTitleRect(indexOf("node"), x, w);
  app->menuMotion(x - 6.5f * app->displayScale, y);
  EXPECT_EQ(app->menuOpen, indexOf("node"));
  app->menuMotion(x + w + 6.5f * app->displayScale, y);
  EXPECT_EQ(app->menuOpen, indexOf("node"));
  // Between two bands, and over the mark, the open menu stays.
  app->menuMotion(x + w + 8.5f * app->displayScale, y);
  EXPECT_EQ(app->menuOpen, indexOf("node"));
  app->menuMotion(2, y);
  EXPECT_EQ(app->menuOpen, indexOf("node"));
}

TEST_F(Menus, PressesInsideThePanelRunOnlyALabelledRow) {
  int view = indexOf("view");
  open(view);
  Box b = panel(view);
  std::vector<float> middles = rowMiddles(view);
  const std::vector<MenuItem>& items = menus()[view].items;
  size_t sep = std::find_if(items.begin(), items.end(), [](auto& i) { return i.separator(); }) -
               items.begin();
  ASSERT_LT(sep, items.size());
  app->flash.clear();
  for (float y : {middles[sep], b.y + 1, b.y + b.h}) {
    app->menuMotion(b.x + b.w / 2, y);
    EXPECT_TRUE(app->menuPress(b.x + b.w / 2, y));
    EXPECT_EQ(app->menuOpen, view) << "a press at " << y << " keeps the menu open";
  }
  EXPECT_EQ(app->flash, "");
  // "dot grid" runs "set dots!", which turns the grid over.
  bool dots = app->cfg.dots;
  size_t grid = 0;
  while (grid < items.size() && (items[grid].separator() || std::string(items[grid].label) != "dot grid"))
    ++grid;
  ASSERT_LT(grid, items.size());
  app->menuMotion(b.x + b.w / 2, middles[grid]);
  EXPECT_EQ(app->menuHover, static_cast<int>(grid));
  EXPECT_TRUE(app->menuPress(b.x + b.w / 2, middles[grid]));
  EXPECT_EQ(app->cfg.dots, !dots);
  EXPECT_EQ(app->flash, "set dots");
  EXPECT_EQ(app->menuOpen, -1);
  EXPECT_EQ(app->menuHover, -1);
  app->cfg.dots = dots;
}

TEST_F(Menus, PressesOutsideCloseTheMenuAndGoOn) {
  float y = app->menuBarH / 2;
  // On the canvas: closed, and the press is the canvas's.
  open(indexOf("link"));
  Box b = panel(indexOf("link"));
  EXPECT_FALSE(app->menuPress(b.x + b.w + 30, b.y + b.h / 2));
  EXPECT_EQ(app->menuOpen, -1);
  // On the bar between titles, or on the mark: closed, and used up.
  open(indexOf("link"));
  EXPECT_TRUE(app->menuPress(2, y));
  EXPECT_EQ(app->menuOpen, -1);
  EXPECT_TRUE(app->menuPress(2, y));
  EXPECT_EQ(app->menuOpen, -1);
  // On another title: that menu; on the open one's own title: it stays.
  open(indexOf("link"));
  EXPECT_TRUE(app->menuPress(titleMiddle(indexOf("docs")), y));
  EXPECT_EQ(app->menuOpen, indexOf("docs"));
  EXPECT_TRUE(app->menuPress(titleMiddle(indexOf("docs")), y));
  EXPECT_EQ(app->menuOpen, indexOf("docs"));
  // Nothing open, on the canvas: not the menu's.
  app->menuOpen = -1;
  EXPECT_FALSE(app->menuPress(300, app->menuBarH + 40));
  // With zen on there is no bar: the very top belongs to the canvas.
  app->cfg.zen = true;
  app->measureView();
  EXPECT_FALSE(app->menuPress(titleMiddle(0), 0));
  EXPECT_EQ(app->menuOpen, -1);
  app->cfg.zen = false;
}

// A menu's row names a word of the command line and choosing it runs that
// word; none of them answers as an unknown command.
TEST_F(Menus, EveryRowRunsAWordOfTheCommandLine) {
  for (int menu = 0; menu < static_cast<int>(menus().size()); ++menu) {
    const std::vector<MenuItem>& items = menus()[menu].items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].separator()) {
        EXPECT_EQ(items[i].command, nullptr);
        continue;
      }
      std::string command = items[i].command, word = command.substr(0, command.find(' '));
      const auto& words = commandWords();
      EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](auto& w) { return word == w.word; }))
          << items[i].label << " runs " << command;
      bool zen = app->cfg.zen, dots = app->cfg.dots, bodies = app->cfg.show_bodies,
           curved = app->cfg.curved_edges;
      open(menu);
      std::vector<float> middles = rowMiddles(menu);
      Box b = panel(menu);
      app->flash.clear();
      app->menuMotion(b.x + b.w / 2, middles[i]);
      ASSERT_EQ(app->menuHover, static_cast<int>(i));
      EXPECT_TRUE(app->menuPress(b.x + b.w / 2, middles[i]));
      EXPECT_EQ(app->menuOpen, -1);
      EXPECT_EQ(app->flash.rfind("no such", 0), std::string::npos) << command << ": " << app->flash;
      app->cfg.zen = zen, app->cfg.dots = dots, app->cfg.show_bodies = bodies,
      app->cfg.curved_edges = curved;
      app->measureView();
      app->running = true;
      app->showHelp = false;
      app->cmdOpen = false;
    }
  }
}

// ---- pixels --------------------------------------------------------------

TEST_F(Menus, TheOpenTitleIsATabAndThePanelLiesOverTheStatusLine) {
  using test::live::Rgb;
  int view = indexOf("view");
  open(view);
  Box b = panel(view);
  std::vector<float> middles = rowMiddles(view);
  app->menuMotion(b.x + b.w / 2, middles[0]);
  bool dots = app->cfg.dots;
  app->cfg.dots = false;
  // Short enough that the panel reaches down over the status line.
  int W = 600, H = static_cast<int>(b.y + b.h / 2);
  test::live::Frame f = test::live::drawAt(*app, W, H);
  ASSERT_GT(f.w, 0);
  const Rgb panelFill{19, 18, 24}, canvas{12, 11, 14}, rule{33, 31, 38};
  float ds = app->displayScale, tx = 0, tw = 0;
  app->menuTitleRect(view, tx, tw);
  EXPECT_EQ(f.at(static_cast<int>(tx - 5 * ds), 2), canvas);
  EXPECT_EQ(f.at(static_cast<int>(tx + tw + 5 * ds), static_cast<int>(app->menuBarH / 2)), canvas);
  float other = 0, otherW = 0;
  app->menuTitleRect(0, other, otherW);
  EXPECT_EQ(f.at(static_cast<int>(other - 5 * ds), 2), panelFill);
  // The hovered row is lit, the next one is not.
  int rowTop = static_cast<int>(b.y + 5 * ds);
  EXPECT_TRUE(test::live::near(f.at(static_cast<int>(b.x + 4 * ds), rowTop + 2),
                         test::live::over({157, 52, 54}, 56 / 255.f, panelFill)));
  EXPECT_EQ(f.at(static_cast<int>(b.x + 4 * ds), static_cast<int>(middles[1])), panelFill);
  // The status line's top rule runs beside the panel, not across it.
  int ruleY = static_cast<int>(H - app->statusBarH);
  EXPECT_EQ(f.at(W - 3, ruleY), rule);
  EXPECT_NE(f.at(static_cast<int>(b.x + b.w / 2), ruleY), rule);
  // The shadow: two pixels right of the panel's edge, below its top.
  EXPECT_TRUE(test::live::near(f.at(static_cast<int>(b.x + b.w) + 1, static_cast<int>(b.y + 20)),
                         test::live::over({0, 0, 0}, 102 / 255.f, canvas)));
  app->cfg.dots = dots;
}

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// ---- keys ------------------------------------------------------------------

class MenuKeys : public Menus {
 protected:
  void key(SDL_Keycode k, SDL_Keymod mods = SDL_KMOD_NONE) { app->handle(test::keyEvent(k, mods)); }
  void type(const char* text) { app->handle(test::textEvent(text)); }
  std::string hovered() {
    if (app->menuOpen < 0 || app->menuHover < 0) return "";
    return menus()[app->menuOpen].items[app->menuHover].label;
  }
};

// F10 opens the first menu; the arrows walk rows (over separators, round
// the ends) and menus; Return runs the row; Escape closes.
TEST_F(MenuKeys, F10ArrowsReturnAndEscape) {
  key(SDLK_F10);
  EXPECT_EQ(app->menuOpen, 0);
  EXPECT_EQ(hovered(), "new");
  for (int i = 0; i < 3; ++i) key(SDLK_DOWN);
  EXPECT_EQ(hovered(), "save as...");
  key(SDLK_DOWN);  // over the separator
  EXPECT_EQ(hovered(), "import outline...");
  key(SDLK_UP);
  key(SDLK_UP);
  EXPECT_EQ(hovered(), "save");
  key(SDLK_LEFT);  // round to the last menu
  EXPECT_EQ(app->menuOpen, indexOf("view"));
  EXPECT_EQ(hovered(), "fit map to window");
  key(SDLK_UP);  // round to the last row
  EXPECT_EQ(hovered(), "help");
  for (int i = 0; i < 5; ++i) key(SDLK_UP);
  EXPECT_EQ(hovered(), "dot grid");
  const bool dots = app->cfg.dots;
  key(SDLK_RETURN);
  EXPECT_EQ(app->menuOpen, -1);
  EXPECT_NE(app->cfg.dots, dots);
  key(SDLK_F10);
  key(SDLK_RIGHT);
  EXPECT_EQ(app->menuOpen, indexOf("node"));
  key(SDLK_ESCAPE);
  EXPECT_EQ(app->menuOpen, -1);
}

// With a menu open no key and no typed text reaches the canvas.
TEST_F(MenuKeys, NothingReachesTheCanvasWhileOpen) {
  const NodeId id = app->map.add(0, 0, "kept", 200);
  app->refreshHeights();
  app->select(id);
  key(SDLK_F10);
  key(SDLK_DELETE);
  key(SDLK_X);
  type("x");
  key(SDLK_A, SDL_KMOD_LCTRL);
  EXPECT_NE(app->map.find(id), nullptr);
  EXPECT_FALSE(app->editing);
  EXPECT_EQ(app->menuOpen, 0);
  key(SDLK_ESCAPE);
  EXPECT_EQ(app->selection, std::vector<NodeId>{id});  // Escape only closed the menu
}

TEST_F(MenuKeys, UndoAndRedoAreRows) {
  const NodeId id = app->map.add(0, 0, "x", 200);
  app->select(id);
  app->exCommand("edit changed");
  auto choose = [&](const std::string& label) {
    key(SDLK_F10);
    key(SDLK_RIGHT);  // node
    for (int i = 0; i < 20 && hovered() != label; ++i) key(SDLK_DOWN);
    ASSERT_EQ(hovered(), label);
    key(SDLK_RETURN);
  };
  choose("undo");
  EXPECT_EQ(app->map.find(id)->title, "x");
  choose("redo");
  EXPECT_EQ(app->map.find(id)->title, "changed");
}

// A row that toggles a switch shows its state.
TEST_F(MenuKeys, SwitchRowsKnowTheirState) {
  for (const MenuItem& item : menus()[indexOf("view")].items) {
    bool on = false;
    if (item.separator() || std::string(item.command).rfind("set ", 0) != 0) {
      EXPECT_FALSE(switchRow(*app, item, on)) << (item.label ? item.label : "-");
      continue;
    }
    ASSERT_TRUE(switchRow(*app, item, on)) << item.label;
    app->exCommand(item.command);
    bool after = !on;
    ASSERT_TRUE(switchRow(*app, item, after));
    EXPECT_NE(after, on) << item.label;
    app->exCommand(item.command);
  }
}

}  // namespace
}  // namespace velku
