// The key map and what typing does: the command line's and the editor's
// keys, the canvas keys with and without Ctrl (ordered tables whose rows
// name ":" words wherever one exists), text input, search and copy.
//
//   [fields]   the tables of the text fields: shared, the editor's, the ":" line's
//   [canvas]   actions without a word, the Ctrl table, the plain table, the pointer
//   [help]     the tables as the help screen and the menus name them
//   [entry]    onKey, onText, runSearch, selectAll
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string_view>

#include "app/app.h"
#include "app/keys.h"
#include "app/line_edit.h"

namespace velku {

namespace {

constexpr SDL_Keymod kShift = SDL_KMOD_SHIFT, kCtrl = SDL_KMOD_CTRL;

bool isReturn(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

enum class Shift : std::uint8_t { Without, With, Either };

// [fields] -------------------------------------------------------------------

std::string clipboardText() {
  char* clip = SDL_GetClipboardText();
  std::string out = clip ? clip : "";
  SDL_free(clip);
  return out;
}

// One line of help for the clipboard keys, on the canvas and in the fields.
constexpr const char* kCopyCutPaste = "copy, cut, paste: nodes, or text while typing";

// A key of a text field: ctrl tells whether Ctrl is held; act gets the
// field, and whether Shift is held (to select while moving).
struct FieldRow {
  SDL_Keycode key;
  bool ctrl;
  Shift shift;
  void (*act)(App&, TextField&, bool shift);
  const char* help = nullptr;   // its line on the help screen; rows with one text share it
  const char* shown = nullptr;  // the keys as the help screen names them, when not their names
};

void copyOut(TextField& f) {
  if (f.hasSelection()) SDL_SetClipboardText(f.selected().c_str());
}

void cutOut(TextField& f) {
  if (f.hasSelection()) SDL_SetClipboardText(f.cut().c_str());
}

// What every text field does: moves (by word with Ctrl, selecting with
// Shift), Backspace and Delete (by word with Ctrl), Ctrl+Shift+A for all,
// Ctrl+A to the start, Ctrl+C/X/V with the clipboard, and Ctrl+Z,
// Ctrl+Shift+Z and Ctrl+Y for the field's own undo and redo.
const FieldRow kFieldKeys[] = {
    {SDLK_LEFT, false, Shift::Either, [](App&, TextField& f, bool s) { f.left(s, false); },
     "select text while typing", "shift and a move, ctrl shift A"},
    {SDLK_RIGHT, false, Shift::Either, [](App&, TextField& f, bool s) { f.right(s, false); }},
    {SDLK_HOME, false, Shift::Either, [](App&, TextField& f, bool s) { f.home(s); }},
    {SDLK_END, false, Shift::Either, [](App&, TextField& f, bool s) { f.end(s); }},
    {SDLK_LEFT, true, Shift::Either, [](App&, TextField& f, bool s) { f.left(s, true); }, "a word back or on while typing"},
    {SDLK_RIGHT, true, Shift::Either, [](App&, TextField& f, bool s) { f.right(s, true); }, "a word back or on while typing"},
    {SDLK_BACKSPACE, false, Shift::Either, [](App&, TextField& f, bool) { f.eraseBack(false); }},
    {SDLK_DELETE, false, Shift::Either, [](App&, TextField& f, bool) { f.eraseForward(false); }},
    {SDLK_BACKSPACE, true, Shift::Either, [](App&, TextField& f, bool) { f.eraseBack(true); }, "delete a word while typing"},
    {SDLK_DELETE, true, Shift::Either, [](App&, TextField& f, bool) { f.eraseForward(true); }, "delete a word while typing"},
    {SDLK_A, true, Shift::Without, [](App&, TextField& f, bool) { f.home(false); }},
    {SDLK_A, true, Shift::With, [](App&, TextField& f, bool) { f.selectAll(); }, "select text while typing"},
    {SDLK_C, true, Shift::Either, [](App&, TextField& f, bool) { copyOut(f); }, kCopyCutPaste},
    {SDLK_X, true, Shift::Either, [](App&, TextField& f, bool) { cutOut(f); }, kCopyCutPaste},
    {SDLK_V, true, Shift::Either, [](App&, TextField& f, bool) { f.paste(clipboardText()); }, kCopyCutPaste},
    {SDLK_Z, true, Shift::Without, [](App&, TextField& f, bool) { (void)f.undo(); }, "undo / redo"},
    {SDLK_Z, true, Shift::With, [](App&, TextField& f, bool) { (void)f.redo(); }, "undo / redo"},
    {SDLK_Y, true, Shift::Either, [](App&, TextField& f, bool) { (void)f.redo(); }, "undo / redo"},
};

// The title and body editor's own, before the shared ones.
const FieldRow kEditorKeys[] = {
    {SDLK_UP, false, Shift::Either, [](App& app, TextField&, bool s) { app.editVertical(-1, s); },
     "a line up or down in a wrapped title or body"},
    {SDLK_DOWN, false, Shift::Either, [](App& app, TextField&, bool s) { app.editVertical(1, s); },
     "a line up or down in a wrapped title or body"},
    {SDLK_S, true, Shift::Without, [](App& app, TextField&, bool) {
       app.commitEdit();
       app.exCommand("save");
     }},
};

// The ":" line's own.
const FieldRow kLineKeys[] = {
    {SDLK_UP, false, Shift::Either, [](App& app, TextField&, bool) {
       if (app.cmdPrefix == ':') app.historyStep(-1);
     }, "earlier and later lines of the : line"},
    {SDLK_DOWN, false, Shift::Either, [](App& app, TextField&, bool) {
       if (app.cmdPrefix == ':') app.historyStep(1);
     }, "earlier and later lines of the : line"},
    {SDLK_TAB, false, Shift::Either, [](App& app, TextField&, bool s) { app.completeLine(s ? -1 : 1); },
     "complete a word, setting, accent or path; again for the next"},
};

template <std::size_t N>
bool runField(const FieldRow (&rows)[N], App& app, TextField& f, SDL_Keycode key, SDL_Keymod mods) {
  const bool shift = mods & kShift, ctrl = mods & kCtrl;
  for (const FieldRow& r : rows) {
    if (r.key != key || r.ctrl != ctrl) continue;
    if (r.shift != Shift::Either && (r.shift == Shift::With) != shift) continue;
    r.act(app, f, shift);
    return true;
  }
  return false;
}

void closeCommandLine(App& app) {
  app.cmdOpen = false;
  app.cmd.reset("");
  app.cmdHint.clear();
  app.cmdChoices.clear();
  app.cmdHistoryAt = app.cmdHistory.size();
}

void commandLineKey(App& app, SDL_Keycode key, SDL_Keymod mods) {
  if (isReturn(key)) {
    const std::string text = app.cmdText;
    const char prefix = app.cmdPrefix;
    closeCommandLine(app);
    if (prefix == '/') return app.runSearch(text);
    app.rememberLine(text);
    app.exCommand(text);
  } else if (key == SDLK_ESCAPE) {
    closeCommandLine(app);
  } else if (!runField(kLineKeys, app, app.cmd, key, mods)) {
    (void)runField(kFieldKeys, app, app.cmd, key, mods);
  }
}

void editorKey(App& app, SDL_Keycode key, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  const NodeId id = app.editId;
  if (key != SDLK_UP && key != SDLK_DOWN) app.editGoalX = -1;
  if (isReturn(key) && app.editBody == shift) {  // keeps a title, or a body with Shift
    app.commitEdit();
    if (app.editBody || !app.map.find(id)) return;
    app.select(id);
    app.addSibling();
  } else if (isReturn(key)) {
    app.edit.type("\n");
  } else if (key == SDLK_TAB) {
    app.commitEdit();
    if (!app.map.find(id)) return;
    app.select(id);
    app.addChild();
  } else if (key == SDLK_ESCAPE) {
    app.cancelEdit();
  } else if (key == SDLK_F2) {
    const bool other = !app.editBody;
    app.commitEdit();
    app.beginEdit(id, other);
  } else if (!runField(kEditorKeys, app, app.edit, key, mods)) {
    (void)runField(kFieldKeys, app, app.edit, key, mods);
  }
}

// [canvas] -------------------------------------------------------------------

// A row runs its ":" word when it has one, else its action.
struct KeyRow {
  SDL_Keycode key;
  Shift shift;
  const char* word;
  void (*action)(App&);
  const char* help = nullptr;   // its line on the help screen; rows with one text share it
  const char* shown = nullptr;  // the keys as the help screen names them, when not their names
  const char* like = nullptr;   // the ":" word an action row does the same as, for the menus
};

bool fits(const KeyRow& row, SDL_Keycode key, bool shift) {
  return row.key == key && (row.shift == Shift::Either || (row.shift == Shift::With) == shift);
}

void run(App& app, const KeyRow& row) {
  if (row.word) app.exCommand(row.word);
  else row.action(app);
}

void undo(App& app) { app.doUndo(); }
void redo(App& app) { app.doRedo(); }
void copy(App& app) { app.copySelection(); }
void cut(App& app) { app.cutSelection(); }
void paste(App& app) { app.pasteNodes(); }
void selectAll(App& app) { app.selectAll(); }
void commandLine(App& app) { app.openCommandLine(':', "", ""); }
void search(App& app) { app.openCommandLine('/', "", ""); }
void nextMatch(App& app) { app.jumpToMatch(+1); }
void previousMatch(App& app) { app.jumpToMatch(-1); }
void left(App& app) { app.navigate(-1, 0); }
void right(App& app) { app.navigate(1, 0); }
void up(App& app) { app.navigate(0, -1); }
void down(App& app) { app.navigate(0, 1); }
void nudgeLeft(App& app) { app.nudge(-1, 0); }
void nudgeRight(App& app) { app.nudge(1, 0); }
void nudgeUp(App& app) { app.nudge(0, -1); }
void nudgeDown(App& app) { app.nudge(0, 1); }
void newOrSibling(App& app) { app.exCommand(app.focus ? "sibling" : "node"); }

// Escape steps back one level: the search, then the selection.
void escape(App& app) {
  if (!app.findText.empty()) {
    app.findText.clear();
    app.matches.clear();
    return;
  }
  app.selection.clear();
  app.focus = 0;
}

void openMenus(App& app) { app.openMenuByKey(); }

// Ctrl held. The table's order decides.
const KeyRow kCtrlKeys[] = {
    {SDLK_RETURN, Shift::Either, "openlink", nullptr, "set a web link / follow it"},
    {SDLK_KP_ENTER, Shift::Either, "openlink", nullptr},
    {SDLK_PLUS, Shift::Either, "zoomin", nullptr},
    {SDLK_EQUALS, Shift::Either, "zoomin", nullptr},
    {SDLK_KP_PLUS, Shift::Either, "zoomin", nullptr},
    {SDLK_MINUS, Shift::Either, "zoomout", nullptr},
    {SDLK_KP_MINUS, Shift::Either, "zoomout", nullptr},
    {SDLK_0, Shift::Either, "fit", nullptr, "fit the whole map in the window"},
    {SDLK_KP_0, Shift::Either, "fit", nullptr},
    {SDLK_PERIOD, Shift::Either, "center", nullptr},
    {SDLK_SEMICOLON, Shift::With, nullptr, commandLine},
    {SDLK_A, Shift::Either, nullptr, selectAll},
    {SDLK_C, Shift::Either, nullptr, copy, kCopyCutPaste},
    {SDLK_D, Shift::Without, "attach", nullptr, "attach a document / open one"},
    {SDLK_D, Shift::With, "opendoc", nullptr, "attach a document / open one"},
    {SDLK_K, Shift::Either, "accent", nullptr, "cycle the accent colour"},
    {SDLK_L, Shift::Without, "connect", nullptr, "link or unlink the selection"},
    {SDLK_L, Shift::With, "disconnect", nullptr, "link or unlink the selection"},
    {SDLK_N, Shift::Either, "new", nullptr},
    {SDLK_O, Shift::Either, "open", nullptr},
    {SDLK_P, Shift::Either, "pdf", nullptr, "print to a PDF"},
    {SDLK_Q, Shift::Either, "quit", nullptr},
    {SDLK_S, Shift::Without, "save", nullptr},
    {SDLK_S, Shift::With, "saveas", nullptr},
    {SDLK_T, Shift::Either, "tidy", nullptr, "tidy the subtree under the selection"},
    {SDLK_U, Shift::Either, "link", nullptr, "set a web link / follow it"},
    {SDLK_V, Shift::Without, nullptr, paste, kCopyCutPaste},
    {SDLK_V, Shift::With, "paste", nullptr},
    {SDLK_X, Shift::Either, nullptr, cut, kCopyCutPaste},
    {SDLK_Y, Shift::Either, nullptr, redo, "undo / redo", nullptr, "redo"},
    {SDLK_Z, Shift::Without, nullptr, undo, "undo / redo", nullptr, "undo"},
    {SDLK_Z, Shift::With, nullptr, redo, "undo / redo", nullptr, "redo"},
};

// No Ctrl. Keys that type a character are bound only where the table says.
const KeyRow kPlainKeys[] = {
    {SDLK_DELETE, Shift::Either, "delete", nullptr, "delete the selection"},
    {SDLK_BACKSPACE, Shift::Either, "delete", nullptr},
    {SDLK_TAB, Shift::Either, "child", nullptr, "a child of the selected node"},
    {SDLK_RETURN, Shift::Either, nullptr, newOrSibling, "a sibling of the selected node", nullptr, "sibling"},
    {SDLK_KP_ENTER, Shift::Either, nullptr, newOrSibling},
    {SDLK_ESCAPE, Shift::Either, nullptr, escape},
    {SDLK_SPACE, Shift::Either, "collapse", nullptr, "collapse or expand a subtree"},
    {SDLK_SLASH, Shift::Without, nullptr, search, "find, then next and previous", "/ then n / N", "find"},
    {SDLK_SEMICOLON, Shift::With, nullptr, commandLine, "the command line and its words", ":"},
    {SDLK_F1, Shift::Either, "help", nullptr},
    {SDLK_F2, Shift::Without, "edit", nullptr, "edit the title / the body"},
    {SDLK_F2, Shift::With, "body", nullptr, "edit the title / the body"},
    {SDLK_F3, Shift::Either, "preview", nullptr, "read the node's first document in place"},
    {SDLK_F10, Shift::Either, nullptr, openMenus, "the menus: arrows, enter, escape"},
    {SDLK_F11, Shift::Either, "set zen!", nullptr, "zen mode, and the way back out"},
    {SDLK_RIGHT, Shift::Without, nullptr, right, "move between linked nodes", "arrows"},
    {SDLK_LEFT, Shift::Without, nullptr, left},
    {SDLK_DOWN, Shift::Without, nullptr, down},
    {SDLK_UP, Shift::Without, nullptr, up},
    {SDLK_RIGHT, Shift::With, nullptr, nudgeRight, "nudge the selection", "shift arrows"},
    {SDLK_LEFT, Shift::With, nullptr, nudgeLeft},
    {SDLK_DOWN, Shift::With, nullptr, nudgeDown},
    {SDLK_UP, Shift::With, nullptr, nudgeUp},
};

// What the pointer does, for the help screen and the menus.
const KeyHelp kPointer[] = {
    {"double-click", "a new node where you clicked", "node"},
    {"drag the red dot", "draw a link to another node", nullptr},
    {"drop a file on a node", "embed it in the map", nullptr},
    {"middle-drag or alt-drag", "pan the canvas", nullptr},
    {"wheel / ctrl wheel", "pan / zoom", nullptr},
};

const KeyRow* find(const KeyRow* rows, std::size_t count, SDL_Keycode key, bool shift) {
  for (std::size_t i = 0; i < count; ++i)
    if (fits(rows[i], key, shift)) return &rows[i];
  return nullptr;
}

// Whether the key types the character on the layout in use: a colon is
// Shift+";" on US, a key of its own on AZERTY, Shift+"." on QWERTZ; a slash
// is Shift+"7" on QWERTZ and Shift+":" on AZERTY.
bool typesChar(SDL_Scancode scancode, SDL_Keymod mods, SDL_Keycode wanted) {
  return SDL_GetKeyFromScancode(scancode, mods & (SDL_KMOD_SHIFT | SDL_KMOD_MODE), false) == wanted;
}

void plainKey(App& app, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  app.swallowText = true;
  if (key == SDLK_N && !app.matches.empty()) return shift ? previousMatch(app) : nextMatch(app);
  if (const KeyRow* row = find(kPlainKeys, std::size(kPlainKeys), key, shift)) return run(app, *row);
  if (typesChar(scancode, mods, SDLK_COLON)) return commandLine(app);
  if (typesChar(scancode, mods, SDLK_SLASH)) return search(app);
  app.swallowText = false;
}

void ctrlKey(App& app, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  app.swallowText = true;
  if (const KeyRow* row = find(kCtrlKeys, std::size(kCtrlKeys), key, shift)) return run(app, *row);
  // With Ctrl, a key no row above takes acts as it does alone when it is
  // Delete, F1, F2, an arrow, or a key whose code is at most ';': Backspace,
  // Tab, Return, Escape, space, the digits and the punctuation before them.
  const bool likePlain = key == SDLK_DELETE || key <= SDLK_SEMICOLON || key == SDLK_F1 || key == SDLK_F2 ||
                         key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN;
  if (likePlain) return plainKey(app, key, scancode, mods);
  app.swallowText = false;
}

}  // namespace

namespace {

const char* const kKeyNames[][2] = {
    {"Return", "enter"}, {"Keypad Enter", "keypad enter"}, {"Delete", "del"}, {"Backspace", "backspace"},
    {"Tab", "tab"}, {"Escape", "esc"}, {"Space", "space"}, {"Left", "left"}, {"Right", "right"},
    {"Up", "up"}, {"Down", "down"}, {"Home", "home"}, {"End", "end"}, {"Keypad +", "keypad +"},
    {"Keypad -", "keypad -"}, {"Keypad 0", "keypad 0"},
};

KeyBinding binding(SDL_Keycode key, bool ctrl, Shift shift, const char* word, const char* help,
                   const char* shown, const char* like, const char* where) {
  return {key, ctrl, shift != Shift::Without, shift != Shift::With, word, help, shown, like, where};
}

}  // namespace

std::string keyName(const KeyBinding& k) {
  std::string name = SDL_GetKeyName(k.key);
  for (const auto& n : kKeyNames)
    if (name == n[0]) name = n[1];
  std::string out = k.ctrl ? "ctrl " : "";
  if (k.withShift && !k.withoutShift) out += "shift ";
  return out + name;
}

std::vector<KeyBinding> keyBindings() {
  std::vector<KeyBinding> out;
  for (const KeyRow& r : kCtrlKeys) out.push_back(binding(r.key, true, r.shift, r.word, r.help, r.shown, r.like, "canvas"));
  for (const KeyRow& r : kPlainKeys) out.push_back(binding(r.key, false, r.shift, r.word, r.help, r.shown, r.like, "canvas"));
  for (const FieldRow& r : kEditorKeys) out.push_back(binding(r.key, r.ctrl, r.shift, nullptr, r.help, r.shown, nullptr, "editor"));
  for (const FieldRow& r : kLineKeys) out.push_back(binding(r.key, r.ctrl, r.shift, nullptr, r.help, r.shown, nullptr, "line"));
  for (const FieldRow& r : kFieldKeys) out.push_back(binding(r.key, r.ctrl, r.shift, nullptr, r.help, r.shown, nullptr, "field"));
  return out;
}

// Rows that share a text share a line: their keys joined by " / ", or the
// first row's own naming of them.
std::vector<KeyHelpLine> keyHelp() {
  std::vector<std::pair<std::string, const char*>> lines;  // keys, help
  std::vector<bool> named;
  for (const KeyHelp& p : kPointer) {
    lines.emplace_back(p.keys, p.what);
    named.push_back(true);
  }
  for (const KeyBinding& k : keyBindings()) {
    if (!k.help) continue;
    auto same = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return std::string_view(l.second) == k.help; });
    if (same == lines.end()) {
      lines.emplace_back(k.shown ? k.shown : keyName(k), k.help);
      named.push_back(k.shown != nullptr);
    } else if (!named[static_cast<std::size_t>(same - lines.begin())]) {
      const std::string name = keyName(k);
      if (("/ " + same->first + " /").find("/ " + name + " /") == std::string::npos) same->first += " / " + name;
    }
  }
  std::vector<KeyHelpLine> out;
  for (const auto& [keys, what] : lines) out.push_back({keys, what});
  return out;
}

