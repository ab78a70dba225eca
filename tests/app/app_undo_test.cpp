// The history: steps around changes, undo and redo, the 400-step bound,
// documents carried by steps, and the restores that must not lose anything.
#include <functional>

#include "app_fixture.h"

namespace velku {
namespace {

class Undo : public test::AppFixture {
 protected:
  // Two nodes, 1 linked to 2, nothing selected, nothing recorded.
  void twoNodes() {
    app->map.add(0, 0, "one", 208);
    app->map.add(300, 0, "two", 208);
    ASSERT_TRUE(app->map.connect(1, 2, ""));
    app->map.dirty = false;
  }
  float x(NodeId id) { return app->map.find(id)->x; }
};

TEST_F(Undo, UndoAndRedoWalkOneStepKeepingViewAndTitle) {
  twoNodes();
  app->map.title = "plan";
  app->select(2);
  app->nudge(1, 0);
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_TRUE(app->map.dirty);
  app->panX = 123, app->panY = -45;
  for (int round = 0; round < 2; ++round) {
    app->doUndo();
    EXPECT_EQ(app->flash, "undid nudge");
    EXPECT_EQ(x(2), 300);
    app->doRedo();
    EXPECT_EQ(app->flash, "redid nudge");
    EXPECT_EQ(x(2), 310);
  }
  EXPECT_EQ(app->map.title, "plan");
  EXPECT_EQ(app->panX, 123);
  EXPECT_EQ(app->panY, -45);
  EXPECT_EQ(app->undoStack.size(), 1u);
  EXPECT_TRUE(app->redoStack.empty());
}

TEST_F(Undo, EmptyListsSaySo) {
  app->doUndo();
  EXPECT_EQ(app->flash, "nothing to undo");
  app->doRedo();
  EXPECT_EQ(app->flash, "nothing to redo");
}

// Actions that find nothing to change record nothing, leave the map
// unchanged and keep what can be redone.
TEST_F(Undo, ActionsThatChangeNothingRecordNothing) {
  const std::pair<const char*, std::function<void(App&)>> cases[] = {
      {"collapse without children", [](App& a) { a.select(2), a.toggleCollapse(); }},
      {"edit leaving the text", [](App& a) { a.beginEdit(1, false), a.commitEdit(); }},
      {"accent with nothing selected", [](App& a) { a.select(0), a.cycleAccent(); }},
      {"tidy of a node gone", [](App& a) { a.select(9), a.tidyFrom(); }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    SetUp();
    twoNodes();
    app->select(1);
    app->nudge(0, 1);
    app->doUndo();
    app->map.dirty = false;
    act(*app);
    EXPECT_TRUE(app->undoStack.empty());
    EXPECT_EQ(app->redoStack.size(), 1u);
    EXPECT_FALSE(app->map.dirty);
  }
}

TEST_F(Undo, KeepsTheNewest400Steps) {
  twoNodes();
  app->select(1);
  for (int i = 0; i < 401; ++i) app->nudge(1, 0);
  EXPECT_EQ(app->undoStack.size(), 400u);
  for (int i = 0; i < 400; ++i) app->doUndo();
  EXPECT_EQ(app->flash, "undid nudge");
  EXPECT_EQ(x(1), 10);  // the oldest nudge has gone from the history
  app->doUndo();
  EXPECT_EQ(app->flash, "nothing to undo");
  EXPECT_EQ(app->redoStack.size(), 400u);
}

// Consecutive steps keep the text between them once: the second step's
// "before" is the first step's "after", also after an undo.
TEST_F(Undo, StepsShareTheTextBetweenThem) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->nudge(1, 0);
  ASSERT_EQ(app->undoStack.size(), 2u);
  EXPECT_EQ(app->undoStack[1].before.get(), app->undoStack[0].after.get());
  EXPECT_NE(*app->undoStack[1].before, *app->undoStack[1].after);
  app->doUndo();
  app->nudge(0, 1);
  EXPECT_EQ(app->undoStack[1].before.get(), app->undoStack[0].after.get());
  app->doUndo();
  app->doUndo();
  EXPECT_EQ(x(1), 0);
}

TEST_F(Undo, ANewStepEmptiesTheRedoList) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->nudge(1, 0);
  app->doUndo();
  app->nudge(0, 1);
  EXPECT_TRUE(app->redoStack.empty());
  app->doRedo();
  EXPECT_EQ(app->flash, "nothing to redo");
}

TEST_F(Undo, UndoingBackToTheSavedStateStillLeavesTheMapChanged) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->map.dirty = false;  // as a save leaves it
  app->doUndo();
  EXPECT_TRUE(app->map.dirty);
}

