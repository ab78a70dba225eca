// The editor end to end under Xvfb: it starts on a map, a real close request
// (WM_DELETE_WINDOW from tests/app/window_close.py) ends it with status 0,
// and the settings file is written to the preferences folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "map/map.h"
#include "run_program.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

using test::UnderXvfb;

TEST_F(UnderXvfb, CloseRequestEndsTheEditorAndWritesTheSettings) {
  std::string sample = VELKU_SOURCE_DIR "/examples/reading.vkmap";
  if (!std::filesystem::exists(sample)) {
    Map m;
    m.add(0, 0, "a node", 208);
    std::string err;
    sample = home + "/m.vkmap";
    ASSERT_TRUE(m.save(sample, err)) << err;
  }
  EXPECT_EQ(runAndClose({sample}), 0);
  std::string cfg = settings();
  EXPECT_NE(cfg.find("\nzen = 0\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\nsplash = 1\n"), std::string::npos) << cfg;
}

TEST_F(UnderXvfb, ZenAndNoSplashStayInTheSettings) {
  EXPECT_EQ(runAndClose({"--zen", "--no-splash"}), 0);
  std::string cfg = settings();
  EXPECT_NE(cfg.find("\nzen = 1\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\nsplash = 0\n"), std::string::npos) << cfg;
}

// A person's session with real X key and pointer events: the saved file
// holds what was typed, and the node dragged, undone and redone has moved.
TEST_F(UnderXvfb, KeysAndPointerEditAMap) {
  Map m;
  m.title = "Session";
  const NodeId root = m.add(100, 100, "Root", 208);
  m.zoom = 1;
  const std::string file = home + "/session.vkmap";
  std::string err;
  ASSERT_TRUE(m.save(file, err)) << err;
  EXPECT_EQ(runAndClose({"--no-splash", file}, "window_session.py"), 0);
  test::Outcome outline = test::runProgram({"--outline", file});
  // Return after the child opened a sibling; Escape left it empty but
  // kept it, since it hangs under the new node.
  EXPECT_EQ(outline.out, "# Session\n\n- Root\n- Field notes\n  - Child\n  - (untitled)\n") << outline;
  Map back;
  ASSERT_TRUE(back.load(file, err)) << err;
  EXPECT_FLOAT_EQ(back.find(root)->x, 200);
  EXPECT_FLOAT_EQ(back.find(root)->y, 140);
}

}  // namespace
}  // namespace velku
