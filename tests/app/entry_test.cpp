#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/entry.h"
#include "run_program.h"
#include "version.h"

namespace velku {
namespace {

using test::Outcome;
using test::runProgram;

// The usage text as the program must print it, kept verbatim in a file.
std::string usageText() {
  std::ifstream in(std::string(VELKU_SOURCE_DIR) + "/tests/app/fixtures/usage.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What --version prints, with the version the build was given.
std::string versionLine() { return std::string("velku mapper ") + kVersion + "\n"; }

struct EntryCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // "usage" stands for the usage text
  std::string err;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }


class Entry : public testing::TestWithParam<EntryCase> {};

TEST_P(Entry, PrintsAndExitsAsSpecified) {
  const EntryCase& c = GetParam();
  Outcome r = runProgram(c.args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(r.out, c.out == "usage" ? usageText() : c.out) << r;
  EXPECT_EQ(r.err, c.err) << r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Entry,
    testing::Values(
        EntryCase{"Help", {"--help"}, 0, "usage", ""},
        EntryCase{"ShortHelp", {"-h"}, 0, "usage", ""},
        EntryCase{"Version", {"--version"}, 0, versionLine(), ""},
        EntryCase{"HelpAfterAMapPath", {"some.vkmap", "--help"}, 0, "usage", ""},
        EntryCase{"HelpAfterWindowOptions", {"--zen", "--size", "3x4", "--help"}, 0, "usage", ""},
        EntryCase{"CheckAlone", {"--check"}, 2, "", "missing a file\n"},
        EntryCase{"OutlineAlone", {"--outline"}, 2, "", "missing a file\n"},
        EntryCase{"PdfAlone", {"--pdf"}, 2, "", "missing a file\n"},
        EntryCase{"ExtractAlone", {"--extract"}, 2, "", "missing a file\n"},
        EntryCase{"ImportAlone", {"--import"}, 2, "", "missing a file\n"},
        EntryCase{"ImportWithoutOutput", {"--import", "notes.md"}, 2, "", "missing an output .vkmap\n"},
        EntryCase{"AttachWithTwoOperands", {"--attach", "a.vkmap", "1"}, 2, "",
                  "missing <file.vkmap> <node id> <document>\n"},
        EntryCase{"AttachAlone", {"--attach"}, 2, "", "missing <file.vkmap> <node id> <document>\n"},
        // The first batch option decides; what follows it is only its operand.
        EntryCase{"CheckBeforeHelp", {"--check", "--help"}, 1, "", "cannot read --help\n"},
        EntryCase{"ShotOperandActsAsAnOption", {"--shot", "--check"}, 2, "", "missing a file\n"},
        EntryCase{"VersionBeforeCheck", {"--version", "--check"}, 0, versionLine(), ""}),
    [](const testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

TEST(EntryWindowOptions, CollectsTheSecondPass) {
  WindowOptions o = windowOptions({"a.vkmap", "--zen", "--do", "new;fit", "--no-splash", "b.vkmap", "--shot",
                                   "out.png", "--size", "640x480", "--splash-shot", "--unknown", "-x"});
  WindowOptions want;
  want.mapPath = "b.vkmap";
  want.script = "new;fit";
  want.shotPath = "out.png";
  want.frameW = 640;
  want.frameH = 480;
  want.splashShot = want.noSplash = want.zen = true;
  EXPECT_EQ(o, want);
}

TEST(EntryWindowOptions, SizeWithoutAnXAndTrailingOptionsChangeNothing) {
  WindowOptions o = windowOptions({"--size", "640", "--do"});
  EXPECT_EQ(o, WindowOptions{});
  o = windowOptions({"--do", "a", "--do", "b", "--shot"});
  EXPECT_EQ(o.script, "b");
  EXPECT_EQ(o.shotPath, "");
  o = windowOptions({"--size", "wide x 90"});
  EXPECT_EQ(o.frameW, 0);
  EXPECT_EQ(o.frameH, 90);
  o = windowOptions({"--shot", "x.png", ""});
  EXPECT_EQ(o.mapPath, "");
}

}  // namespace
}  // namespace velku