TEST_F(Undo, UndoingANewNodeMovesFocusAndGivesItsIdAgain) {
  twoNodes();
  app->selection = {1, 2};
  app->focus = 2;
  app->createNode(0, 200, 0, "new node");
  NodeId made = app->focus;
  app->commitEdit();
  app->selection = {1, made};
  app->doUndo();
  EXPECT_EQ(app->flash, "undid new node");
  EXPECT_EQ(app->map.find(made), nullptr);
  // The selection the step began with comes back; the new id has left it.
  EXPECT_EQ(app->selection, (std::vector<NodeId>{1, 2}));
  EXPECT_EQ(app->focus, 2u);
  EXPECT_EQ(app->map.add(0, 0, "again", 208), made);
}

TEST_F(Undo, DeletingANodeWithADocumentCarriesTheDocument) {
  twoNodes();
  std::string name = app->map.attach(2, "paper.pdf", "%PDF-1.4 bytes");
  SharedBytes original = app->map.docs[0].bytes;
  app->select(2);
  app->deleteSelection();
  ASSERT_TRUE(app->undoStack.back().withDocs);
  EXPECT_TRUE(app->map.docs.empty());
  // The step holds the document's own buffer, not a copy of its bytes.
  EXPECT_TRUE(app->undoStack.back().docsBefore.at(0).bytes.shares(original));
  app->doUndo();
  EXPECT_EQ(app->flash, "undid 1 node deleted");
  ASSERT_NE(app->map.doc(name), nullptr);
  EXPECT_EQ(app->map.doc(name)->bytes, "%PDF-1.4 bytes");
  EXPECT_EQ(app->map.find(2)->docs, std::vector<std::string>{name});
  app->doRedo();
  EXPECT_EQ(app->map.find(2), nullptr);
  EXPECT_TRUE(app->map.docs.empty());
}

// A file dropped on a node while the editor holds its step open: the step
// began without documents, and its undo must not empty the store.
TEST_F(Undo, ADocumentsActionJoiningAnOpenStepKeepsTheStoreOnUndo) {
  twoNodes();
  app->map.attach(1, "old.txt", "kept");
  app->beginEdit(2, false);
  app->beginStep(true);
  std::string added = app->map.attach(2, "new.txt", "added");
  app->endStep("attach new.txt", true);
  app->doUndo();  // commits the (unchanged) edit, then undoes the attach
  EXPECT_EQ(app->flash, "undid attach new.txt");
  ASSERT_EQ(app->map.docs.size(), 1u);
  EXPECT_EQ(app->map.docs[0].name, "old.txt");
  EXPECT_EQ(app->map.find(1)->docs, std::vector<std::string>{"old.txt"});
  app->doRedo();
  EXPECT_NE(app->map.doc(added), nullptr);
}

TEST_F(Undo, ASnapshotThatDoesNotReadLeavesMapAndHistoryAsTheyWere) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->undoStack.back().before = std::make_shared<const SharedText>("not a map at all\n");
  Map before = app->map;
  app->doUndo();
  EXPECT_EQ(app->flash.rfind("undo failed: ", 0), 0u) << app->flash;
  EXPECT_EQ(app->map, before);
  EXPECT_EQ(app->undoStack.size(), 1u);
  EXPECT_TRUE(app->redoStack.empty());
}

TEST_F(Undo, UndoDuringAnEditKeepsTheTextAsAStepAndUndoesIt) {
  twoNodes();
  app->beginEdit(1, false);
  app->editBuf = "typed";
  app->doUndo();
  EXPECT_FALSE(app->editing);
  EXPECT_FALSE(app->stepOpen);
  EXPECT_EQ(app->flash, "undid title");
  EXPECT_EQ(app->map.find(1)->title, "one");
  app->doRedo();
  EXPECT_EQ(app->map.find(1)->title, "typed");
}

