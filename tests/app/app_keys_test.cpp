// The key map, typing, and the pointer, driven by synthetic SDL events
// through App::handle as the main loop hands them over.
#include <SDL3/SDL.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

#include "app/commands.h"
#include "app/keys.h"
#include "input_fixture.h"
#include "support.h"

namespace velku {
namespace {

using test::Input;

// Every key that names a ":" word names one the command line knows.
TEST(KeyTables, EveryBoundWordIsACommand) {
  // Walks the whole binding table; a binding whose word is null runs no ":" word and is skipped.
  for (const KeyBinding& k : keyBindings()) {
    if (!k.word) continue;
    std::string word = k.word;
    // Only the head word is checked, up to the first space, so a bound word with arguments is
    // looked up by its command; with no space find gives npos and substr keeps the whole word.
    word = word.substr(0, word.find(' '));
    bool known = false;
    // The flag accumulates over every command word rather than stopping at the first match; the
    // failure message names the key by SDL's own key name.
    for (const CommandWord& c : commandWords()) known |= word == c.word;
    EXPECT_TRUE(known) << SDL_GetKeyName(k.key) << " runs " << k.word;
  }
}

// One row of the key map: a key and its modifiers pressed on the Input fixture's two linked nodes,
// and a predicate over the app and the ids a and b that must hold afterwards.
struct KeyCase {
  const char* name;
  SDL_Keycode key;
  SDL_Keymod mods;
  std::function<bool(App&, NodeId a, NodeId b)> holds;
};

// gtest looks up PrintTo to show a parameter in failure output; printing only the name keeps the
// std::function out of the message.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyMap : public Input, public ::testing::WithParamInterface<KeyCase> {};

// Presses one chord and checks its row's predicate; the flash text is printed with a failure
// because most refusals and confirmations land there.
TEST_P(KeyMap, KeyDoesWhatTheMapSays) {
  key(GetParam().key, GetParam().mods);
  EXPECT_TRUE(GetParam().holds(*app, a, b)) << "flash: " << app->flash;
  // Resets the three switches a row can leave changed (quit, zen, help) before TearDown runs the
  // shutdown.
  app->running = true;
  app->cfg.zen = false;
  app->showHelp = false;
}

// Rows rely on the fixture's start: a selected and focused, b linked beside it on the right.
// CtrlASelectsAll therefore expects a count of 2 with focus on b, while Shift+Right moves a by a
// nudge and plain or Ctrl+Right only moves the focus.
const KeyCase kKeyCases[] = {
    {"F1ShowsHelp", SDLK_F1, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return p.showHelp; }},
    {"ColonOpensTheCommandLine", SDLK_SEMICOLON, SDL_KMOD_LSHIFT,
     [](App& p, NodeId, NodeId) { return p.cmdOpen && p.cmdPrefix == ':' && p.swallowText; }},
    {"CtrlShiftSemicolonToo", SDLK_SEMICOLON, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT,
     [](App& p, NodeId, NodeId) { return p.cmdOpen && p.cmdPrefix == ':'; }},
    {"SlashOpensSearch", SDLK_SLASH, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return p.cmdOpen && p.cmdPrefix == '/'; }},
    {"CtrlASelectsAll", SDLK_A, SDL_KMOD_LCTRL,
     [](App& p, NodeId, NodeId b) { return p.selection.size() == 2 && p.focus == b && p.flash == "2 selected"; }},
    {"TabAddsAChild", SDLK_TAB, SDL_KMOD_NONE,
     [](App& p, NodeId a, NodeId) { return p.map.nodes.size() == 3 && p.editing && p.map.connected(a, p.editId); }},
    {"ReturnAddsASibling", SDLK_RETURN, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return p.map.nodes.size() == 3 && p.editing; }},
    {"DeleteDeletes", SDLK_DELETE, SDL_KMOD_NONE, [](App& p, NodeId a, NodeId) { return !p.map.find(a); }},
    {"BackspaceDeletes", SDLK_BACKSPACE, SDL_KMOD_NONE, [](App& p, NodeId a, NodeId) { return !p.map.find(a); }},
    {"SpaceCollapses", SDLK_SPACE, SDL_KMOD_NONE, [](App& p, NodeId a, NodeId) { return p.map.find(a)->collapsed; }},
    {"CtrlKCyclesTheAccent", SDLK_K, SDL_KMOD_LCTRL, [](App& p, NodeId a, NodeId) { return p.map.find(a)->accent != Accent::None; }},
    {"RightWalksToTheNeighbour", SDLK_RIGHT, SDL_KMOD_NONE, [](App& p, NodeId, NodeId b) { return p.focus == b; }},
    {"ShiftRightNudges", SDLK_RIGHT, SDL_KMOD_LSHIFT, [](App& p, NodeId a, NodeId) { return p.map.find(a)->x > 0; }},
    {"CtrlRightWalksToo", SDLK_RIGHT, SDL_KMOD_LCTRL, [](App& p, NodeId, NodeId b) { return p.focus == b; }},
    {"F2EditsTheTitle", SDLK_F2, SDL_KMOD_NONE, [](App& p, NodeId a, NodeId) { return p.editing && !p.editBody && p.editId == a; }},
    {"ShiftF2EditsTheBody", SDLK_F2, SDL_KMOD_LSHIFT, [](App& p, NodeId, NodeId) { return p.editing && p.editBody; }},
    {"F11TogglesZen", SDLK_F11, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return p.cfg.zen; }},
    {"CtrlQQuits", SDLK_Q, SDL_KMOD_LCTRL, [](App& p, NodeId, NodeId) { return !p.running; }},
    {"CtrlZWithNothingToUndo", SDLK_Z, SDL_KMOD_LCTRL, [](App& p, NodeId, NodeId) { return p.flash == "nothing to undo"; }},
    {"CtrlShiftZRedoes", SDLK_Z, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT, [](App& p, NodeId, NodeId) { return p.flash == "nothing to redo"; }},
    {"CtrlYRedoes", SDLK_Y, SDL_KMOD_LCTRL, [](App& p, NodeId, NodeId) { return p.flash == "nothing to redo"; }},
    {"CtrlUPromptsForTheLink", SDLK_U, SDL_KMOD_LCTRL, [](App& p, NodeId, NodeId) { return p.cmdOpen && p.cmdText == "link "; }},
    {"EscapeEmptiesTheSelection", SDLK_ESCAPE, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return p.selection.empty() && !p.focus; }},
    {"AnUnboundKeyLetsItsTextThrough", SDLK_X, SDL_KMOD_NONE, [](App& p, NodeId, NodeId) { return !p.swallowText; }},
    {"AnUnboundCtrlKeyDoesNothing", SDLK_G, SDL_KMOD_LCTRL,
     [](App& p, NodeId, NodeId) { return !p.swallowText && p.selection.size() == 1 && !p.editing; }},
};

