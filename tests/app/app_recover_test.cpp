// Recovery files: written while a map has unsaved changes, kept in the
// preferences folder, removed once the changes are saved or thrown away,
// and offered again when the map is opened after a crash.
#include <chrono>
#include <filesystem>

#include "app_fixture.h"
#include "text/config.h"

namespace velku {
namespace {

class Recovery : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Map m;
    m.add(0, 0, "first", 200);
    m.zoom = 1;
    file = save(m, "plan.vkmap");
    app->doOpen(file);
    app->recoveryOn = true;
  }
  void change(const std::string& title) {
    app->beginStep(false);
    app->map.find(1)->title = title;
    app->endStep("title", false);
  }
  // One idle moment of the loop, and the worker's write waited for.
  void tick() {
    app->recoveryTick();
    app->finishRecovery();
  }
  std::string recovery() { return app->recoveryFileFor(app->path); }
  std::string titleIn(const std::string& f) {
    Map back;
    std::string err;
    EXPECT_TRUE(back.load(f, err)) << err;
    return back.find(1) ? back.find(1)->title : "";
  }
  std::string file;
};

TEST_F(Recovery, WrittenInThePreferencesFolderNeverBesideTheMap) {
  tick();
  EXPECT_FALSE(std::filesystem::exists(recovery()));  // nothing unsaved
  change("changed");
  tick();
  ASSERT_TRUE(std::filesystem::exists(recovery()));
  EXPECT_TRUE(recovery().starts_with(app->prefPath + "recover/")) << recovery();
  EXPECT_EQ(titleIn(recovery()), "changed");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // the map alone
  EXPECT_TRUE(app->map.dirty);  // a recovery file is no save
}

TEST_F(Recovery, AtMostOnceIn30SecondsAndWithTheTextBeingTyped) {
  change("changed");
  tick();
  app->beginEdit(1, false);
  app->editBuf = "typed, not yet kept";
  tick();
  EXPECT_EQ(titleIn(recovery()), "changed");  // too soon
  app->recoveryAt = 0;  // as if 30 seconds had passed
  tick();
  EXPECT_EQ(titleIn(recovery()), "typed, not yet kept");
  EXPECT_EQ(app->map.find(1)->title, "changed");
}

TEST_F(Recovery, RemovedOnSaveOnDiscardAndOnACleanQuit) {
  change("a");
  tick();
  ASSERT_TRUE(std::filesystem::exists(recovery()));
  ASSERT_TRUE(app->doSave(file));
  EXPECT_FALSE(std::filesystem::exists(recovery()));

  change("b");
  tick();
  ASSERT_TRUE(std::filesystem::exists(recovery()));
  app->boxAnswers = {0};  // discard changes
  app->exCommand("new");
  EXPECT_FALSE(std::filesystem::exists(recovery()) || std::filesystem::exists(app->recoveryFileFor(file)));

  app->doOpen(file);
  change("c");
  tick();
  const std::string kept = recovery();
  ASSERT_TRUE(std::filesystem::exists(kept));
  app->map.dirty = false;  // as after a save that did not remove it
  app->shutdown();
  app.reset();
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(Recovery, OfferedWhenNewerThanTheMapAndRecoveredAsItsUnsavedState) {
  change("recovered text");
  tick();
  const std::string kept = recovery();
  std::filesystem::last_write_time(kept, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  app->map.dirty = false;  // the next start, as if the editor had been killed
  app->boxAnswers = {1};  // not now: the file stays
  app->doOpen(file);
  EXPECT_EQ(app->map.find(1)->title, "first");
  EXPECT_TRUE(std::filesystem::exists(kept));
  app->boxAnswers = {0};  // recover
  app->doOpen(file);
  EXPECT_TRUE(app->boxAnswers.empty());
  EXPECT_EQ(app->map.find(1)->title, "recovered text");
  EXPECT_EQ(app->path, file);
  EXPECT_TRUE(app->map.dirty);
  EXPECT_TRUE(app->flash.starts_with("recovered unsaved changes from ")) << app->flash;
  ASSERT_TRUE(app->doSave(file));
  EXPECT_EQ(titleIn(file), "recovered text");
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(Recovery, NotOfferedWhenTheMapIsNewer) {
  change("old");
  tick();
  std::filesystem::last_write_time(recovery(), std::filesystem::last_write_time(file) - std::chrono::seconds(5));
  app->map.dirty = false;
  app->boxAnswers = {0};
  app->doOpen(file);
  EXPECT_EQ(app->boxAnswers.size(), 1u);  // never asked
  EXPECT_EQ(app->map.find(1)->title, "first");
}

TEST_F(Recovery, AFileThatCannotBeReadIsKeptAndReported) {
  std::filesystem::create_directories(app->prefPath + "recover");
  test::writeFile(recovery(), "not a map at all");
  std::filesystem::last_write_time(recovery(), std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  app->boxAnswers = {0};
  app->doOpen(file);
  EXPECT_TRUE(std::filesystem::exists(recovery()));
  EXPECT_EQ(app->flash, "cannot read the recovery file " + recovery() + " -- it is kept");
  EXPECT_EQ(app->map.find(1)->title, "first");
  EXPECT_FALSE(app->map.dirty);
}

TEST_F(Recovery, AMapWithoutAFileIsRecoveredAtTheNextStart) {
  app->newMap();
  app->exCommand("node");
  app->editBuf = "unnamed work";
  app->commitEdit();
  tick();
  const std::string kept = app->recoveryFileFor("");
  ASSERT_TRUE(std::filesystem::exists(kept));
  app->map = Map();  // the next start: an empty window
  app->unnamedRecovery.clear();
  app->boxAnswers = {0};
  app->offerRecovery();
  ASSERT_EQ(app->map.nodes.size(), 1u);
  EXPECT_EQ(app->map.nodes[0].title, "unnamed work");
  EXPECT_TRUE(app->path.empty());
  EXPECT_TRUE(app->map.dirty);
  EXPECT_EQ(app->recoveryFileFor(""), kept);  // written on to the same file
}

// The write runs on a worker: a save or a discard right after it starts must
// still leave no file behind, however the two meet.
TEST_F(Recovery, ARemovalWaitsForAWriteInProgress) {
  for (int round = 0; round < 20; ++round) {
    change("round " + std::to_string(round));
    app->recoveryAt = 0;
    app->recoveryTick();
    app->removeRecovery();
    ASSERT_FALSE(std::filesystem::exists(recovery())) << round;
  }
  tick();  // still unsaved: the next idle moment writes it again
  EXPECT_EQ(titleIn(recovery()), "round 19");
}

}  // namespace
}  // namespace velku
