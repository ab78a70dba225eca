// The canvas key tables, flattened for the help screen and the tests.
#pragma once

#include <SDL3/SDL_keycode.h>

#include <vector>

namespace velku {

struct KeyBinding {
  SDL_Keycode key;
  bool ctrl;          // in the Ctrl table
  bool withShift;     // the row takes the key with Shift held
  bool withoutShift;  // and without
  const char* word;   // the ":" word it runs, or null for an action of its own
};

// Every row of the Ctrl table, then every row of the plain table, in order.
std::vector<KeyBinding> keyBindings();

}  // namespace velku