// The fourth argument names each generated test after its row, so a failure reads as
// Keys/KeyMap.KeyDoesWhatTheMapSays/DeleteDeletes.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMap, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The colon's own text is not typed into the line it opens.
TEST_F(Input, TypedCommandLineRuns) {
  // press sends the key and then its text; the key opens the line, and the ":" text that follows
  // is swallowed, so cmdText starts empty.
  press(SDLK_SEMICOLON, ":", SDL_KMOD_LSHIFT);
  type("titl");
  press(SDLK_E, "e");
  type(" Reading");
  // The cursor steps back before the final "g", Backspace removes the "n" before it, and End
  // returns to the end: "title Reading" becomes "title Readig".
  key(SDLK_LEFT);
  key(SDLK_BACKSPACE);
  key(SDLK_END);
  EXPECT_EQ(app->cmdText, "title Readig");
  key(SDLK_RETURN);
  EXPECT_FALSE(app->cmdOpen);
  EXPECT_EQ(app->map.title, "Readig");
  // A second line closed with Escape runs nothing, so the "delete" typed into it leaves a in the
  // map.
  press(SDLK_SEMICOLON, ":", SDL_KMOD_LSHIFT);
  type("delete");
  key(SDLK_ESCAPE);
  EXPECT_FALSE(app->cmdOpen);
  EXPECT_TRUE(app->map.find(a));
}

// No editor is open; with a node focused, typed text starts an edit whose buffer replaces the
// title instead of extending it.
TEST_F(Input, TypingOnAFocusedNodeReplacesItsTitle) {
  press(SDLK_X, "x");
  ASSERT_TRUE(app->editing);
  EXPECT_EQ(app->editBuf, "x");
  type("y");
  key(SDLK_RETURN);  // keeps the title and opens a sibling
  EXPECT_EQ(at(a).title, "xy");
  key(SDLK_ESCAPE);  // the empty sibling goes again
  EXPECT_EQ(app->map.nodes.size(), 2u);
  app->select(b);
  // SDLK_UNKNOWN delivers only the UTF-8 text with no key of its own.
  press(SDLK_UNKNOWN, "\xC3\xA9");  // an accented letter starts nothing
  EXPECT_FALSE(app->editing);
  key(SDLK_RIGHT);  // sends no text: the flag it leaves is cleared by the next key
  press(SDLK_Z, "z");
  EXPECT_TRUE(app->editing);
  EXPECT_EQ(app->editBuf, "z");
}

