// The keyboard end to end under Xvfb with real key events: the text field,
// the clipboard between titles, branches with their documents copied and
// pasted, an outline from another program's clipboard; the saved map read
// back by the batch modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "map/map.h"
#include "run_program.h"
#include "support.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

using test::UnderXvfb;

TEST_F(UnderXvfb, TextAndBranchesGoThroughTheClipboard) {
  Map m;
  m.title = "Keys";
  const NodeId branch = m.add(100, 250, "Branch", 208);
  const NodeId leaf = m.add(400, 250, "Leaf", 208);
  m.connect(branch, leaf, "why");
  m.attach(branch, "notes.txt", "the notes");
  m.add(100, 400, "Target", 208);
  m.zoom = 1;
  const std::string file = home + "/keys.vkmap";
  std::string err;
  ASSERT_TRUE(m.save(file, err)) << err;
  EXPECT_EQ(runAndClose({"--no-splash", file}, "window_keyboard.py", {file}), 0);

  const test::Outcome outline = test::runProgram({"--outline", file});
  EXPECT_EQ(outline.out,
            "# Keys\n\n"
            "- Branch  [notes.txt]\n  - Leaf\n"
            "- Target beta\n  - Branch  [notes (2).txt]\n    - Leaf\n"
            "- alpha \n"
            "- Reading\n  - Paper one\n  - Paper two\n")
      << outline;
  const std::string out = home + "/docs";
  const test::Outcome extract = test::runProgram({"--extract", file, out});
  EXPECT_EQ(extract.status, 0) << extract;
  EXPECT_EQ(test::readFile(out + "/notes.txt"), "the notes");
  EXPECT_EQ(test::readFile(out + "/notes (2).txt"), "the notes");
  Map back;
  ASSERT_TRUE(back.load(file, err)) << err;
  int labelled = 0;
  for (const Edge& e : back.edges) labelled += e.label == "why";
  EXPECT_EQ(labelled, 2);  // the pasted branch kept its link and label
}

}  // namespace
}  // namespace velku
