// A crash as a person meets it, under Xvfb with real keys: the editor is
// killed with SIGKILL after some edits, started again, asked whether to
// recover, and the recovered edits saved through the unsaved-changes
// question reach the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "map/map.h"
#include "run_program.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

class KilledEditor : public test::UnderXvfb {
 protected:
  std::vector<std::string> env() const {
    return {"DISPLAY=" + display, "SDL_VIDEO_DRIVER=x11", "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
            "ASAN_OPTIONS=detect_leaks=0"};
  }
  pid_t editor(const std::string& file) {
    return test::spawn({VELKU_BINARY_DIR "/velku-mapper", "--no-splash", file}, env());
  }
  int script(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", VELKU_SOURCE_DIR "/tests/app/window_recover.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::waitFor(test::spawn(argv, {"DISPLAY=" + display}));
  }
};

TEST_F(KilledEditor, RecoversTheEditsAndSavesThem) {
  Map m;
  m.title = "Plan";
  m.add(100, 100, "Root", 208);
  m.zoom = 1;
  const std::string file = home + "/plan.vkmap";
  const std::string folder = home + "/data/oskavel/velku-mapper/recover";
  std::string err;
  ASSERT_TRUE(m.save(file, err)) << err;

  pid_t first = editor(file);
  ASSERT_EQ(script({"edit", folder}), 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  EXPECT_EQ(test::waitFor(first), -1);  // killed, not ended
  Map untouched;
  ASSERT_TRUE(untouched.load(file, err)) << err;
  ASSERT_EQ(untouched.nodes.size(), 1u);  // nothing was saved before the kill

  pid_t second = editor(file);
  ASSERT_EQ(script({"recover"}), 0);
  EXPECT_EQ(test::waitFor(second), 0);
  test::Outcome outline = test::runProgram({"--outline", file});
  EXPECT_EQ(outline.out, "# Plan\n\n- Found\n- Kill survivor\n") << outline;
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // a clean save leaves nothing to recover
}

}  // namespace
}  // namespace velku