// Home puts the cursor before "alpha", so "A " and the Shift+Return break go in front of the old
// title.
TEST_F(Input, EditorKeys) {
  key(SDLK_F2);
  key(SDLK_HOME);
  type("A ");
  key(SDLK_RETURN, SDL_KMOD_LSHIFT);  // a line break in a title
  EXPECT_EQ(app->editBuf, "A \nalpha");
  key(SDLK_F2);  // to the body, keeping the title
  EXPECT_EQ(at(a).title, "A \nalpha");
  ASSERT_TRUE(app->editBody);
  type("one");
  key(SDLK_RETURN);  // a line break in a body
  type("two");
  key(SDLK_RETURN, SDL_KMOD_LSHIFT);  // keeps the body
  EXPECT_FALSE(app->editing);
  EXPECT_EQ(at(a).body, "one\ntwo");
  // An edit cancelled with Escape leaves the title as it was last committed.
  key(SDLK_F2);
  type("!");
  key(SDLK_ESCAPE);
  EXPECT_EQ(at(a).title, "A \nalpha");
  key(SDLK_F2);
  key(SDLK_TAB);  // commits and adds a child
  EXPECT_EQ(app->map.nodes.size(), 3u);
  EXPECT_TRUE(app->map.connected(a, app->editId));
}

// The query is upper case and b matches only in its body, so two matches show that search ignores
// case and reads bodies; focus starts on the first match, a.
TEST_F(Input, SearchWalksItsMatches) {
  app->map.find(b)->body = "Alpha again";
  press(SDLK_SLASH, "/");
  type("ALPHA");
  key(SDLK_RETURN);
  EXPECT_EQ(app->flash, "2 matching, n and N to walk");
  EXPECT_EQ(app->focus, a);
  // n and N arrive as keys with text; while matches exist they walk them instead of starting an
  // edit.
  press(SDLK_N, "n");
  EXPECT_EQ(app->focus, b);
  press(SDLK_N, "N", SDL_KMOD_LSHIFT);
  EXPECT_EQ(app->focus, a);
  EXPECT_FALSE(app->editing);
  key(SDLK_ESCAPE);  // ends the search, keeps the selection
  EXPECT_TRUE(app->matches.empty());
  EXPECT_EQ(app->selection.size(), 1u);
  app->runSearch("nowhere");
  EXPECT_EQ(app->flash, "no match for nowhere");
}

// Each selected node gives its title and then its body on lines of their own; an empty title is
// written as "(untitled)" and an empty body adds no line.
TEST_F(Input, CopyPutsTitlesAndBodiesOnTheClipboard) {
  app->map.find(a)->body = "first body";
  app->map.find(b)->title.clear();
  key(SDLK_A, SDL_KMOD_LCTRL);
  key(SDLK_C, SDL_KMOD_LCTRL);
  EXPECT_EQ(app->flash, "copied 2 nodes");
  // SDL_GetClipboardText hands back memory the caller frees with SDL_free.
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "alpha\nfirst body\n(untitled)\n");
  SDL_free(clip);
  app->selection.clear();
  key(SDLK_C, SDL_KMOD_LCTRL);
  EXPECT_EQ(app->flash, "nothing selected");
}

// A one-pixel drag stays within the click tolerance, so nothing is recorded and the map stays
// clean.
TEST_F(Input, ADragMovesTheSelectionAsOneStep) {
  const SDL_FPoint inside{at(a).x + 20, at(a).y + 10};
  drag(inside, {inside.x + 1, inside.y + 1});  // within the click tolerance
  EXPECT_TRUE(app->undoStack.empty());
  EXPECT_FALSE(app->map.dirty);
  const float x0 = at(a).x, y0 = at(a).y;
  // The press lands 20,10 inside a and the pointer moves 100,50; at the fixture's zoom of 1, a's x
  // moves by exactly 100.
  drag({x0 + 20, y0 + 10}, {x0 + 120, y0 + 60});
  EXPECT_FLOAT_EQ(at(a).x, x0 + 100);
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_EQ(app->undoStack.back().label, "move");
  app->doUndo();
  EXPECT_FLOAT_EQ(at(a).x, x0);  // the step began before the nodes moved
  EXPECT_FLOAT_EQ(at(a).y, y0);
}

