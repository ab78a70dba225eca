// The editor's file dialogs end to end under Xvfb with zenity as the dialog
// program: a path typed into the real chooser opens a map, and a file
// attached through it comes back byte for byte from the saved map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "map/map.h"
#include "run_program.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

class DialogsUnderXvfb : public test::UnderXvfb {
 protected:
  void SetUp() override {
    UnderXvfb::SetUp();
    if (access("/usr/bin/zenity", X_OK) != 0) GTEST_SKIP() << "no zenity";
  }
  // A map with one node, "Root", at world (100, 100), seen from the origin at zoom 1.
  std::string rootMap(const std::string& name) {
    Map m;
    m.title = "Dialogs";
    m.add(100, 100, "Root", 208);
    m.zoom = 1;
    const std::string file = home + "/" + name;
    std::string err;
    EXPECT_TRUE(m.save(file, err)) << err;
    return file;
  }
};

TEST_F(DialogsUnderXvfb, CtrlOOpensTheMapChosenInTheDialog) {
  const std::string chosen = rootMap("chosen.vkmap");
  const std::string outline = home + "/chosen.md";
  EXPECT_EQ(runAndClose({"--no-splash"}, "window_dialogs.py", {"open", chosen, outline}), 0);
  EXPECT_EQ(test::readFile(outline), "# Dialogs\n\n- Root\n");
}

TEST_F(DialogsUnderXvfb, CtrlDAttachesAFileThatExtractGivesBack) {
  std::string paper = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
  if (!std::filesystem::exists(paper)) {  // documentation left out of the system: a PDF of our own
    paper = home + "/paper.pdf";
    test::Outcome printed = test::runProgram({"--pdf", rootMap("print.vkmap"), paper});
    ASSERT_EQ(printed.status, 0) << printed;
  }
  const std::string file = rootMap("attach.vkmap");
  EXPECT_EQ(runAndClose({"--no-splash", file}, "window_dialogs.py", {"attach", paper}), 0);
  test::Outcome extracted = test::runProgram({"--extract", file, home + "/out"});
  EXPECT_EQ(extracted.out, "1 documents written to " + home + "/out\n") << extracted;
  const std::string name = std::filesystem::path(paper).filename().string();
  EXPECT_EQ(test::readFile(home + "/out/" + name), test::readFile(paper));
}

}  // namespace
}  // namespace velku
