// The menu bar's fixed table: five menus whose rows each name a ":" command,
// so that choosing a row does exactly what typing its command does.
#pragma once

#include <vector>

namespace velku {

struct MenuItem {
  const char* label = nullptr;    // text of the row; null for a separator
  const char* keys = "";          // shortcut shown at the right, only displayed
  const char* command = nullptr;  // the ":" command it runs; null for a separator

  bool separator() const { return label == nullptr; }
};

struct Menu {
  const char* title;
  std::vector<MenuItem> items;
};

// Built on first use and kept until exit; it never changes.
const std::vector<Menu>& menus();

class App;
// A row that toggles a switch ("set dots!"): true, with the switch's state.
bool switchRow(App& app, const MenuItem& item, bool& on);

}  // namespace velku
