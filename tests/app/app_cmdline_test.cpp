// The ":" line's history (kept across runs in the preferences folder) and
// its Tab completion, driven by keys through App::handle.
#include <SDL3/SDL.h>

#include <algorithm>
#include <filesystem>

#include "input_fixture.h"
#include "support.h"

namespace velku {
namespace {

using test::Input;

class CommandLine : public Input {
 protected:
  // Each call opens the line with shift and semicolon, types the text and presses Return, so each
  // call adds one line to the history.
  void run(const std::string& line) {
    press(SDLK_SEMICOLON, ":", SDL_KMOD_LSHIFT);
    type(line.c_str());
    key(SDLK_RETURN);
  }
  // This only opens the line, leaving it for the keys that follow.
  void colon() { press(SDLK_SEMICOLON, ":", SDL_KMOD_LSHIFT); }
};

TEST_F(CommandLine, UpAndDownWalkTheLinesRun) {
  run("title one");
  run("title two");
  colon();
  type("half");
  key(SDLK_UP);
  EXPECT_EQ(app->cmdText, "title two");
  EXPECT_EQ(app->cmdCursor, app->cmdText.size());
  key(SDLK_UP);
  EXPECT_EQ(app->cmdText, "title one");
  key(SDLK_UP);  // no older line: it stays
  EXPECT_EQ(app->cmdText, "title one");
  key(SDLK_DOWN);
  key(SDLK_DOWN);  // back to what was typed
  EXPECT_EQ(app->cmdText, "half");
  key(SDLK_UP);
  // Return on the recalled line runs it, so the map's title becomes the argument "two".
  key(SDLK_RETURN);
  EXPECT_EQ(app->map.title, "two");
}

// The last 100 lines go to the "history" file and come back in a new run.
TEST_F(CommandLine, TheLast100AreKeptForTheNextRun) {
  // The history file lives under prefPath, so an empty path would leave nothing to read back.
  ASSERT_FALSE(app->prefPath.empty());
  // 105 runs, t0 to t104: keeping the last 100 drops t0 to t4, so the file starts at t5 and ends
  // at t104, one line each.
  for (int i = 0; i < 105; ++i) run("title t" + std::to_string(i));
  const std::string bytes = test::readFile(app->prefPath + "history");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 100);
  EXPECT_TRUE(bytes.starts_with("title t5\n"));
  EXPECT_TRUE(bytes.ends_with("title t104\n"));
  // Clearing the lines and the read flag makes the next Up read the file again, as a fresh start
  // would.
  app->cmdHistory.clear();  // as a new run starts
  app->cmdHistoryRead = false;
  colon();
  key(SDLK_UP);
  EXPECT_EQ(app->cmdText, "title t104");
}

struct Completion {
  const char* name;
  const char* typed;
  int tabs;
  const char* line;
};

// gtest names each row by its name field instead of printing its bytes.
void PrintTo(const Completion& c, std::ostream* os) { *os << c.name; }

class Completes : public CommandLine, public ::testing::WithParamInterface<Completion> {};

TEST_P(Completes, TabGivesTheLine) {
  colon();
  type(GetParam().typed);
  for (int i = 0; i < GetParam().tabs; ++i) key(SDLK_TAB);
  // On a failure the hint is printed, showing the candidates Tab saw.
  EXPECT_EQ(app->cmdText, GetParam().line) << app->cmdHint;
}

// The "zoom" rows show that repeated Tab steps through the matching words and wraps round; with no
// match the text stays as typed.
const Completion kCompletions[] = {
    {"AWord", "disc", 1, "disconnect"},
    {"CyclesTheWords", "zoom", 2, "zoomout"},
    {"AndRoundAgain", "zoom", 3, "zoomin"},
    {"ASetting", "set cu", 1, "set curved"},
    {"AnAccent", "accent em", 1, "accent ember"},
    {"NothingToComplete", "xyz", 1, "xyz"},
};

INSTANTIATE_TEST_SUITE_P(Tab, Completes, ::testing::ValuesIn(kCompletions),
                         [](const auto& row) { return std::string(row.param.name); });

// Tab first fills the part both files share, "maps/". On "re" it takes the first match and
// brackets it in the hint, and shift with Tab steps back.
TEST_F(CommandLine, TabCompletesPathsAndShowsTheCandidates) {
  std::filesystem::create_directory(dir + "/maps");
  test::writeFile(dir + "/maps/reading.vkmap", "");
  test::writeFile(dir + "/maps/research.vkmap", "");
  colon();
  type(("e " + dir + "/ma").c_str());
  key(SDLK_TAB);
  EXPECT_EQ(app->cmdText, "e " + dir + "/maps/");
  type("re");
  key(SDLK_TAB);
  EXPECT_EQ(app->cmdText, "e " + dir + "/maps/reading.vkmap");
  EXPECT_EQ(app->cmdHint, "[reading.vkmap]  research.vkmap");
  key(SDLK_TAB);
  EXPECT_EQ(app->cmdText, "e " + dir + "/maps/research.vkmap");
  key(SDLK_TAB, SDL_KMOD_LSHIFT);
  EXPECT_EQ(app->cmdText, "e " + dir + "/maps/reading.vkmap");
}

}  // namespace
}  // namespace velku