// The band from -50,-50 to 700,300 covers both nodes.
TEST_F(Input, BandSelectsWhatItCovers) {
  drag({-50, -50}, {700, 300});
  EXPECT_EQ(app->selection.size(), 2u);
  EXPECT_EQ(app->flash, "2 selected");
  drag({-50, 150}, {-40, 160});  // nothing inside: the click on empty canvas deselects
  EXPECT_TRUE(app->selection.empty());
}

// The handle is the midpoint of a's right edge; releasing over b links a to b. The second drag is
// refused and records no step, so one step stays on the stack.
TEST_F(Input, LinksAreDrawnFromTheHandle) {
  app->map.disconnect(a, b);
  const SDL_FPoint handle{at(a).x + at(a).w, at(a).y + at(a).h / 2};
  drag(handle, {at(b).x + 20, at(b).y + 10});
  EXPECT_TRUE(app->map.connected(a, b));
  EXPECT_EQ(app->flash, "linked");
  drag(handle, {at(b).x + 20, at(b).y + 10});
  EXPECT_EQ(app->flash, "already linked");
  EXPECT_EQ(app->undoStack.size(), 1u);
}

// Both events carry a click count of 2: a double click on empty canvas adds a node and opens its
// editor.
TEST_F(Input, DoubleClicksCreateAndEdit) {
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {100, 200}, 2);
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {100, 200}, 2);
  ASSERT_EQ(app->map.nodes.size(), 3u);
  EXPECT_TRUE(app->editing);
  type("fresh");
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {-60, -20});  // a click elsewhere keeps the title
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {-60, -20});
  EXPECT_EQ(app->map.nodes.back().title, "fresh");
  // A double press on an existing node edits that node rather than adding one.
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {at(b).x + 10, at(b).y + 10}, 2);
  EXPECT_TRUE(app->editing && app->editId == b);
}

// The world point is turned into screen pixels and divided by pixelRatio, since drop events carry
// coordinates before that scale is applied.
TEST_F(Input, DroppedFilesBecomeDocuments) {
  const std::string paper = dir + "/paper.pdf";
  test::writeFile(paper, "%PDF-1.4 paper");
  auto dropAt = [&](const std::string& file, SDL_FPoint world) {
    const SDL_FPoint s = app->toScreen(world.x, world.y);
    SDL_Event e{};
    e.type = SDL_EVENT_DROP_FILE;
    e.drop.x = s.x / app->pixelRatio;
    e.drop.y = s.y / app->pixelRatio;
    e.drop.data = file.c_str();
    app->handle(e);
  };
  // Dropped on b the file joins b's docs; dropped on empty canvas it makes a node titled by the
  // file's stem, and this second copy is stored as "paper (2).pdf".
  dropAt(paper, {at(b).x + 10, at(b).y + 10});
  EXPECT_EQ(app->flash, "embedded paper.pdf");
  EXPECT_EQ(at(b).docs.size(), 1u);
  dropAt(paper, {100, 200});
  EXPECT_EQ(app->flash, "embedded paper.pdf on a new node");
  EXPECT_EQ(app->map.nodes.back().docs, std::vector<std::string>{"paper (2).pdf"});
  EXPECT_EQ(app->map.nodes.back().title, "paper");
  // A file that cannot be read adds nothing, so the node count stays at 3.
  dropAt(dir + "/missing.txt", {100, 300});
  EXPECT_EQ(app->flash, "cannot read missing.txt");
  EXPECT_EQ(app->map.nodes.size(), 3u);
  // The upper-case extension is not taken as a map, so the file is embedded in a like any other.
  test::writeFile(dir + "/OLD.VKMAP", "not opened: the test is case-sensitive");
  dropAt(dir + "/OLD.VKMAP", {at(a).x + 10, at(a).y + 10});
  EXPECT_EQ(app->flash, "embedded OLD.VKMAP");
}

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// A chord as the README writes it: "Ctrl+Shift+Z", "F10", "Backspace".
struct Chord {
  // Defaults mean no modifier and an unknown key.
  bool ctrl = false, shift = false;
  SDL_Keycode key = SDLK_UNKNOWN;
};

