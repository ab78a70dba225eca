// Gestures that meet other events while they run, driven through
// App::handle as the main loop hands the events over: a second button
// during a move, a link whose start node goes, a dialog that answers.
#include <SDL3/SDL.h>

#include "input_fixture.h"

namespace velku {
namespace {

// Two nodes side by side, linked, the first selected (see input_fixture.h).
using Gestures = test::Input;

struct SecondButton {
  const char* name;
  Uint8 button;
};

class MoveThenPress : public Gestures, public ::testing::WithParamInterface<SecondButton> {};

// The move is recorded when another button starts a gesture of its own, so
// the map is marked changed, quitting asks, and Escape in an editor opened
// afterwards cannot throw the move away.
TEST_P(MoveThenPress, TheMoveIsRecordedFirst) {
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {20, 20});
  mouse(SDL_EVENT_MOUSE_MOTION, {80, 60});
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {80, 60}, 1, GetParam().button);
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {80, 60}, 1, GetParam().button);
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {80, 60});
  EXPECT_FLOAT_EQ(at(a).x, 60);
  EXPECT_FALSE(app->stepOpen);
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_EQ(app->undoStack.back().label, "move");
  EXPECT_TRUE(app->map.dirty);
  key(SDLK_F2);
  key(SDLK_ESCAPE);
  EXPECT_EQ(app->undoStack.size(), 1u);
  app->boxAnswers = {1};  // keep editing
  app->exCommand("q");
  EXPECT_TRUE(app->running);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MoveThenPress,
                         ::testing::Values(SecondButton{"Middle", SDL_BUTTON_MIDDLE},
                                           SecondButton{"Right", SDL_BUTTON_RIGHT}),
                         [](const auto& row) { return std::string(row.param.name); });

// An editor opened during a move joins the move's step: cancelling the edit
// leaves the step to the move, which records it on release.
TEST_F(Gestures, CancellingAnEditOpenedInAMoveKeepsTheMove) {
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {20, 20});
  key(SDLK_F2);
  mouse(SDL_EVENT_MOUSE_MOTION, {80, 60});
  key(SDLK_ESCAPE);
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {80, 60});
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_EQ(app->undoStack.back().label, "move");
  EXPECT_TRUE(app->map.dirty);
}

// Quitting in the middle of a move asks: the move is a change.
TEST_F(Gestures, QuitDuringAMoveAsks) {
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, {20, 20});
  mouse(SDL_EVENT_MOUSE_MOTION, {80, 60});
  app->boxAnswers = {1};
  app->exCommand("q");
  EXPECT_TRUE(app->running);
  EXPECT_TRUE(app->map.dirty);
}

TEST_F(Gestures, ALinkWhoseStartNodeWentEndsQuietly) {
  app->select(a);
  const SDL_FPoint handle{at(a).x + at(a).w, at(a).y + at(a).h / 2};
  mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, handle);
  ASSERT_EQ(app->drag, DragMode::Link);
  key(SDLK_DELETE);
  EXPECT_EQ(app->drag, DragMode::None);
  app->flash.clear();
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {at(b).x + 10, at(b).y + 10});
  EXPECT_EQ(app->flash, "");
  EXPECT_TRUE(app->map.edges.empty());
  // A link refused while an edit holds its step leaves the edit's step open.
  app->map.connect(b, app->map.add(800, 0, "gamma", 200), "");
  app->beginEdit(b, false);
  app->linkFrom = b;
  app->drag = DragMode::Link;
  mouse(SDL_EVENT_MOUSE_BUTTON_UP, {810, 10});
  EXPECT_EQ(app->flash, "already linked");
  EXPECT_TRUE(app->stepOpen);
}

// The same release after an undo that took the start node away.
TEST_F(Gestures, ALinkWhoseStartNodeWasUndoneEnds) {
  app->createNode(0, 300, 0, "new node");
  app->commitEdit();
  const NodeId fresh = app->focus;
  app->linkFrom = fresh;
  app->drag = DragMode::Link;
  app->doUndo();
  EXPECT_EQ(app->drag, DragMode::None);
  EXPECT_EQ(app->linkFrom, 0u);
}

// A dialog took the keyboard: its answer, a file or a cancel, gives it back.
TEST_F(Gestures, ADialogAnswerTurnsTextInputBackOn) {
  for (const char* file : {static_cast<const char*>(nullptr), "/nonexistent/x.vkmap"}) {
    SDL_StopTextInput(app->window);
    const char* files[] = {file, nullptr};
    App::dialogDone(new DialogRequest{"import", 0, {}, {}, -1}, files, 0);
    SDL_Event e;
    while (SDL_PollEvent(&e)) app->handle(e);
    EXPECT_TRUE(SDL_TextInputActive(app->window)) << (file ? file : "cancelled");
  }
}

// ---- the in-place editor's box -----------------------------------------------

// A word cut where it does not fit consumes no byte at the cut: each line
// starts exactly where the one before it ended.
TEST_F(Gestures, EditorLinesKnowWhereEachLineStarts) {
  app->editBuf = std::string(60, 'w') + " and\nmore";
  const EditorLayout& layout = app->editorLines(FaceSlot::Title, 120);
  const std::vector<size_t>& starts = layout.starts;
  std::vector<std::string> lines;
  for (const ParagraphLine& l : layout.lines) lines.push_back(l.text);
  ASSERT_GE(lines.size(), 4u);
  ASSERT_EQ(starts.size(), lines.size());
  EXPECT_EQ(starts[0], 0u);
  EXPECT_EQ(starts[1], lines[0].size());  // inside the word: no byte consumed
  for (size_t j = 0; j < lines.size(); ++j)
    EXPECT_EQ(app->editBuf.compare(starts[j], lines[j].size(), lines[j]), 0) << j;
  EXPECT_EQ(lines.back(), "more");
  EXPECT_EQ(starts.back(), app->editBuf.size() - 4);
}

TEST_F(Gestures, TheEditorBoxGrowsWithTheText) {
  app->beginEdit(a, false);
  const Layout& l = app->layoutOf(at(a));
  EXPECT_EQ(app->editorGrowth(at(a), l), 0);
  app->editBuf = "a title long enough to need four or five lines at this width, and more";
  EXPECT_GT(app->editorGrowth(at(a), l), 2 * app->text.metrics[int(FaceSlot::Title)].lineHeight);
  app->render();  // drawn without complaint
}

}  // namespace
}  // namespace velku
