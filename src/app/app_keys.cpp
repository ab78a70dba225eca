// The key map and what typing does: the command line's and the editor's
// keys, the canvas keys with and without Ctrl (ordered tables whose rows
// name ":" words wherever one exists), text input, search and copy.
//
//   [fields]   the command line's and the editor's line keys
//   [canvas]   actions without a word, the Ctrl table, the plain table
//   [entry]    onKey, onText, runSearch, copySelection, selectAll
#include <cctype>

#include "app/app.h"
#include "app/keys.h"
#include "app/line_edit.h"

namespace velku {

namespace {

constexpr SDL_Keymod kShift = SDL_KMOD_SHIFT, kCtrl = SDL_KMOD_CTRL;

bool isReturn(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

// [fields] -------------------------------------------------------------------

void pasteInto(std::string& s, std::size_t& cursor) {
  char* clip = SDL_GetClipboardText();
  if (clip) insertAtCursor(s, cursor, clip);
  SDL_free(clip);
}

// Backspace, Delete, the arrows, Home and End and Ctrl+V on one line of
// text; false for any other key.
bool lineKey(std::string& s, std::size_t& cursor, SDL_Keycode key, SDL_Keymod mods) {
  switch (key) {
    case SDLK_BACKSPACE: (void)eraseBefore(s, cursor); return true;
    case SDLK_DELETE: (void)eraseAt(s, cursor); return true;
    case SDLK_LEFT: cursor = prevChar(s, cursor); return true;
    case SDLK_RIGHT: cursor = nextChar(s, cursor); return true;
    case SDLK_HOME: cursor = 0; return true;
    case SDLK_END: cursor = s.size(); return true;
    case SDLK_V:
      if (!(mods & kCtrl)) return false;
      pasteInto(s, cursor);
      return true;
    default: return false;
  }
}

void closeCommandLine(App& app) {
  app.cmdOpen = false;
  app.cmdText.clear();
  app.cmdHint.clear();
  app.cmdCursor = 0;
}

void commandLineKey(App& app, SDL_Keycode key, SDL_Keymod mods) {
  if (isReturn(key)) {
    const std::string text = app.cmdText;
    const char prefix = app.cmdPrefix;
    closeCommandLine(app);
    if (prefix == '/') app.runSearch(text);
    else app.exCommand(text);
  } else if (key == SDLK_ESCAPE) {
    closeCommandLine(app);
  } else {
    (void)lineKey(app.cmdText, app.cmdCursor, key, mods);
  }
}

void editorKey(App& app, SDL_Keycode key, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  const NodeId id = app.editId;
  if (isReturn(key) && app.editBody == shift) {  // keeps a title, or a body with Shift
    app.commitEdit();
    if (app.editBody || !app.map.find(id)) return;
    app.select(id);
    app.addSibling();
  } else if (isReturn(key)) {
    insertAtCursor(app.editBuf, app.editCursor, "\n");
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
  } else if (key == SDLK_A && (mods & kCtrl)) {
    app.editCursor = 0;
  } else {
    (void)lineKey(app.editBuf, app.editCursor, key, mods);
  }
}

// [canvas] -------------------------------------------------------------------

enum class Shift : std::uint8_t { Without, With, Either };

// A row runs its ":" word when it has one, else its action.
struct KeyRow {
  SDL_Keycode key;
  Shift shift;
  const char* word;
  void (*action)(App&);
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

// Ctrl held. The table's order decides.
const KeyRow kCtrlKeys[] = {
    {SDLK_RETURN, Shift::Either, "openlink", nullptr},
    {SDLK_KP_ENTER, Shift::Either, "openlink", nullptr},
    {SDLK_PLUS, Shift::Either, "zoomin", nullptr},
    {SDLK_EQUALS, Shift::Either, "zoomin", nullptr},
    {SDLK_KP_PLUS, Shift::Either, "zoomin", nullptr},
    {SDLK_MINUS, Shift::Either, "zoomout", nullptr},
    {SDLK_KP_MINUS, Shift::Either, "zoomout", nullptr},
    {SDLK_0, Shift::Either, "fit", nullptr},
    {SDLK_KP_0, Shift::Either, "fit", nullptr},
    {SDLK_PERIOD, Shift::Either, "center", nullptr},
    {SDLK_SEMICOLON, Shift::With, nullptr, commandLine},
    {SDLK_A, Shift::Either, nullptr, selectAll},
    {SDLK_C, Shift::Either, nullptr, copy},
    {SDLK_D, Shift::Without, "attach", nullptr},
    {SDLK_D, Shift::With, "opendoc", nullptr},
    {SDLK_K, Shift::Either, "accent", nullptr},
    {SDLK_L, Shift::Without, "connect", nullptr},
    {SDLK_L, Shift::With, "disconnect", nullptr},
    {SDLK_N, Shift::Either, "new", nullptr},
    {SDLK_O, Shift::Either, "open", nullptr},
    {SDLK_P, Shift::Either, "pdf", nullptr},
    {SDLK_Q, Shift::Either, "quit", nullptr},
    {SDLK_S, Shift::Without, "save", nullptr},
    {SDLK_S, Shift::With, "saveas", nullptr},
    {SDLK_T, Shift::Either, "tidy", nullptr},
    {SDLK_U, Shift::Either, "link", nullptr},
    {SDLK_Y, Shift::Either, nullptr, redo},
    {SDLK_Z, Shift::Without, nullptr, undo},
    {SDLK_Z, Shift::With, nullptr, redo},
};

// No Ctrl. Keys that type a character are bound only where the table says.
const KeyRow kPlainKeys[] = {
    {SDLK_DELETE, Shift::Either, "delete", nullptr},
    {SDLK_BACKSPACE, Shift::Either, "delete", nullptr},
    {SDLK_TAB, Shift::Either, "child", nullptr},
    {SDLK_RETURN, Shift::Either, nullptr, newOrSibling},
    {SDLK_KP_ENTER, Shift::Either, nullptr, newOrSibling},
    {SDLK_ESCAPE, Shift::Either, nullptr, escape},
    {SDLK_SPACE, Shift::Either, "collapse", nullptr},
    {SDLK_SLASH, Shift::Without, nullptr, search},
    {SDLK_SEMICOLON, Shift::With, nullptr, commandLine},
    {SDLK_F1, Shift::Either, "help", nullptr},
    {SDLK_F2, Shift::Without, "edit", nullptr},
    {SDLK_F2, Shift::With, "body", nullptr},
    {SDLK_F3, Shift::Either, "preview", nullptr},
    {SDLK_F11, Shift::Either, "set zen!", nullptr},
    {SDLK_RIGHT, Shift::Without, nullptr, right},
    {SDLK_LEFT, Shift::Without, nullptr, left},
    {SDLK_DOWN, Shift::Without, nullptr, down},
    {SDLK_UP, Shift::Without, nullptr, up},
    {SDLK_RIGHT, Shift::With, nullptr, nudgeRight},
    {SDLK_LEFT, Shift::With, nullptr, nudgeLeft},
    {SDLK_DOWN, Shift::With, nullptr, nudgeDown},
    {SDLK_UP, Shift::With, nullptr, nudgeUp},
};

const KeyRow* find(const KeyRow* rows, std::size_t count, SDL_Keycode key, bool shift) {
  for (std::size_t i = 0; i < count; ++i)
    if (fits(rows[i], key, shift)) return &rows[i];
  return nullptr;
}

// Whether the key types a colon on the layout in use (Shift+";" on US,
// a key of its own on AZERTY, Shift+"." on QWERTZ).
bool typesColon(SDL_Scancode scancode, SDL_Keymod mods) {
  return SDL_GetKeyFromScancode(scancode, mods & (SDL_KMOD_SHIFT | SDL_KMOD_MODE), false) == SDLK_COLON;
}

void plainKey(App& app, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  app.swallowText = true;
  if (key == SDLK_N && !app.matches.empty()) return shift ? previousMatch(app) : nextMatch(app);
  if (const KeyRow* row = find(kPlainKeys, std::size(kPlainKeys), key, shift)) return run(app, *row);
  if (typesColon(scancode, mods)) return commandLine(app);
  app.swallowText = false;
}

void ctrlKey(App& app, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods) {
  const bool shift = mods & kShift;
  app.swallowText = true;
  if (const KeyRow* row = find(kCtrlKeys, std::size(kCtrlKeys), key, shift)) return run(app, *row);
  const bool likePlain = key == SDLK_DELETE || key <= SDLK_SEMICOLON || key == SDLK_F1 || key == SDLK_F2 ||
                         key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN;
  if (likePlain) return plainKey(app, key, scancode, mods);
  app.swallowText = false;
}

}  // namespace

std::vector<KeyBinding> keyBindings() {
  std::vector<KeyBinding> out;
  for (const KeyRow& r : kCtrlKeys) out.push_back({r.key, true, r.shift != Shift::Without, r.shift != Shift::With, r.word});
  for (const KeyRow& r : kPlainKeys) out.push_back({r.key, false, r.shift != Shift::Without, r.shift != Shift::With, r.word});
  return out;
}

// [entry] --------------------------------------------------------------------

void App::onKey(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods, bool down) {
  if (!down) return;
  // A key's own text is only ever dropped for that key: the flag left by
  // an earlier key that sent no text must not eat this one's.
  swallowText = false;
  if (key == SDLK_ESCAPE && menuOpen != -1) {
    menuOpen = menuHover = -1;
    return;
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
  if (cmdOpen) return insertAtCursor(cmdText, cmdCursor, typed);
  if (editing) return insertAtCursor(editBuf, editCursor, typed);
  if (papers.open || preview.open) return;
  const unsigned char first = static_cast<unsigned char>(typed[0]);
  if (!focus || first < 32 || first > 127) return;
  beginEdit(focus, false);
  if (!editing) return;
  editBuf = typed;
  editCursor = editBuf.size();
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

void App::copySelection() {
  if (selection.empty()) return setFlash("nothing selected");
  std::string out;
  for (NodeId id : selection) {
    const Node* n = map.find(id);
    if (!n) continue;
    out += (n->title.empty() ? std::string("(untitled)") : n->title) + "\n";
    if (!n->body.empty()) out += n->body + "\n";
  }
  SDL_SetClipboardText(out.c_str());
  setFlash("copied " + std::to_string(selection.size()) + (selection.size() == 1 ? " node" : " nodes"));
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