// A chord is bound when some binding has its key and Ctrl state and accepts its Shift state;
// withShift and withoutShift let one binding serve either or both.
bool bound(const Chord& c) {
  for (const KeyBinding& k : keyBindings())
    if (k.key == c.key && k.ctrl == c.ctrl && (c.shift ? k.withShift : k.withoutShift)) return true;
  return false;
}

// Every chord in the README's key tables names a binding the tables hold.
// A lone letter is prose unless a modifier goes with it.
TEST(KeyTables, EveryReadmeRowNamesABindingThatExists) {
  // VELKU_SOURCE_DIR expands to a string literal that joins the path by literal concatenation.
  const std::string readme = test::readFile(VELKU_SOURCE_DIR "/README.md");
  // Group 1 holds any run of Ctrl+ and Shift+ prefixes, group 2 the key name. A chord must follow
  // the start, a space, comma, parenthesis or semicolon and be followed by one of those or the
  // end, so "F10" is never read as "F1" and a capital inside a word never matches.
  const std::regex chord(R"((?:^|[\s,(;])((?:(?:Ctrl|Shift)\+)*)(F1[0-2]|F[1-9]|Return|Escape|Delete|Backspace|Space|Tab|Home|End|Left|Right|Up|Down|[A-Z0-9])(?=[\s,);]|$))");
  std::size_t rows = 0, chords = 0;
  std::istringstream lines(readme);
  bool inKeys = false;
  for (std::string line; std::getline(lines, line);) {
    // Rows count only under "## The editor"; any other level-two heading ends the section.
    if (line.starts_with("## ")) inKeys = line == "## The editor";
    // Only table rows are read, and the header row beginning "| Do " is skipped.
    if (!inKeys || !line.starts_with("| ") || line.starts_with("| Do ")) continue;
    ++rows;
    // The keys column is everything after the first " | "; for "| Undo | Ctrl+Z, Ctrl+Y |" that
    // gives "Ctrl+Z, Ctrl+Y |".
    const std::string how = line.substr(line.find(" | ") + 3);
    for (std::sregex_iterator it(how.begin(), how.end(), chord), end; it != end; ++it) {
      const std::string mods = (*it)[1], name = (*it)[2];
      // A bare letter such as "A" is skipped as prose, but a bare F-key or named key such as "Tab"
      // still counts.
      if (mods.empty() && name.size() == 1) continue;
      Chord c{mods.find("Ctrl+") != std::string::npos, mods.find("Shift+") != std::string::npos,
              SDL_GetKeyFromName(name.c_str())};
      // SDL_GetKeyFromName answers SDLK_UNKNOWN for a name it does not know; the assertion stops
      // the test there.
      ASSERT_NE(c.key, SDLK_UNKNOWN) << name;
      ++chords;
      EXPECT_TRUE(bound(c)) << mods << name << " in: " << line;
    }
  }
  // Lower bounds keep the test from passing on an empty parse, such as one caused by a renamed
  // heading that finds no rows.
  EXPECT_GT(rows, 20u);
  EXPECT_GT(chords, 40u);
}

// The help screen and the menus name keys from the tables; the menus show
// the keys they always showed, and the new rows theirs.
TEST(KeyTables, MenusAndHelpTakeTheirKeysFromTheTables) {
  // keysFor gives the keys shown for a command word: letters upper case, named keys lower case,
  // and an empty string for a word with no key.
  EXPECT_STREQ(keysFor("saveas"), "ctrl shift S");
  EXPECT_STREQ(keysFor("sibling"), "enter");
  EXPECT_STREQ(keysFor("delete"), "del");
  EXPECT_STREQ(keysFor("zoomin"), "ctrl +");
  EXPECT_STREQ(keysFor("find"), "/");
  EXPECT_STREQ(keysFor("node"), "double-click");
  EXPECT_STREQ(keysFor("openlink"), "ctrl enter");
  EXPECT_STREQ(keysFor("undo"), "ctrl Z");
  EXPECT_STREQ(keysFor("dash"), "");
  std::vector<std::string> keys;
  for (const KeyHelpLine& l : keyHelp()) keys.push_back(l.keys);
  // Each string must equal the keys column of some help line exactly.
  for (const char* k : {"F2 / shift F2", "ctrl L / ctrl shift L", "arrows", "F10", "ctrl C / ctrl V / ctrl X",
                        "ctrl Y / ctrl Z / ctrl shift Z", "ctrl left / ctrl right", "shift and a move, ctrl shift A",
                        "tab"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
}

}  // namespace
}  // namespace velku
