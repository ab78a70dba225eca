// Selection, arrow-key navigation, nudging, search matches, the in-place
// editor and the editing actions, called as the keys and commands will.
#include <cmath>

#include "app_fixture.h"

namespace velku {
namespace {

// Every node made through node() is 100 wide and 40 high, so the expected coordinates below can be
// worked out by hand. lastLabel gives "" when the undo stack is empty.
class Actions : public test::AppFixture {
 protected:
  NodeId node(float x, float y, const std::string& title = "n") {
    NodeId id = app->map.add(x, y, title, 100);
    app->map.find(id)->h = 40;
    return id;
  }
  const Node& at(NodeId id) { return *app->map.find(id); }
  std::string lastLabel() { return app->undoStack.empty() ? "" : app->undoStack.back().label; }
};

// ---- navigation ------------------------------------------------------------

struct NavCase {
  // The name becomes the test's suffix, dx and dy give the direction pressed, and expected is the
  // id that must end up focused.
  const char* name;
  int dx, dy;
  NodeId expected;
};

// Node 1 at the origin; 2 its child far up-right; 3 its child straight
// above; 4 and 5 unlinked, right and below; 6 a child of 1 hidden under 7.
class Navigate : public Actions, public ::testing::WithParamInterface<NavCase> {};

// Ids are handed out in order: 1 at (0,0), 2 at (400,-300), 3 at (0,-200), 4 at (300,0), 5 at
// (0,150), 6 at (150,0) and 7 at (-500,0). Node 6 is linked from 1 and is the nearest node to the
// right, but it is hidden because its other parent, 7, is collapsed. So moving right must reach 2.
TEST_P(Navigate, PicksTheBestNodeInTheDirection) {
  NodeId a = node(0, 0), b = node(400, -300), c = node(0, -200);
  node(300, 0), node(0, 150);
  NodeId hidden = node(150, 0), folder = node(-500, 0);
  app->map.connect(a, b, ""), app->map.connect(a, c, "");
  app->map.connect(folder, hidden, ""), app->map.connect(a, hidden, "");
  app->map.find(folder)->collapsed = true;
  app->select(a);
  app->navigate(GetParam().dx, GetParam().dy);
  EXPECT_EQ(app->focus, GetParam().expected);
  EXPECT_EQ(app->selection, std::vector<NodeId>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Navigate,
    ::testing::Values(NavCase{"RightPrefersALinkedNodeOverANearerOne", 1, 0, 2},
                      NavCase{"UpTakesTheChildAbove", 0, -1, 3},
                      NavCase{"DownHasNoLinkedNodeSoTriesAll", 0, 1, 5},
                      NavCase{"LeftSkipsHiddenNodes", -1, 0, 7}),
    [](const auto& row) { return std::string(row.param.name); });

// With no focus, the first node added (id 1 at (50,50)) is taken, not the one nearest the origin.
// On an empty map a stale focus is left as it was.
TEST_F(Actions, NavigateWithoutFocusSelectsTheFirstNode) {
  node(50, 50), node(0, 0);
  app->navigate(1, 0);
  EXPECT_EQ(app->focus, 1u);
  app->map = Map();
  app->focus = 7;  // names no node
  app->navigate(1, 0);
  EXPECT_EQ(app->focus, 7u);
}

// Up and down both lie 300 right and 100 off the axis, so they score the same. Down was linked
// first, so it wins.
TEST_F(Actions, NavigateEqualScoresKeepTheFirstMet) {
  NodeId a = node(0, 0), up = node(300, -100), down = node(300, 100);
  app->map.connect(a, down, ""), app->map.connect(a, up, "");
  app->select(a);
  app->navigate(1, 0);
  EXPECT_EQ(app->focus, down);  // children in link order
}

// The view moves just far enough that the node's far corner, (5100, 3040), sits m inside the edge.
// m is a 30-pixel margin turned into map units. Going back left puts the origin m inside the
// top-left corner.
TEST_F(Actions, NavigateScrollsTheNodeIntoViewWithAMargin) {
  NodeId a = node(0, 0), far = node(5000, 3000);
  app->map.connect(a, far, "");
  app->panX = 0, app->panY = 0;
  app->select(a);
  app->navigate(1, 0);
  float m = 30 / app->scale;
  EXPECT_NEAR(app->panX + app->viewW / app->scale - m, 5100, 0.01);
  EXPECT_NEAR(app->panY + app->canvasHeight() / app->scale - m, 3040, 0.01);
  app->navigate(-1, 0);
  EXPECT_NEAR(app->panX, -m, 0.01);
  EXPECT_NEAR(app->panY, -m, 0.01);
}

// ---- nudge and search matches ----------------------------------------------

TEST_F(Actions, NudgeMovesTheSelectedNodesTenUnits) {
  // Id 99 names no node and is skipped; each selected node moves by ten units per step.
  NodeId a = node(0, 0), b = node(200, 0);
  app->selection = {a, 99, b};
  app->nudge(-1, 1);
  EXPECT_EQ(at(a).x, -10);
  EXPECT_EQ(at(b).y, 10);
  EXPECT_EQ(lastLabel(), "nudge");
}

// The argument is a step, not an index. From the start, -1 wraps to index 2. Then 0 stays at 2 but
// centres again, undoing the pan reset. Then 2 gives (2+2) mod 3 = 1, which is b. The centre of c
// is (1000+50, 400+20) = (1050, 420).
TEST_F(Actions, JumpToMatchWrapsBothWaysAndCentres) {
  NodeId a = node(0, 0), b = node(500, 0), c = node(1000, 400);
  app->matches = {a, b, c};
  app->jumpToMatch(-1);
  EXPECT_EQ(app->matchIndex, 2u);
  EXPECT_EQ(app->focus, c);
  EXPECT_NEAR(app->panX + app->viewW / app->scale / 2, 1050, 0.01);
  EXPECT_NEAR(app->panY + app->canvasHeight() / app->scale / 2, 420, 0.01);
  app->panX = 0;
  app->jumpToMatch(0);
  EXPECT_EQ(app->matchIndex, 2u);
  EXPECT_NEAR(app->panX + app->viewW / app->scale / 2, 1050, 0.01);
  app->jumpToMatch(2);
  EXPECT_EQ(app->focus, b);
}

// Ancestors are opened only so the match can be seen: the map stays clean and no undo step is
// recorded.
TEST_F(Actions, JumpToMatchOpensCollapsedAncestorsWithoutAStep) {
  NodeId top = node(0, 0), mid = node(200, 0), leaf = node(400, 0);
  app->map.connect(top, mid, ""), app->map.connect(mid, leaf, "");
  app->map.find(top)->collapsed = app->map.find(mid)->collapsed = true;
  app->map.dirty = false;
  app->matches = {leaf};
  app->jumpToMatch(0);
  EXPECT_FALSE(at(top).collapsed || at(mid).collapsed);
  EXPECT_EQ(app->focus, leaf);
  EXPECT_FALSE(app->map.dirty);
  EXPECT_TRUE(app->undoStack.empty());
}

// The match at index 1 names no node, so the selection and focus made before are kept.
TEST_F(Actions, JumpToAMatchDeletedSinceTheSearchSelectsNothing) {
  NodeId a = node(0, 0);
  app->matches = {a, 42};
  app->select(a);
  app->jumpToMatch(1);
  EXPECT_EQ(app->focus, a);
}

// ---- the editor --------------------------------------------------------------

TEST_F(Actions, CommitWritesTheTextAndRecordsTitleOrBody) {
  // The cursor starts at the end of the title (3 for "old") and at the start of the body. After
  // each commit the box height follows the wrapped layout, and each commit records its own step.
  NodeId a = node(0, 0, "old");
  for (bool body : {false, true}) {
    app->beginEdit(a, body);
    EXPECT_EQ(app->editCursor, body ? 0u : 3u);
    app->editBuf = "a line that is long enough to wrap onto a second line in its box";
    app->commitEdit();
    EXPECT_FALSE(app->editing);
    EXPECT_EQ(lastLabel(), body ? "body" : "title");
  }
  EXPECT_EQ(at(a).h, app->layoutOf(at(a)).height);
  EXPECT_GT(at(a).h, 40);
  EXPECT_EQ(app->undoStack.size(), 2u);
}

// Opening the editor on b commits the text typed for a, then loads b's own title into the buffer.
TEST_F(Actions, OpeningAnotherEditKeepsTheTypedText) {
  NodeId a = node(0, 0, "a"), b = node(200, 0, "b");
  app->beginEdit(a, false);
  app->editBuf = "typed";
  app->beginEdit(b, false);
  EXPECT_EQ(at(a).title, "typed");
  EXPECT_EQ(app->editId, b);
  EXPECT_EQ(app->editBuf, "b");
}

// Cancelling removes the new node but keeps its "new node" step. Undoing that step leaves the map
// empty.
TEST_F(Actions, CancellingANewNodeRemovesItLeavingOneStep) {
  app->createNode(10, 20, 0, "new node");
  ASSERT_TRUE(app->editing);
  NodeId made = app->editId;
  EXPECT_EQ(at(made).x, 10);
  app->cancelEdit();
  EXPECT_EQ(app->map.find(made), nullptr);
  EXPECT_TRUE(app->selection.empty());
  EXPECT_EQ(app->focus, 0u);
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_EQ(lastLabel(), "new node");
  app->doUndo();
  EXPECT_TRUE(app->map.nodes.empty());
}

// The node existed before the edit, so cancelling must neither delete it nor leave a step open.
TEST_F(Actions, CancellingKeepsAnEmptyNodeThatStoodBefore) {
  NodeId empty = node(0, 0, "");
  app->beginEdit(empty, false);
  app->editBuf = "typed";
  app->cancelEdit();
  ASSERT_NE(app->map.find(empty), nullptr);
  EXPECT_EQ(at(empty).title, "");
  EXPECT_FALSE(app->stepOpen);
  EXPECT_TRUE(app->undoStack.empty());
}

// ---- creating nodes ---------------------------------------------------------

// Parent 1 at the origin, its child 2 at (300, 200): a sibling of 2 goes
// under 2, linked from 1; a child of 1 goes right of 1, below 2.
TEST_F(Actions, SiblingAndChildArePlacedAndLinkedFromTheirParent) {
  // Each case gives the action, the node focused before it, the expected position of the new node
  // and its undo label. The sibling takes 2's x and goes under 2's bottom (200+40). The child goes
  // right of 1's edge (0+100) and under 2 as well.
  struct Case {
    void (App::*add)();
    NodeId focus;
    float x, y;
    const char* label;
  };
  const float gx = app->cfg.tidy_gap_x, gy = app->cfg.tidy_gap_y;
  const Case cases[] = {{&App::addSibling, 2, 300, 240 + gy, "new sibling"},
                        {&App::addChild, 1, 100 + gx, 240 + gy, "new child"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp is called again so that each case starts from an empty app with ids from 1.
    SetUp();
    node(0, 0), node(300, 200);
    app->map.connect(1, 2, "");
    app->select(c.focus);
    ((*app).*c.add)();
    NodeId made = app->editId;
    EXPECT_EQ(at(made).x, c.x);
    EXPECT_EQ(at(made).y, c.y);
    EXPECT_EQ(at(made).w, app->cfg.node_width);
    EXPECT_EQ(app->map.parentsOf(made), std::vector<NodeId>{1});
    EXPECT_EQ(lastLabel(), c.label);
    EXPECT_TRUE(app->editing && !app->editBody && app->editBuf.empty());
  }
}

// The open edit is committed before placing the sibling, so its y is measured from a's grown
// height rather than from 40.
TEST_F(Actions, CreatingFromAnOpenEditCommitsItFirst) {
  NodeId a = node(0, 0, "a");
  app->beginEdit(a, false);
  app->editBuf = "a title long enough to need two lines in a narrow box";
  app->addSibling();
  EXPECT_EQ(at(a).title, "a title long enough to need two lines in a narrow box");
  NodeId made = app->editId;
  EXPECT_EQ(at(made).y, at(a).y + at(a).h + app->cfg.tidy_gap_y);  // under the grown box
  ASSERT_EQ(app->undoStack.size(), 2u);
  EXPECT_EQ(app->undoStack[0].label, "title");
}

// ---- bulk actions ------------------------------------------------------------

TEST_F(Actions, RefusalsNameTheirReason) {
  // On an empty map each action must refuse with its own flash message and change nothing.
  const std::pair<void (App::*)(), const char*> cases[] = {
      {&App::addSibling, "select a node first"}, {&App::addChild, "select a node first"},
      {&App::deleteSelection, "nothing selected"}, {&App::cycleAccent, "nothing selected"},
      {&App::toggleCollapse, "nothing selected"},  {&App::tidyFrom, "nothing to tidy"},
  };
  for (const auto& [action, message] : cases) {
    app->flash.clear();
    ((*app).*action)();
    EXPECT_EQ(app->flash, message);
  }
  EXPECT_TRUE(app->map.nodes.empty());
  EXPECT_TRUE(app->undoStack.empty());
}

// Deleting a also removes its link to b. The label counts the nodes, in the singular for one, and
// no flash message is shown.
TEST_F(Actions, DeleteCountsTheSelectionAndSaysNothing) {
  NodeId a = node(0, 0), b = node(200, 0), c = node(400, 0);
  app->map.connect(a, b, "");
  app->selection = {a, c};
  app->focus = c;
  app->deleteSelection();
  EXPECT_EQ(lastLabel(), "2 nodes deleted");
  EXPECT_TRUE(app->map.edges.empty());
  EXPECT_EQ(app->map.nodes.size(), 1u);
  EXPECT_TRUE(app->selection.empty());
  EXPECT_EQ(app->focus, 0u);
  EXPECT_TRUE(app->flash.empty());
  app->select(b);
  app->deleteSelection();
  EXPECT_EQ(lastLabel(), "1 node deleted");
}

// Dim cycles to none and is applied to every selected node. With both nodes at none and no focus,
// the next accent is oxblood.
TEST_F(Actions, AccentCyclesFromTheFocusedNode) {
  NodeId a = node(0, 0), b = node(200, 0);
  app->map.find(a)->accent = Accent::Dim;
  app->selection = {a, b};
  app->focus = a;
  app->cycleAccent();
  EXPECT_EQ(at(b).accent, Accent::None);
  EXPECT_EQ(app->flash, "accent none");
  app->focus = 0;
  app->cycleAccent();
  EXPECT_EQ(at(a).accent, Accent::Oxblood);
  EXPECT_EQ(lastLabel(), "accent oxblood");
}

// b has no children, so it is left alone, and the flash message reports what happened to a. Both
// toggles share the "collapse" label.
TEST_F(Actions, CollapseFlipsOnlyNodesWithChildren) {
  NodeId a = node(0, 0), b = node(200, 0);
  app->map.connect(a, b, "");
  app->selection = {a, b};
  app->toggleCollapse();
  EXPECT_TRUE(at(a).collapsed);
  EXPECT_FALSE(at(b).collapsed);
  EXPECT_EQ(app->flash, "collapsed");
  app->toggleCollapse();
  EXPECT_EQ(app->flash, "expanded");
  EXPECT_EQ(lastLabel(), "collapse");
}

// Each root lays out its child at its right edge plus the gap. The second tree must end at least
// 48 units below the first root's bottom at 40.
TEST_F(Actions, TidyWithNothingSelectedLaysOutEveryRoot) {
  NodeId r1 = node(0, 0), c1 = node(900, 900), r2 = node(0, 20), c2 = node(-700, 0);
  app->map.connect(r1, c1, ""), app->map.connect(r2, c2, "");
  app->tidyFrom();
  EXPECT_EQ(app->flash, "4 nodes tidied");
  EXPECT_EQ(lastLabel(), "tidy");
  EXPECT_EQ(at(c1).x, at(r1).x + 100 + app->cfg.tidy_gap_x);
  EXPECT_GE(at(r2).y, at(r1).y + 40 + 48);  // the trees stand 48 units apart
}

// ---- nothing hidden -----------------------------------------------------------

enum class Spot { Free, Taken };

struct PlaceCase {
  const char* name;
  // The command passed to exCommand, which also picks the expected spot in partPlace.
  const char* how;  // "child", "sibling" or "node"
  Spot spot;
};

// Parent 1 at the origin and its child 2 at (300, 200); 3 stands in the way
// when the spot is taken, and 4, hidden under a collapsed 5, never counts.
class NewNodePlace : public Actions, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  // Where the rule without overlaps puts the node.
  SDL_FPoint partPlace(const std::string& how) {
    // Child and sibling spots are the same as in SiblingAndChildArePlacedAndLinkedFromTheirParent.
    // A plain node goes to the centre of the view, in map units.
    const float gx = app->cfg.tidy_gap_x, gy = app->cfg.tidy_gap_y;
    if (how == "child") return {100 + gx, 240 + gy};
    if (how == "sibling") return {300, 240 + gy};
    return {app->panX + app->viewW / 2.f / app->scale, app->panY + app->canvasHeight() / 2 / app->scale};
  }
  // Boxes that only touch do not count as overlapping. Hidden nodes are skipped through
  // hiddenMask, which is indexed like map.nodes.
  bool overlapsAVisibleNode(NodeId id) {
    const Node& n = at(id);
    const std::vector<bool> hidden = app->map.hiddenMask();
    for (std::size_t i = 0; i < app->map.nodes.size(); ++i) {
      const Node& o = app->map.nodes[i];
      if (o.id != id && !hidden[i] && n.x < o.x + o.w && o.x < n.x + n.w && n.y < o.y + o.h && o.y < n.y + n.h)
        return true;
    }
    return false;
  }
};

TEST_P(NewNodePlace, NeverCoversAnotherNode) {
  const PlaceCase& c = GetParam();
  node(0, 0), node(300, 200);
  app->map.connect(1, 2, "");
  const SDL_FPoint place = partPlace(c.how);
  // The blocker sits 20 right and 10 down of the spot, so the new node's box would cover it.
  if (c.spot == Spot::Taken) node(place.x + 20, place.y + 10, "Bahdanau 2014");
  // The hidden node stands right over the spot, but it must neither block the spot nor fail the
  // overlap check.
  const NodeId folder = node(-600, 0), hidden = node(place.x, place.y - 5);
  app->map.connect(folder, hidden, "");
  app->map.find(folder)->collapsed = true;
  // Select 1 for a child, 2 for a sibling, and nothing (id 0) for a plain node.
  app->select(c.how == std::string("child") ? 1 : c.how == std::string("sibling") ? 2 : 0);
  app->exCommand(c.how);
  const NodeId made = app->editId;
  ASSERT_TRUE(app->editing);
  EXPECT_EQ(at(made).x, place.x);
  EXPECT_FALSE(overlapsAVisibleNode(made));
  if (c.spot == Spot::Free) {
    EXPECT_EQ(at(made).y, place.y);
    return;
  }
  // A blocked node moves down by whole gaps only, to the first such step that clears node 3, whose
  // bottom is at place.y+10+40.
  const float steps = (at(made).y - place.y) / app->cfg.tidy_gap_y;
  EXPECT_GE(steps, 1);
  EXPECT_NEAR(steps, std::round(steps), 1e-3);
  // The first such place: one step higher it would still cover node 3.
  EXPECT_LT(at(made).y - app->cfg.tidy_gap_y, at(3).y + at(3).h);
}

INSTANTIATE_TEST_SUITE_P(Places, NewNodePlace,
                         ::testing::Values(PlaceCase{"ChildFree", "child", Spot::Free},
                                           PlaceCase{"ChildTaken", "child", Spot::Taken},
                                           PlaceCase{"SiblingFree", "sibling", Spot::Free},
                                           PlaceCase{"SiblingTaken", "sibling", Spot::Taken},
                                           PlaceCase{"CentreFree", "node", Spot::Free},
                                           PlaceCase{"CentreTaken", "node", Spot::Taken}),
                         [](const auto& row) { return std::string(row.param.name); });

// A double-click puts the node where the user pointed, covered or not.
TEST_F(Actions, ADoubleClickKeepsItsPlace) {
  // The double-click point overlaps node 1, yet the new node must stay at y 10.
  node(0, 0);
  app->createNode(10, 10, 0, "new node");
  EXPECT_EQ(at(app->editId).y, 10);
}

TEST_F(Actions, DeletingMovesTheFocusToTheFirstParentStillThere) {
  // a's parents are p, then q. Deleting p along with a leaves q as the first parent still there.
  NodeId p = node(0, 0, "p"), q = node(0, 200, "q"), a = node(300, 0, "a"), b = node(300, 200, "b");
  app->map.connect(p, a, ""), app->map.connect(q, a, ""), app->map.connect(q, b, "");
  app->selection = {a, p};
  app->focus = p;
  app->deleteSelection();  // a's first parent p goes too: q, its second
  EXPECT_EQ(app->focus, q);
  EXPECT_EQ(app->selection, std::vector<NodeId>{q});
  app->selection = {q, b};
  app->deleteSelection();  // q has no parents
  EXPECT_EQ(app->focus, 0u);
  EXPECT_TRUE(app->selection.empty());
}

// New nodes and nodes opened in the editor come into view with the least
// panning; the zoom stays.
TEST_F(Actions, TheViewFollowsNewAndEditedNodes) {
  // Opening the editor pans only until far's corner (4100, 3040) sits m inside the view. The new
  // child is then brought in the same way, by its right edge, without changing the zoom.
  NodeId far = node(4000, 3000, "far");
  app->panX = app->panY = 0;
  const float zoom = app->zoom, m = 30 / app->scale;
  app->beginEdit(far, false);
  EXPECT_NEAR(app->panX + app->viewW / app->scale - m, 4100, 0.01);
  EXPECT_NEAR(app->panY + app->canvasHeight() / app->scale - m, 3040, 0.01);
  app->commitEdit();
  app->select(far);
  app->addChild();
  const Node& child = at(app->editId);
  EXPECT_NEAR(app->panX + app->viewW / app->scale - m, child.x + child.w, 0.01);
  EXPECT_EQ(app->zoom, zoom);
}

}  // namespace
}  // namespace velku
