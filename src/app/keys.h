// The key tables, flattened for the help screen, the menus' key column and
// the tests: the one place keys are described.
#pragma once

#include <SDL3/SDL_keycode.h>

#include <string>
#include <string_view>
#include <vector>

namespace velku {

struct KeyBinding {
  SDL_Keycode key;
  bool ctrl;          // with Ctrl held
  bool withShift;     // the row takes the key with Shift held
  bool withoutShift;  // and without
  const char* word;   // the ":" word it runs, or null for an action of its own
  const char* help;   // its line on the help screen, or null
  const char* shown;  // how the help screen names the keys of its line, or null for keyName
  const char* like;   // the ":" word an action does the same as, or null
  const char* where;  // "canvas", "editor" (title and body), "line" (the ":" line), "field" (both)
};

// Every row of the canvas's Ctrl table, then of its plain table, then the
// editor's, the ":" line's and the shared text field rows, in order.
std::vector<KeyBinding> keyBindings();

// "ctrl shift S", "F2", "enter", "del": the key as the help and menus name it.
std::string keyName(const KeyBinding& k);

struct KeyHelp {
  const char* keys;
  const char* what;
  const char* word;  // a pointer gesture's ":" word, for the menus; null for none
};

struct KeyHelpLine {
  std::string keys, what;
};

// The help screen's key list: the pointer's gestures, then one line per
// help text of the tables, in their order.
std::vector<KeyHelpLine> keyHelp();

// The first canvas key (or gesture) that runs command, as the menus show
// it; empty when none does. Kept until exit.
const char* keysFor(std::string_view command);

}  // namespace velku
