// Opening and saving in the window: the three answers to the unsaved-changes
// question, the map's file changed on disk by someone else, and the names
// the save dialogs propose and complete.
#include <chrono>
#include <filesystem>

#include "app_fixture.h"

namespace velku {
namespace {

class Files : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Map m;
    m.title = "plan";
    m.add(0, 0, "first", 200);
    m.zoom = 1;
    file = save(m, "plan.vkmap");
    app->doOpen(file);
    ASSERT_EQ(app->path, file);
  }
  // A change the way a person makes one: a step.
  void change(const std::string& title) {
    app->beginStep(false);
    app->map.find(1)->title = title;
    app->endStep("title", false);
  }
  // Another program replaces the file, with a time that differs from ours.
  void replaceOnDisk(const std::string& title) {
    Map other;
    std::string err;
    ASSERT_TRUE(other.load(file, err)) << err;
    other.find(1)->title = title;
    other.add(0, 300, "from elsewhere", 200);
    ASSERT_TRUE(other.save(file + ".tmp", err)) << err;
    std::filesystem::rename(file + ".tmp", file);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  }
  std::string titleOnDisk() {
    Map back;
    std::string err;
    EXPECT_TRUE(back.load(file, err)) << err;
    return back.find(1) ? back.find(1)->title : "";
  }
  std::string file;
};

struct AnswerCase {
  const char* name;
  int answer;       // 0 discard changes, 1 keep editing, 2 save
  bool goesOn;      // the quit happens
  bool savedAfter;  // the file holds the change
};

class ThreeAnswers : public Files, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ThreeAnswers, QuitAsksAndDoesWhatWasAnswered) {
  change("changed");
  app->boxAnswers = {GetParam().answer};
  app->exCommand("q");
  EXPECT_TRUE(app->boxAnswers.empty());
  EXPECT_EQ(app->running, !GetParam().goesOn);
  EXPECT_EQ(titleOnDisk(), GetParam().savedAfter ? "changed" : "first");
}

