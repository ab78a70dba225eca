// The editor as a text field: tables of key sequences through App::handle,
// with the field's text, caret and selection after them.
#include <SDL3/SDL.h>

#include <sstream>

#include "frame_pixels.h"
#include "input_fixture.h"

namespace velku {
namespace {

using test::Input;

// "ctrl+shift+Left" is a key with its modifiers; "type:abc" is typed text.
class Field : public Input {
 protected:
  void steps(const std::vector<std::string>& list) {
    for (const std::string& s : list) {
      if (s.starts_with("type:")) {  // as a key sends it, after its own press
        press(SDLK_UNKNOWN, s.substr(5).c_str());
        continue;
      }
      SDL_Keymod mods = SDL_KMOD_NONE;
      std::string rest = s;
      for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
        const std::string mod = rest.substr(0, plus);
        if (mod == "ctrl") mods |= SDL_KMOD_LCTRL;
        else if (mod == "shift") mods |= SDL_KMOD_LSHIFT;
        rest = rest.substr(plus + 1);
      }
      const SDL_Keycode k = SDL_GetKeyFromName(rest.c_str());
      ASSERT_NE(k, SDLK_UNKNOWN) << rest;
      key(k, mods);
    }
  }
  // Opens the title editor on node a holding text, the caret at its end.
  void editTitle(const std::string& text) {
    app->map.find(a)->title = text;
    app->map.find(a)->w = 600;
    app->refreshHeights();
    key(SDLK_F2);
    ASSERT_TRUE(app->editing);
    app->render();
  }
  std::size_t anchor() { return app->edit.hasSelection() ? app->edit.anchor : app->editCursor; }
};

struct FieldCase {
  const char* name;
  const char* start;
  std::vector<std::string> keys;
  const char* text;
  std::size_t caret, anchor;  // anchor == caret: no selection
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldKeys : public Field, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldKeys, LeaveTextCaretAndSelection) {
  const FieldCase& c = GetParam();
  editTitle(c.start);
  steps(c.keys);
  ASSERT_TRUE(app->editing);
  EXPECT_EQ(app->editBuf, c.text);
  EXPECT_EQ(app->editCursor, c.caret);
  EXPECT_EQ(anchor(), c.anchor);
}

// Hebrew "shalom": four letters of two bytes each, written right to left.
#define SHALOM "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
// "e" with a combining acute accent: one cluster of three bytes; the
// Finnish flag: one cluster of eight.
#define E_ACUTE "e\xCC\x81"
#define FLAG "\xF0\x9F\x87\xAB\xF0\x9F\x87\xAE"

const FieldCase kFieldCases[] = {
    {"CtrlLeftToTheWordStart", "hello world", {"ctrl+Left"}, "hello world", 6, 6},
    {"CtrlLeftTwice", "hello world", {"ctrl+Left", "ctrl+Left"}, "hello world", 0, 0},
    {"CtrlRightPastTheBlanks", "hello  world", {"Home", "ctrl+Right"}, "hello  world", 7, 7},
    {"ShiftCtrlLeftSelectsAWord", "hello world", {"shift+ctrl+Left"}, "hello world", 6, 11},
    {"ShiftLeftByCluster", "ab" E_ACUTE, {"shift+Left"}, "ab" E_ACUTE, 2, 5},
    {"TypingReplacesTheSelection", "hello world", {"shift+ctrl+Left", "type:there"}, "hello there", 11, 11},
    {"BackspaceTakesTheSelection", "hello world", {"shift+ctrl+Left", "Backspace"}, "hello ", 6, 6},
    {"LeftCollapsesTheSelection", "hello world", {"shift+ctrl+Left", "Left"}, "hello world", 6, 6},
    {"RightCollapsesToTheOtherEnd", "hello world", {"shift+ctrl+Left", "Right"}, "hello world", 11, 11},
    {"CtrlBackspaceByWord", "hello world", {"ctrl+Backspace"}, "hello ", 6, 6},
    {"CtrlDeleteByWord", "hello world", {"Home", "ctrl+Delete"}, "world", 0, 0},
    {"ShiftHomeSelectsToTheStart", "hello", {"shift+Home"}, "hello", 0, 5},
    {"ShiftEndFromTheStart", "hello", {"Home", "shift+End"}, "hello", 5, 0},
    {"CtrlShiftASelectsAll", "hello world", {"Home", "ctrl+shift+A"}, "hello world", 11, 0},
    {"CtrlAStillGoesToTheStart", "hello world", {"ctrl+A"}, "hello world", 0, 0},
    {"LeftOverACluster", "x" E_ACUTE, {"Left"}, "x" E_ACUTE, 1, 1},
    {"BackspaceTakesAWholeCluster", "x" E_ACUTE, {"Backspace"}, "x", 1, 1},
    {"DeleteTakesAWholeFlag", FLAG "x", {"Home", "Delete"}, "x", 0, 0},
    {"RightOverAFlag", FLAG "x", {"Home", "Right"}, FLAG "x", 8, 8},
    {"LeftGoesOnInRightToLeftText", SHALOM, {"Home", "Left"}, SHALOM, 2, 2},
    {"RightGoesBackInRightToLeftText", SHALOM, {"Right"}, SHALOM, 6, 6},
    {"UndoTakesARunOfTyping", "ab", {"type:c", "type:d", "type:e", "ctrl+Z"}, "ab", 2, 2},
    {"RedoBringsItBack", "ab", {"type:c", "type:d", "ctrl+Z", "ctrl+shift+Z"}, "abcd", 4, 4},
    {"CtrlYRedoesToo", "ab", {"type:c", "ctrl+Z", "ctrl+Y"}, "abc", 3, 3},
    {"AMoveEndsTheRun", "ab", {"type:c", "Left", "type:d", "ctrl+Z"}, "abc", 2, 2},
    {"UndoBringsBackADeletedSelection", "hello world", {"shift+ctrl+Left", "Delete", "ctrl+Z"}, "hello world", 6, 11},
    {"CutAndPasteElsewhere", "hello world", {"shift+ctrl+Left", "ctrl+X", "Home", "ctrl+V"}, "worldhello ", 5, 5},
    {"CopyLeavesTheText", "hello world", {"shift+ctrl+Left", "ctrl+C", "End", "ctrl+V"}, "hello worldworld", 16, 16},
    {"UpKeepsTheColumn", "one\ntwo\nthree", {"Up"}, "one\ntwo\nthree", 7, 7},
    {"UpAndDownKeepTheGoal", "one\ntwo\nthree", {"Up", "Up", "Down", "Down"}, "one\ntwo\nthree", 13, 13},
    {"UpOnTheFirstLineGoesToTheStart", "one\ntwo", {"Up", "Up"}, "one\ntwo", 0, 0},
    {"DownOnTheLastLineGoesToTheEnd", "one\ntwo", {"Home", "Down", "Down"}, "one\ntwo", 7, 7},
    {"ShiftUpSelectsALine", "one\ntwo", {"shift+Up"}, "one\ntwo", 3, 7},
    {"ShiftReturnBreaksTheLine", "ab", {"Left", "shift+Return"}, "a\nb", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, FieldKeys, ::testing::ValuesIn(kFieldCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Wrapped text: Up and Down go between the lines the box shows.
TEST_F(Field, UpAndDownWalkWrappedLines) {
  app->map.find(a)->title = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
  app->map.find(a)->w = 120;
  app->refreshHeights();
  key(SDLK_F2);
  app->render();
  const size_t count = app->editLayout().lines.size();
  ASSERT_GE(count, 3u) << "the title should wrap";
  const std::vector<size_t> starts = app->editLayout().starts;
  key(SDLK_HOME);
  key(SDLK_DOWN);
  EXPECT_EQ(app->editCursor, starts[1]);
  key(SDLK_END);
  key(SDLK_UP);
  EXPECT_EQ(lineOf(starts, app->editCursor), count - 2);
}

TEST_F(Field, CtrlZWithNothingTypedLeavesTheMapHistoryAlone) {
  app->exCommand("edit changed");
  const size_t steps = app->undoStack.size();
  editTitle("changed");
  key(SDLK_Z, SDL_KMOD_LCTRL);
  EXPECT_TRUE(app->editing);
  EXPECT_EQ(app->undoStack.size(), steps);
  press(SDLK_UNKNOWN, "!");
  key(SDLK_RETURN, SDL_KMOD_LSHIFT);
  key(SDLK_ESCAPE);
  EXPECT_EQ(at(a).title, "changed");  // Escape dropped the field's text
}

// The whole edit is one step of the map's history, whatever the field's
// own undo did inside it.
TEST_F(Field, CtrlSCommitsAndSaves) {
  const std::string file = dir + "/saved.vkmap";
  app->path = file;
  editTitle("alpha");
  press(SDLK_UNKNOWN, " one");
  key(SDLK_S, SDL_KMOD_LCTRL);
  EXPECT_FALSE(app->editing);
  EXPECT_EQ(at(a).title, "alpha one");
  Map back;
  std::string err;
  ASSERT_TRUE(back.load(file, err)) << err;
  EXPECT_EQ(back.find(a)->title, "alpha one");
  app->doUndo();
  EXPECT_EQ(at(a).title, "alpha");
}

// The pointer inside the open editor: a double click takes a word, a drag
// selects, Shift+click extends; outside the box the press commits as before.
TEST_F(Field, PointerSelectsInTheBox) {
  editTitle("hello world");
  const FaceMetrics& m = app->text.metrics[static_cast<int>(FaceSlot::Title)];
  const float y = app->editY - m.ascent / 2;
  const float xWorld = app->editX + app->textWidth(FaceSlot::Title, "hello wo");
  auto px = [&](float x, float yy, SDL_EventType t, int clicks = 1) {
    SDL_Event e{};
    e.type = t;
    if (t == SDL_EVENT_MOUSE_MOTION) {
      e.motion.x = x / app->pixelRatio;
      e.motion.y = yy / app->pixelRatio;
    } else {
      e.button.x = x / app->pixelRatio;
      e.button.y = yy / app->pixelRatio;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = Uint8(clicks);
      e.button.down = t == SDL_EVENT_MOUSE_BUTTON_DOWN;
    }
    app->handle(e);
  };
  px(xWorld, y, SDL_EVENT_MOUSE_BUTTON_DOWN, 2);
  px(xWorld, y, SDL_EVENT_MOUSE_BUTTON_UP, 2);
  EXPECT_TRUE(app->editing);
  EXPECT_EQ(app->edit.selected(), "world");
  px(app->editX + 1, y, SDL_EVENT_MOUSE_BUTTON_DOWN);
  px(app->editX + app->textWidth(FaceSlot::Title, "hell"), y, SDL_EVENT_MOUSE_MOTION);
  px(app->editX + app->textWidth(FaceSlot::Title, "hell"), y, SDL_EVENT_MOUSE_BUTTON_UP);
  EXPECT_EQ(app->edit.selected(), "hell");
  EXPECT_EQ(app->drag, DragMode::None);
  EXPECT_EQ(at(a).x, 0);  // the node did not move
  press(SDLK_H, "H", SDL_KMOD_LSHIFT);
  EXPECT_EQ(app->editBuf, "Ho world");
}

// Hebrew reads right to left: its line ends at the box's right edge, the
// caret before its first letter stands at the line's right end, Left walks
// it leftwards letter by letter, a click by the right end puts it before
// the first letter, and the frame draws it where it stands.
TEST_F(Field, RightToLeftCaretStandsWhereItsLetterIsDrawn) {
  const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd";
  app->map.find(b)->x = 1000;  // out of the wide box's way
  editTitle(hebrew);
  const float room = app->editW;
  key(SDLK_HOME);
  ASSERT_EQ(app->editCursor, 0u);
  EXPECT_NEAR(app->editCaretX(), room, 0.5f);
  float was = app->editCaretX();
  for (int i = 0; i < 4; ++i) {
    key(SDLK_LEFT);
    EXPECT_LT(app->editCaretX(), was - 1) << i;
    was = app->editCaretX();
  }
  EXPECT_EQ(app->editCursor, hebrew.find(' '));
  key(SDLK_END);
  EXPECT_NEAR(app->editCaretX(), room - app->textWidth(FaceSlot::Title, hebrew), 0.5f);

  const FaceMetrics& m = app->text.metrics[static_cast<int>(FaceSlot::Title)];
  const float y = app->editY - m.ascent / 2;
  EXPECT_EQ(app->editHit(app->editX + room - 2, y), 0u);
  EXPECT_EQ(app->editHit(app->editX + room - app->textWidth(FaceSlot::Title, hebrew) + 1, y), hebrew.size());

  key(SDLK_HOME);
  const test::live::Frame f = test::live::drawAt(*app, app->viewW, app->viewH);
  const int cx = static_cast<int>(app->editX + app->editCaretX());
  bool caret = false;
  for (int x = cx - 1; x <= cx + 1; ++x) caret |= test::near(f.at(x, static_cast<int>(y)), {192, 90, 68}, 40);
  EXPECT_TRUE(caret) << "no caret at x " << cx;
}

}  // namespace
}  // namespace velku