const char* keysFor(std::string_view command) {
  static std::deque<std::string> texts;  // deque: what it hands out never moves
  for (const KeyHelp& p : kPointer)
    if (p.word && command == p.word) return p.keys;
  for (const KeyBinding& k : keyBindings()) {
    if (std::strcmp(k.where, "canvas") != 0) continue;
    const char* word = k.word ? k.word : k.like;
    if (!word || command != word) continue;
    texts.push_back(keyName(k));
    return texts.back().c_str();
  }
  return "";
}

// [entry] --------------------------------------------------------------------

void App::onKey(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods, bool down) {
  if (!down) return;
  // A key's own text is only ever dropped for that key: the flag left by
  // an earlier key that sent no text must not eat this one's.
  swallowText = false;
  if (menuOpen != -1) return menuKey(key);
  if (key == SDLK_F10 && !cmdOpen) {
    swallowText = true;
    return openMenuByKey();
  }
  if (cmdOpen) return commandLineKey(*this, key, mods);
  if (editing) return editorKey(*this, key, mods);
  if (preview.open) return previewKey(key, mods);
  if (papers.open) return grepKey(key, mods);
  if (showHelp && (key == SDLK_ESCAPE || key == SDLK_F1)) {
    showHelp = false;
    return;
  }
  if (mods & kCtrl) return ctrlKey(*this, key, scancode, mods);
  plainKey(*this, key, scancode, mods);
}