INSTANTIATE_TEST_SUITE_P(Answers, ThreeAnswers,
                         ::testing::Values(AnswerCase{"Discard", 0, true, false},
                                           AnswerCase{"KeepEditing", 1, false, false},
                                           AnswerCase{"Save", 2, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// "save" on a map without a file needs the save dialog: nothing goes on
// until that save has succeeded, and then the command asked for runs.
TEST_F(Files, SaveForAMapWithoutAFileGoesOnOnlyAfterTheDialogSaved) {
  app->newMap();
  app->exCommand("node");
  app->commitEdit();
  ASSERT_TRUE(app->map.dirty);
  app->boxAnswers = {2};
  app->exCommand("q");
  EXPECT_TRUE(app->running);
  const std::string chosen = dir + "/reading-plan";
  const char* files[] = {chosen.c_str(), nullptr};
  App::dialogDone(new DialogRequest{"save", 0, {}, "q!", -1}, files, 0);
  SDL_Event e;
  while (SDL_PollEvent(&e)) app->handle(e);
  EXPECT_EQ(app->path, chosen + ".vkmap");  // the type's extension added
  EXPECT_TRUE(std::filesystem::exists(chosen + ".vkmap"));
  EXPECT_FALSE(app->running);
}

TEST_F(Files, ASaveThatFailsDoesNotGoOn) {
  change("changed");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  app->boxAnswers = {2};
  app->exCommand("q");
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  if (titleOnDisk() == "changed") GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_TRUE(app->running);
}

struct OverwriteCase {
  const char* name;
  int answer;  // 0 overwrite, 1 save as, 2 cancel
  const char* onDisk;
};

class ChangedOnDisk : public Files, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(ChangedOnDisk, ASaveOverItAsksFirst) {
  change("ours");
  replaceOnDisk("theirs");
  app->boxAnswers = {GetParam().answer};
  app->exCommand("w");
  EXPECT_TRUE(app->boxAnswers.empty());
  EXPECT_EQ(titleOnDisk(), GetParam().onDisk);
  // Once written (or when nothing changed since), no question.
  if (GetParam().answer == 0) {
    change("ours again");
    app->exCommand("w");
    EXPECT_EQ(titleOnDisk(), "ours again");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangedOnDisk,
                         ::testing::Values(OverwriteCase{"Overwrite", 0, "ours"},
                                           OverwriteCase{"SaveAs", 1, "theirs"},
                                           OverwriteCase{"Cancel", 2, "theirs"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(Files, TheWindowComingBackReloadsAFileChangedOnDiskKeepingTheView) {
  app->panX = 77, app->panY = -33;
  replaceOnDisk("theirs");
  SDL_Event e{};
  e.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
  app->handle(e);
  EXPECT_EQ(app->map.find(1)->title, "theirs");
  EXPECT_EQ(app->map.nodes.size(), 2u);
  EXPECT_FALSE(app->map.dirty);
  EXPECT_EQ(app->panX, 77);
  EXPECT_EQ(app->panY, -33);
  EXPECT_EQ(app->flash, "reloaded plan.vkmap -- it changed on disk");
}

TEST_F(Files, WithUnsavedChangesTheStatusLineSaysSo) {
  change("ours");
  replaceOnDisk("theirs");
  SDL_Event e{};
  e.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
  app->handle(e);
  EXPECT_EQ(app->map.find(1)->title, "ours");
  EXPECT_EQ(app->flash, "plan.vkmap changed on disk since it was opened");
}

TEST_F(Files, SaveDialogsProposeTheMapsName) {
  EXPECT_EQ(app->proposedFile("save"), file);
  EXPECT_EQ(app->proposedFile("pdf"), std::filesystem::absolute(dir + "/plan.pdf").string());
  EXPECT_EQ(app->proposedFile("outline"), std::filesystem::absolute(dir + "/plan.md").string());
  EXPECT_EQ(app->proposedFile("open"), "");
  app->newMap();
  app->map.title = "Reading / plan";
  std::error_code ec;
  EXPECT_EQ(app->proposedFile("save"), (std::filesystem::current_path(ec) / "Reading - plan.vkmap").string());
}

struct ExtensionCase {
  const char* name;
  const char* action;
  const char* typed;
  int filter;
  const char* written;
};

class TypedName : public Files, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(TypedName, GetsTheTypesExtension) {
  const std::string typed = dir + "/" + GetParam().typed;
  const char* files[] = {typed.c_str(), nullptr};
  App::dialogDone(new DialogRequest{GetParam().action, 0, {}, {}, -1}, files, GetParam().filter);
  SDL_Event e;
  while (SDL_PollEvent(&e)) app->handle(e);
  EXPECT_TRUE(std::filesystem::exists(dir + "/" + GetParam().written)) << app->flash;
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedName,
    ::testing::Values(ExtensionCase{"MapWithoutExtension", "save", "reading-plan", 0, "reading-plan.vkmap"},
                      ExtensionCase{"MapFilterUnknown", "save", "plan2", -1, "plan2.vkmap"},
                      ExtensionCase{"MapAllFilesKeepsTheName", "save", "plain", 1, "plain"},
                      ExtensionCase{"MapWithOwnExtension", "save", "x.zip", 0, "x.zip"},
                      ExtensionCase{"Print", "pdf", "paper", 0, "paper.pdf"},
                      ExtensionCase{"Outline", "outline", "notes", 0, "notes.md"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- the view a map opens with ------------------------------------------------

bool allInView(App& app) {
  for (const Node& n : app.map.nodes)
    if (n.x < app.panX || n.y < app.panY || n.x + n.w > app.panX + app.viewW / app.scale ||
        n.y + n.h > app.panY + app.canvasHeight() / app.scale)
      return false;
  return true;
}

TEST_F(Files, TheSampleMapOpensShowingAllOfIt) {
  app->doOpen(VELKU_SOURCE_DIR "/examples/reading.vkmap");
  ASSERT_EQ(app->map.nodes.size(), 10u) << app->flash;
  EXPECT_TRUE(allInView(*app));
  EXPECT_EQ(app->flash, "opened reading.vkmap -- 10 nodes");  // laid out with the fonts
}

struct ViewCase {
  const char* name;
  float viewX, viewY;
  bool fitted;
};

class SavedView : public Files, public ::testing::WithParamInterface<ViewCase> {};

// A saved view that shows none of the map, or only a sliver of it, opens
// fitted; any other is kept exactly. Either way each text is wrapped once,
// at the scale it is shown at (a title of megabytes takes seconds), though
// the editor was at another zoom before.
TEST_P(SavedView, OpensFittedOnlyWhenItShowsNothingOfTheMap) {
  Map m;
  for (int i = 0; i < 6; ++i) m.add(300.f * (i % 3), 200.f * (i / 3), "n", 200);
  m.viewX = GetParam().viewX, m.viewY = GetParam().viewY, m.zoom = 1;
  app->setZoom(1.5f, -1, -1);
  const std::uint64_t wrapped = app->layoutsMade;
  app->doOpen(save(m, "view.vkmap"));
  EXPECT_EQ(app->layoutsMade - wrapped, 6u);
  EXPECT_EQ(allInView(*app), GetParam().fitted);
  if (!GetParam().fitted) {
    EXPECT_EQ(app->panX, GetParam().viewX);
    EXPECT_EQ(app->panY, GetParam().viewY);
    EXPECT_EQ(app->zoom, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, SavedView,
                         ::testing::Values(ViewCase{"FarAway", 20000, -9000, true},
                                           ViewCase{"ASliverAtTheCorner", 700, 150, true},
                                           ViewCase{"PartOfTheMap", 250, 100, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku
