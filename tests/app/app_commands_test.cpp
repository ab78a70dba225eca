// The ":" words on an App in this process: the cases where the words meet
// the selection, the history and the settings.
#include "app/commands.h"
#include "app_fixture.h"

namespace velku {
namespace {

class CommandWords : public test::AppFixture {
 protected:
  // Three nodes; 1 links to 2 and 2 back to 1; 3 stands alone.
  void SetUp() override {
    AppFixture::SetUp();
    a = app->map.add(0, 0, "a", 200);
    b = app->map.add(300, 0, "b", 200);
    c = app->map.add(600, 0, "c", 200);
    app->map.connect(a, b, "");
    app->map.connect(b, a, "");
    app->refreshHeights();
  }
  void selectAll(std::vector<NodeId> ids, NodeId focus) {
    app->selection = std::move(ids);
    app->focus = focus;
  }
  NodeId a = 0, b = 0, c = 0;
};

TEST_F(CommandWords, WordsAreMatchedExactlyAfterLeadingBlanks) {
  app->exCommand("   title");
  EXPECT_EQ(app->flash, "map title: ");
  app->exCommand("Title x");
  EXPECT_EQ(app->flash, "no such command: Title (:help)");
  app->exCommand("title  New  ");  // the argument keeps its blanks
  EXPECT_EQ(app->map.title, " New  ");
  EXPECT_TRUE(app->map.dirty);
  EXPECT_TRUE(app->undoStack.empty());
}

TEST_F(CommandWords, AccentWithNothingSelectedRecordsNothing) {
  app->exCommand("accent gold");
  EXPECT_EQ(app->flash, "accent gold");
  EXPECT_TRUE(app->undoStack.empty());
}

TEST_F(CommandWords, ConnectLinksTheFocusToTheRest) {
  selectAll({b, a, c}, a);
  app->exCommand("connect");
  EXPECT_EQ(app->flash, "1 linked");  // a to b existed; a to c is new
  EXPECT_TRUE(app->map.connected(a, c));
  app->exCommand("connect");
  EXPECT_EQ(app->flash, "already linked");
}

TEST_F(CommandWords, DisconnectRemovesBothDirections) {
  selectAll({a, b}, a);
  app->exCommand("disconnect");
  EXPECT_EQ(app->flash, "2 unlinked");
  EXPECT_TRUE(app->map.edges.empty());
  app->exCommand("unlink");
  EXPECT_EQ(app->flash, "no link between those");
}

TEST_F(CommandWords, LabelWithoutWordsReopensTheLineWithTheLabel) {
  app->map.findEdge(a, b)->label = "because";
  selectAll({b, a}, a);
  app->exCommand("label");
  EXPECT_TRUE(app->cmdOpen);
  EXPECT_EQ(app->cmdText, "label because");
  EXPECT_EQ(app->cmdHint, "the words on the link");
  EXPECT_EQ(app->cmdCursor, app->cmdText.size());
  selectAll({a, c}, a);
  app->exCommand("dash");
  EXPECT_EQ(app->flash, "those two are not linked");
}

TEST_F(CommandWords, DashOnlyEmptiesTheBodyNotTheTitle) {
  app->map.find(a)->body = "text";
  selectAll({a}, a);
  app->exCommand("body -");
  EXPECT_EQ(app->map.find(a)->body, "");
  app->exCommand("edit -");
  EXPECT_EQ(app->map.find(a)->title, "-");
  app->exCommand("link -");
  EXPECT_EQ(app->flash, "link cleared");
}

TEST_F(CommandWords, WidthSetsTheSelectionOrNewNodes) {
  selectAll({a, b, c}, a);
  app->exCommand("width 80.7");
  EXPECT_EQ(app->flash, "3 resized to 80");
  EXPECT_FLOAT_EQ(app->map.find(c)->w, 80.7f);
  app->selection.clear();
  const float before = app->cfg.node_width;
  app->exCommand("width 1e39");  // not finite as a float: refused like any bad width
  EXPECT_EQ(app->flash, "width must be at least 60");
  EXPECT_EQ(app->cfg.node_width, before);
  app->exCommand("width 300");
  EXPECT_EQ(app->flash, "new nodes are now that wide");
  EXPECT_EQ(app->cfg.node_width, 300);
  app->cfg.node_width = before;
}

struct SetCase {
  const char* arg;
  bool dots;  // the grid afterwards, starting from on
  const char* flash;
};

class SetSwitch : public CommandWords, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetSwitch, ReadsTheSwitch) {
  app->cfg.dots = true;
  app->exCommand(std::string("set ") + GetParam().arg);
  EXPECT_EQ(app->cfg.dots, GetParam().dots);
  EXPECT_EQ(app->flash, GetParam().flash);
  app->cfg.dots = true;
}

INSTANTIATE_TEST_SUITE_P(Set, SetSwitch,
                         ::testing::Values(SetCase{"nodots", false, "set dots"}, SetCase{"dots!", false, "set dots"},
                                           SetCase{"dots", true, "set dots"}, SetCase{"dots=", true, "set dots"},
                                           SetCase{"dots=off", false, "set dots"},
                                           SetCase{"dots=TRUE", false, "set dots"},
                                           SetCase{"nodots!", false, "set dots"},
                                           SetCase{"n", true, "no such setting: n"},
                                           SetCase{"no", true, "no such setting: "},
                                           SetCase{"", true, "set what? dots, bodies, curved, zen, zoom"}));

TEST_F(CommandWords, SetZoomIsAPercentage) {
  app->exCommand("set zoom=150");
  EXPECT_FLOAT_EQ(app->zoom, 1.5f);
  EXPECT_EQ(app->flash, "set zoom");
  app->exCommand("set zoom=900");
  EXPECT_FLOAT_EQ(app->zoom, 5);
  app->exCommand("set zoom=nan");
  EXPECT_EQ(app->flash, "not a number: nan");
  EXPECT_FLOAT_EQ(app->zoom, 5);
}

struct RangeCase {
  const char* name;
  const char* command;
  const char* flash;  // what it answers
  bool taken;         // the value was taken
};

class SetRange : public CommandWords, public ::testing::WithParamInterface<RangeCase> {};

// The numbers are held to the ranges the settings file holds them to on
// the next start, so nothing set here changes meaning after a restart.
TEST_P(SetRange, HeldToTheSettingsFileRange) {
  const Config before = app->cfg;
  app->exCommand(GetParam().command);
  EXPECT_EQ(app->flash, GetParam().flash);
  const bool changed = app->cfg.tidy_gap_x != before.tidy_gap_x || app->cfg.tidy_gap_y != before.tidy_gap_y ||
                       app->cfg.node_width != before.node_width;
  EXPECT_EQ(changed, GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SetRange,
    ::testing::Values(RangeCase{"GapXHuge", "set gapx=2e38", "not a number: 2e38", false},
                      RangeCase{"GapXBeyond", "set gapx=10001", "not a number: 10001", false},
                      RangeCase{"GapXAtTheEdge", "set gapx=10000", "set gapx", true},
                      RangeCase{"GapXNegative", "set gapx=-20", "set gapx", true},
                      RangeCase{"GapYHugeNegative", "set gapy=-1e30", "not a number: -1e30", false},
                      RangeCase{"GapYFine", "set gapy=30", "set gapy", true},
                      RangeCase{"WidthHuge", "width 2e38", "width must be at most 10000", false},
                      RangeCase{"WidthAtTheEdge", "width 10000", "new nodes are now that wide", true}),
    [](const auto& row) { return std::string(row.param.name); });

// A tidy that finds every node where it would put it changes nothing: no
// step, and the map stays unchanged.
TEST_F(CommandWords, ATidyThatMovesNothingLeavesTheMapUnchanged) {
  app->selection.clear();
  app->focus = 0;
  app->tidyFrom();
  app->map.dirty = false;
  const std::size_t steps = app->undoStack.size();
  app->tidyFrom();
  EXPECT_EQ(app->undoStack.size(), steps);
  EXPECT_FALSE(app->map.dirty);
  app->map.find(c)->y += 300;  // the roots are spread from the top again
  app->tidyFrom();
  EXPECT_EQ(app->undoStack.size(), steps + 1);
  EXPECT_TRUE(app->map.dirty);
}

// Every word in the table runs something: none answers that it does not
// exist, whatever the state.
TEST_F(CommandWords, EveryWordIsKnown) {
  for (const CommandWord& w : commandWords()) {
    if (std::string(w.word).starts_with("q")) continue;  // would end the fixture's run
    app->flash.clear();
    app->exCommand(w.word);
    EXPECT_EQ(app->flash.find("no such command"), std::string::npos) << w.word;
    app->cmdOpen = false;
    app->commitEdit();
  }
}

}  // namespace
}  // namespace velku
