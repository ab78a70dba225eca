// The menu bar: the fixed table, the geometry that drawing and the pointer
// share, the bar with its titles, the open menu's panel and the pointer rules.
//
//   [table]     menus
//   [geometry]  menuTitleRect, menuPanelRect, the rows of a panel
//   [drawing]   drawMenuBar, drawMenuPanel
//   [pointer]   menuPress, menuMotion
//   [keys]      menuKey, openMenuByKey
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/commands.h"
#include "app/keys.h"
#include "app/menus.h"
#include "app/palette.h"

namespace velku {

using namespace palette;

// [table] --------------------------------------------------------------------

namespace {

struct Row {
  const char* label;
  const char* command;
};

std::vector<Menu> withKeys(std::initializer_list<std::pair<const char*, std::vector<Row>>> table) {
  std::vector<Menu> out;
  for (const auto& [title, rows] : table) {
    Menu m{title, {}};
    for (const Row& r : rows)
      m.items.push_back(r.label ? MenuItem{r.label, keysFor(r.command), r.command} : MenuItem{});
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

// The key column comes from the key tables (keysFor), so a menu never
// names a key that does something else.
const std::vector<Menu>& menus() {
  static const std::vector<Menu> table = withKeys({
      {"map",
       {{"new", "new"},
        {"open...", "open"},
        {"save", "save"},
        {"save as...", "saveas"},
        {},
        {"import outline...", "import"},
        {"export outline...", "outline"},
        {"print to pdf...", "pdf"},
        {},
        {"quit", "quit"}}},
      {"node",
       {{"new node", "node"},
        {"child of selection", "child"},
        {"sibling of selection", "sibling"},
        {"edit title", "edit"},
        {"edit body", "body"},
        {},
        {"cycle accent", "accent"},
        {"collapse / expand", "collapse"},
        {"bring to front", "raise"},
        {"send to back", "lower"},
        {},
        {"delete", "delete"},
        {},
        {"undo", "undo"},
        {"redo", "redo"}}},
      {"link",
       {{"connect selection", "connect"},
        {"disconnect selection", "disconnect"},
        {"label link...", "label"},
        {"dash / undash", "dash"},
        {},
        {"set web or file link...", "link"},
        {"open link", "openlink"}}},
      {"docs",
       {{"attach document...", "attach"},
        {"open document", "opendoc"},
        {"detach document", "detach"},
        {"extract all to folder...", "extract"},
        {"notes from the document", "notes"},
        {},
        {"search inside documents", "grep"},
        {"read document in place", "preview"},
        {"damaged documents", "damaged"}}},
      {"view",
       {{"fit map to window", "fit"},
        {"zoom in", "zoomin"},
        {"zoom out", "zoomout"},
        {"centre on selection", "center"},
        {},
        {"tidy subtree", "tidy"},
        {"dot grid", "set dots!"},
        {"node bodies", "set bodies!"},
        {"curved links", "set curved!"},
        {"zen mode", "set zen!"},
        {},
        {"find...", "find"},
        {"help", "help"}}},
  });
  return table;
}

// [geometry] -----------------------------------------------------------------

namespace {

const char* const kMark = "\xC3\xB0";  // the letter that opens the bar

const FaceMetrics& uiMetrics(const App& app) {
  return app.text.metrics[static_cast<int>(FaceSlot::Ui)];
}

// Heights of a labelled row and of a separator in a panel.
struct RowHeights {
  float row, gap;
};

RowHeights rowHeights(const App& app) {
  float ds = app.displayScale;
  return {std::round(9 * ds + uiMetrics(app).lineHeight), std::round(7 * ds)};
}

float heightOf(const MenuItem& item, RowHeights h) { return item.separator() ? h.gap : h.row; }

bool validMenu(int menu) { return menu >= 0 && menu < static_cast<int>(menus().size()); }

// The first menu whose title, widened on both sides, holds px; -1 for none.
int titleAt(App& app, float px) {
  float pad = 7 * app.displayScale;
  for (int i = 0; i < static_cast<int>(menus().size()); ++i) {
    float x = 0, w = 0;
    app.menuTitleRect(i, x, w);
    if (px >= x - pad && px <= x + w + pad) return i;
  }
  return -1;
}

bool inPanel(App& app, int menu, float px, float py) {
  float x = 0, y = 0, w = 0, h = 0;
  app.menuPanelRect(menu, x, y, w, h);
  return px >= x && px <= x + w && py >= y && py <= y + h;
}

// The labelled row of the open panel whose band holds py; -1 for none
// (separators are never rows one can point at).
int rowAt(App& app, int menu, float py) {
  float x = 0, top = 0, w = 0, h = 0;
  app.menuPanelRect(menu, x, top, w, h);
  top += 5 * app.displayScale;
  RowHeights rh = rowHeights(app);
  const std::vector<MenuItem>& items = menus()[menu].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    float span = heightOf(items[i], rh);
    if (!items[i].separator() && py >= top && py < top + span) return i;
    top += span;
  }
  return -1;
}

}  // namespace

bool switchRow(App& app, const MenuItem& item, bool& on) {
  if (item.separator()) return false;
  const std::string_view c = item.command;
  if (!c.starts_with("set ") || !c.ends_with("!")) return false;
  return switchState(app, std::string(c.substr(4, c.size() - 5)), on);
}

void App::menuTitleRect(int menu, float& x, float& w) {
  float ds = displayScale;
  x = std::round(12 * ds) + textWidth(FaceSlot::Ui, kMark) + std::round(14 * ds);
  for (int i = 0; i < menu; ++i) x += textWidth(FaceSlot::Ui, menus()[i].title) + std::round(18 * ds);
  w = textWidth(FaceSlot::Ui, menus()[menu].title);
}

void App::menuPanelRect(int menu, float& x, float& y, float& w, float& h) {
  float ds = displayScale, titleX = 0, titleW = 0;
  menuTitleRect(menu, titleX, titleW);
  RowHeights rh = rowHeights(*this);
  x = titleX - 7 * ds;
  y = menuBarH;
  w = 190 * ds;
  h = 10 * ds;
  for (const MenuItem& item : menus()[menu].items) {
    h += heightOf(item, rh);
    if (!item.separator())
      w = std::max(w, textWidth(FaceSlot::Ui, item.label) + textWidth(FaceSlot::Ui, item.keys) +
                          46 * ds);
  }
}

// [drawing] ------------------------------------------------------------------

void App::drawMenuBar() {
  const FaceMetrics& ui = uiMetrics(*this);
  float ds = displayScale;
  fillRect(0, 0, static_cast<float>(viewW), menuBarH, kPanel);
  fillRect(0, menuBarH - ds, static_cast<float>(viewW), ds, kPanelLine);
  float base = std::round((menuBarH + ui.ascent - ui.descent) / 2);
  drawText(FaceSlot::Ui, kMark, std::round(12 * ds), base, kOxblood);
  for (int i = 0; i < static_cast<int>(menus().size()); ++i) {
    float x = 0, w = 0;
    menuTitleRect(i, x, w);
    bool open = i == menuOpen;
    // The open title sits on the canvas colour, a tab joined to its panel.
    if (open) fillRect(x - 7 * ds, 0, w + 14 * ds, menuBarH, kBackground);
    drawText(FaceSlot::Ui, menus()[i].title, x, base, open ? kVellum : kBodyGrey);
  }
  flushGlyphs();
}

void App::drawMenuPanel() {
  if (!validMenu(menuOpen)) return;
  const FaceMetrics& ui = uiMetrics(*this);
  float ds = displayScale, x = 0, y = 0, w = 0, h = 0;
  menuPanelRect(menuOpen, x, y, w, h);
  fillRect(x + 2, y + 2, w, h, withAlpha(kShadow, 102));
  fillRect(x, y, w, h, kPanel);
  fillRect(x, y, w, ds, kPanelLine);
  fillRect(x, y + h - ds, w, ds, kPanelLine);
  fillRect(x, y, ds, h, kPanelLine);
  fillRect(x + w - ds, y, ds, h, kPanelLine);
  RowHeights rh = rowHeights(*this);
  float top = y + 5 * ds;
  const std::vector<MenuItem>& items = menus()[menuOpen].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const MenuItem& item = items[i];
    if (item.separator()) {
      fillRect(x + 8 * ds, top + 3 * ds, w - 16 * ds, ds, kPanelLine);
      top += rh.gap;
      continue;
    }
    bool hover = i == menuHover;
    if (hover) fillRect(x + ds, top, w - 2 * ds, rh.row, withAlpha(kOxblood, 56));
    float base = top + std::round((ui.ascent + rh.row - ui.descent) / 2);
    // A switch shows its state: a dot before the label while it is on.
    if (bool on = false; switchRow(*this, item, on) && on) {
      const float d = std::round(4 * ds);
      fillRect(x + 5 * ds, base - ui.ascent / 2 - d / 2, d, d, kGold);
    }
    drawText(FaceSlot::Ui, item.label, x + 14 * ds, base, hover ? kVellum : kBodyGrey);
    if (*item.keys)
      drawText(FaceSlot::Ui, item.keys, x + w - 14 * ds - textWidth(FaceSlot::Ui, item.keys), base,
               kDim);
    top += rh.row;
  }
  flushGlyphs();
}

// [pointer] ------------------------------------------------------------------

bool App::menuPress(float px, float py) {
  if (validMenu(menuOpen)) {
    if (inPanel(*this, menuOpen, px, py)) {
      // The row under the press, as the last motion would have found it.
      menuHover = rowAt(*this, menuOpen, py);
      if (menuHover < 0) return true;
      const char* command = menus()[menuOpen].items[menuHover].command;
      menuOpen = menuHover = -1;
      exCommand(command);
      return true;
    }
    menuOpen = menuHover = -1;
  }
  if (cfg.zen || py >= menuBarH) return false;
  if (int menu = titleAt(*this, px); menu >= 0) {
    menuOpen = menu;
    menuHover = -1;
  }
  return true;
}

void App::menuMotion(float px, float py) {
  if (!validMenu(menuOpen)) return;
  menuHover = -1;
  if (inPanel(*this, menuOpen, px, py)) {
    menuHover = rowAt(*this, menuOpen, py);
    return;
  }
  if (py < menuBarH)
    if (int menu = titleAt(*this, px); menu >= 0) menuOpen = menu;
}

// [keys] ---------------------------------------------------------------------

namespace {

// The next labelled row from row in direction step, wrapping around; row
// itself when the menu has no other.
int nextRow(int menu, int row, int step) {
  const std::vector<MenuItem>& items = menus()[menu].items;
  const int n = static_cast<int>(items.size());
  int i = row < 0 ? (step > 0 ? -1 : n) : row;
  for (int k = 0; k < n; ++k) {
    i = (i + step + n) % n;
    if (!items[i].separator()) return i;
  }
  return row;
}

}  // namespace

void App::openMenuByKey() {
  menuOpen = 0;
  menuHover = nextRow(0, -1, 1);
}

void App::menuKey(SDL_Keycode key) {
  swallowText = true;  // the key's text goes nowhere either
  if (!validMenu(menuOpen)) return;
  const int count = static_cast<int>(menus().size());
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_F10: menuOpen = menuHover = -1; break;
    case SDLK_LEFT:
    case SDLK_RIGHT:
      menuOpen = (menuOpen + (key == SDLK_LEFT ? count - 1 : 1)) % count;
      menuHover = nextRow(menuOpen, -1, 1);
      break;
    case SDLK_UP: menuHover = nextRow(menuOpen, menuHover, -1); break;
    case SDLK_DOWN: menuHover = nextRow(menuOpen, menuHover, 1); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      if (menuHover < 0) break;
      const char* command = menus()[menuOpen].items[menuHover].command;
      menuOpen = menuHover = -1;
      exCommand(command);
      break;
    }
    default: break;
  }
}

}  // namespace velku