TEST_F(Undo, UndoDuringAMoveRecordsTheMoveFirst) {
  twoNodes();
  app->select(1);
  app->nudge(0, 1);
  app->drag = DragMode::Move, app->dragMoved = true;
  app->beginStep(false);
  app->map.find(1)->x = 50;
  app->doUndo();
  EXPECT_EQ(app->flash, "undid move");
  EXPECT_EQ(app->drag, DragMode::None);
  EXPECT_EQ(x(1), 0);
  EXPECT_EQ(app->map.find(1)->y, 10);  // the nudge before it stays
}

TEST_F(Undo, AReplacedMapTakesNothingOfTheOldOne) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->beginEdit(2, false);
  app->editBuf = "typed";
  app->findText = "one", app->matches = {1};
  Map other;
  other.add(0, 0, "other", 208);
  other.add(0, 100, "second", 208);
  std::string file = dir + "/other.vkmap", err;
  ASSERT_TRUE(other.save(file, err)) << err;
  app->doOpen(file);
  EXPECT_FALSE(app->editing);
  EXPECT_FALSE(app->stepOpen);
  EXPECT_TRUE(app->undoStack.empty() && app->matches.empty() && app->selection.empty());
  EXPECT_EQ(app->map.find(2)->title, "second");
  app->select(1);
  app->nudge(1, 0);
  app->doUndo();
  EXPECT_EQ(app->map.find(1)->title, "other");
}

// Snapshots are the map's text form: line feeds in a title, a body, a node
// link and a link label come back from an undo as they were.
TEST_F(Undo, LineFeedsSurviveASnapshot) {
  twoNodes();
  Node& one = *app->map.find(1);
  one.title = "two\nlines", one.body = "\nbody\n", one.link = "a\nb";
  app->map.edges[0].label = "on\nthe link";
  app->refreshHeights();
  Map before = app->map;
  app->select(2);
  app->nudge(1, 0);
  app->doUndo();
  EXPECT_EQ(app->map.nodes, before.nodes);
  EXPECT_EQ(app->map.edges, before.edges);
}

TEST_F(Undo, NewMapForgetsTheHistoryOnlyWhenChangesMayGo) {
  twoNodes();
  app->select(1);
  app->nudge(1, 0);
  app->path = dir + "/old.vkmap";
  app->exCommand("new");  // unsaved changes, and nobody to agree on the dummy driver
  EXPECT_EQ(app->map.nodes.size(), 2u);
  app->map.dirty = false;
  app->beginEdit(2, false);
  app->exCommand("new");
  EXPECT_EQ(app->flash, "new map");
  EXPECT_TRUE(app->map.nodes.empty() && app->undoStack.empty() && app->path.empty());
  EXPECT_FALSE(app->editing || app->stepOpen);
  EXPECT_NEAR(app->panX, -app->viewW / 2.f / app->scale, 1e-3);
  EXPECT_EQ(app->map.add(0, 0, "first", 208), 1u);
}

// Undo and redo give back the selection and focus each side of the step
// had, beside the map text; a deletion's focus goes to the parent.
TEST_F(Undo, SelectionAndFocusComeBackWithTheStep) {
  twoNodes();
  app->select(2);
  app->deleteSelection();
  EXPECT_EQ(app->selection, std::vector<NodeId>{1});
  EXPECT_EQ(app->focus, 1u);
  app->select(0);
  app->doUndo();
  EXPECT_EQ(app->selection, std::vector<NodeId>{2});
  EXPECT_EQ(app->focus, 2u);
  app->doRedo();
  EXPECT_EQ(app->selection, std::vector<NodeId>{1});
  EXPECT_EQ(app->focus, 1u);
  EXPECT_EQ(app->map.serialize().find("select"), std::string::npos);  // not in the text form
}

// The nodes an undone or redone step changed are brought into view with
// the least panning, never a zoom.
TEST_F(Undo, TheViewFollowsTheNodesAStepChanged) {
  twoNodes();
  app->select(2);
  app->nudge(1, 0);
  app->panX = 5000, app->panY = 5000;
  const float zoom = app->zoom;
  app->doUndo();
  const float m = 30 / app->scale;
  EXPECT_NEAR(app->panX, 300 - m, 0.01);
  EXPECT_NEAR(app->panY, -m, 0.01);
  EXPECT_EQ(app->zoom, zoom);
  const float x = app->panX, y = app->panY;
  app->doRedo();  // 10 units to the right: still in view, so no pan
  EXPECT_EQ(app->panX, x);
  EXPECT_EQ(app->panY, y);
}

}  // namespace
}  // namespace velku