void App::onText(const char* typed) {
  if (swallowText) {
    swallowText = false;
    return;
  }
  if (menuOpen != -1) return;  // an open menu takes every key
  if (cmdOpen) return cmd.type(typed);
  if (editing) return edit.type(typed);
  if (papers.open || preview.open) return;
  const unsigned char first = static_cast<unsigned char>(typed[0]);
  if (!focus || first < 32 || first > 127) return;
  beginEdit(focus, false);
  if (!editing) return;
  edit.reset(typed);
}

void App::runSearch(const std::string& typed) {
  findText = typed;
  matches.clear();
  matchIndex = 0;
  if (typed.empty()) return;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string needle = lower(typed);
  for (const Node& n : map.nodes) {
    std::string hay = n.title + " " + n.body + " " + n.link;
    for (const std::string& d : n.docs) hay += d;
    if (lower(std::move(hay)).find(needle) != std::string::npos) matches.push_back(n.id);
  }
  if (matches.empty()) return setFlash("no match for " + typed);
  setFlash(std::to_string(matches.size()) + " matching, n and N to walk");
  jumpToMatch(0);
}

void App::selectAll() {
  std::vector<NodeId> visible;
  const std::vector<bool> hidden = map.hiddenMask();
  for (std::size_t i = 0; i < map.nodes.size(); ++i)
    if (!hidden[i]) visible.push_back(map.nodes[i].id);
  selection = visible;
  if (!visible.empty()) focus = visible.back();
  setFlash(std::to_string(visible.size()) + " selected");
}

}  // namespace velku
