// The ":" words through the --do script of the built program, as the
// screenshot mode echoes them, and the saved map read back as an outline.
#include <gtest/gtest.h>

#include "run_program.h"

namespace velku {
namespace {

using test::Outcome;
using test::runProgram;

TEST(Commands, ScriptEchoesEveryWordAndSavesWhatChanged) {
  test::TempDir dir;
  const std::string map = dir.file("plan.vkmap");
  test::writeFile(dir.file("plan.md"), "# Plan\n- Goals\n  - Cost\n- Time\n");
  ASSERT_EQ(runProgram({"--import", dir.file("plan.md"), map}).status, 0);
  const std::vector<std::string> env = {"SDL_VIDEO_DRIVER=dummy", "HOME=" + dir.file("home"),
                                        "XDG_DATA_HOME=" + dir.file("data")};
  const std::string script =
      "   quit;Quit;select 1 4;connect;select 2 3;label Why;dash;dash;select 3;edit Budget;body first line;"
      "link https://example.org;link -;accent gold;accent plum;width 80.7;width 59.9;title Plan B;set nodots;"
      "set no;set zoom=150;set gapx=inf;nosuch;select 1 4;disconnect;w";
  Outcome r = runProgram({"--shot", dir.file("shot.png"), map, "--do", script}, {}, env);
  EXPECT_EQ(r.status, 0) << r;
  const std::string echo = r.err.substr(r.err.find(": quit"));
  EXPECT_EQ(echo,
            ": quit                   -> opened plan.vkmap -- 4 nodes\n"
            ": Quit                   -> no such command: Quit (:help)\n"
            "select -> 2\n"
            ": connect                -> already linked\n"
            "select -> 2\n"
            ": label Why              -> labelled\n"
            ": dash                   -> dashed\n"
            ": dash                   -> solid\n"
            "select -> 1\n"
            ": edit Budget            -> titled\n"
            ": body first line        -> body set\n"
            ": link https://example.org -> link set\n"
            ": link -                 -> link cleared\n"
            ": accent gold            -> accent gold\n"
            ": accent plum            -> no such accent: plum (none, oxblood, gold, ember, vellum, dim)\n"
            ": width 80.7             -> 1 resized to 80\n"
            ": width 59.9             -> width must be at least 60\n"
            ": title Plan B           -> titled\n"
            ": set nodots             -> set dots\n"
            ": set no                 -> no such setting: \n"
            ": set zoom=150           -> set zoom\n"
            ": set gapx=inf           -> not a number: inf\n"
            ": nosuch                 -> no such command: nosuch (:help)\n"
            "select -> 2\n"
            ": disconnect             -> 1 unlinked\n"
            ": w                      -> saved plan.vkmap\n");
  Outcome outline = runProgram({"--outline", map});
  EXPECT_EQ(outline.out, "# Plan B\n\n- Plan\n  - Goals\n    - Budget\n      first line\n- Time\n") << outline;
}

}  // namespace
}  // namespace velku
