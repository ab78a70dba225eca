/*
 * Checks the settings file a Config reads and writes: saving the defaults gives a fixed text,
 * loading it restores every field, and values go round trip through save and load. Loading is
 * tested line by line through a table of small files, each with its own check of the fields it
 * touches, with settingsText printed when a check fails. Save is tested against a missing folder,
 * a read-only file and a symbolic link. The last tests find the settings folder from XDG_DATA_HOME
 * and HOME, which the test home sets up and some tests change and put back.
 */
#include "text/config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "test_home.h"

namespace velku {
namespace {

using test::readFile;
using test::writeTemp;

// The exact text Config{}.save writes, comments and blank lines included; any change to a default
// or to the comments must change this text too.
const char* const kDefaultText =
    "# velku mapper. Written on exit; edit it while the map is closed.\n"
    "# Empty font paths mean discover one -- see findSystemFont.\n"
    "serif_font = \n"
    "mono_font = \n"
    "title_size = 19\n"
    "body_size = 13\n"
    "ui_font_size = 11.5\n"
    "weight = 400\n"
    "gamma = 1.18\n"
    "features = calt,liga,kern\n"
    "\n"
    "# The canvas. node_width sets where titles wrap, which is the one\n"
    "# number that decides how a map reads.\n"
    "node_width = 208\n"
    "node_min_height = 46\n"
    "node_pad = 11\n"
    "zoom = 1\n"
    "dots = 1\n"
    "zen = 0\n"
    "curved_edges = 1\n"
    "show_bodies = 1\n"
    "tidy_gap_x = 74\n"
    "tidy_gap_y = 18\n"
    "\n"
    "# The startup mark. splash_ms is how long it lingers.\n"
    "splash = 1\n"
    "splash_ms = 1200\n"
    "\n"
    "# Printing. Ink on cream, landscape by default.\n"
    "pdf_margin_pt = 36\n"
    "pdf_a4 = 0\n"
    "pdf_landscape = 1\n";

TEST(Config, DefaultsSaveAsTheDocumentedText) {
  // The file starts with other text, so an exact match shows that save replaces the file rather
  // than adding to it.
  std::string path = writeTemp("defaults.cfg", "old text that must go");
  ASSERT_TRUE(Config{}.save(path));
  EXPECT_EQ(readFile(path), kDefaultText);
}

// Fields changed before the load must return to their defaults; the empty serif_font line has to
// clear "x", not leave it.
TEST(Config, DefaultTextLoadsBackAsDefaults) {
  Config c;
  c.zoom = 3;
  c.serif_font = "x";
  ASSERT_TRUE(c.load(writeTemp("defaults.cfg", kDefaultText)));
  EXPECT_EQ(settingsText(c), kDefaultText);
}

// Every field gets a value other than its default, including a path with a space and a '#', a
// feature list with a comma and a minus, and a negative splash_ms.
TEST(Config, RoundTripsEveryValue) {
  Config c;
  c.serif_font = "/fonts/My Serif.otf";
  c.mono_font = "/fonts/mono#1.ttf";
  c.title_size = 22.25f;
  c.body_size = 14;
  c.ui_font_size = 12.5f;
  c.weight = 650;
  c.gamma = 1.5f;
  c.features = "kern, -liga";
  c.node_width = 300;
  c.node_min_height = 50;
  c.node_pad = 9;
  c.zoom = 0.15f;
  c.dots = false;
  c.zen = true;
  c.curved_edges = false;
  c.show_bodies = false;
  c.tidy_gap_x = 80;
  c.tidy_gap_y = 20;
  c.splash = false;
  c.splash_ms = -5;
  c.pdf_margin_pt = 24;
  c.pdf_a4 = true;
  c.pdf_landscape = false;
  std::string path = writeTemp("round.cfg", "");
  ASSERT_TRUE(c.save(path));
  Config back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(settingsText(back), settingsText(c));
  EXPECT_EQ(back.serif_font, c.serif_font);
  EXPECT_EQ(back.features, c.features);
  EXPECT_FLOAT_EQ(back.zoom, 0.15f);
  EXPECT_EQ(back.splash_ms, -5);
  EXPECT_TRUE(back.zen);
  EXPECT_TRUE(back.pdf_a4);
}

// 1.23456789 is written rounded to six significant digits, 1.23457, and that is also what reads
// back.
TEST(Config, FloatsKeepSixSignificantDigits) {
  Config c;
  c.node_pad = 1.23456789f;
  std::string path = writeTemp("digits.cfg", "");
  ASSERT_TRUE(c.save(path));
  EXPECT_NE(readFile(path).find("node_pad = 1.23457\n"), std::string::npos);
  Config back;
  ASSERT_TRUE(back.load(path));
  EXPECT_FLOAT_EQ(back.node_pad, 1.23457f);
}

// load returns false and leaves every field as it was; zoom 50 shows that the range checks run
// only on values read from a file.
TEST(Config, MissingFileChangesNothing) {
  Config c;
  c.zoom = 50;  // out of range, yet no limit is applied without a file
  EXPECT_FALSE(c.load((test::tempRoot() / "absent.cfg").string()));
  EXPECT_EQ(c.zoom, 50);
}

// The folder in the path does not exist, so the file cannot be created and save returns false.
TEST(Config, SaveFailsWhenTheFileCannotBeOpened) {
  EXPECT_FALSE(Config{}.save((test::tempRoot() / "no-such-dir" / "x.cfg").string()));
}

// Even root, who may write any file, leaves a settings file alone that its
// user made read-only.
TEST(Config, SaveLeavesAReadOnlyFileUntouched) {
  const std::string path = writeTemp("readonly.cfg", "zoom = 2\n");
  // Mode 0444 takes write permission away; the final chmod gives it back once the test is done.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(Config{}.save(path));
  EXPECT_EQ(readFile(path), "zoom = 2\n");
  ::chmod(path.c_str(), 0644);
}

// The file is replaced whole through the one writer: the old one stays
// until the new one is complete, no temporary file is left, and a link to
// the settings stays a link.
TEST(Config, SaveReplacesTheFileWholeAndKeepsALink) {
  // The link uses a relative target, so save has to follow it to real/settings.cfg instead of
  // writing a new file named link.cfg.
  const std::filesystem::path folder = test::tempRoot() / "replaced";
  std::filesystem::create_directories(folder / "real");
  test::writeFile((folder / "real/settings.cfg").string(), "zoom = 2\n");
  std::filesystem::create_symlink("real/settings.cfg", folder / "link.cfg");
  ASSERT_TRUE(Config{}.save((folder / "link.cfg").string()));
  EXPECT_EQ(readFile((folder / "real/settings.cfg").string()), kDefaultText);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.cfg"));
  // The only entry in the target's folder must be settings.cfg, so a leftover temporary file
  // written beside it would fail this count.
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder / "real")) ++names;
  EXPECT_EQ(names, 1u);
}

// check is a function because each case looks at different fields and compares them in different
// ways.
struct LoadCase {
  const char* name;
  const char* text;
  std::function<bool(const Config&)> check;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class ConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConfigLoad, Reads) {
  Config c;
  ASSERT_TRUE(c.load(writeTemp("case.cfg", GetParam().text)));
  EXPECT_TRUE(GetParam().check(c)) << "loaded:\n" << settingsText(c);
}

// Zoom outside its range, or not finite, becomes 1 rather than being held to a limit; most other
// numbers are held to a range, and a value that is not finite keeps its default.
const LoadCase kLoadCases[] = {
    {"ZoomAboveEightIsOne", "zoom = 12\n", [](const Config& c) { return c.zoom == 1; }},
    {"ZoomBelowTenthIsOne", "zoom = 0.05\n", [](const Config& c) { return c.zoom == 1; }},
    {"ZoomInRangeStays", "zoom = 0.15\n", [](const Config& c) { return c.zoom == 0.15f; }},
    {"ZoomNanIsOne", "zoom = nan\n", [](const Config& c) { return c.zoom == 1; }},
    {"ZoomInfinityIsOne", "zoom = inf\n", [](const Config& c) { return c.zoom == 1; }},
    {"TitleSizeWordIsSix", "title_size = large\n", [](const Config& c) { return c.title_size == 6; }},
    {"TitleSizeNanKeepsTheDefault", "title_size = NaN\n",
     [](const Config& c) { return c.title_size == 19; }},
    {"TitleSizeInfinityKeepsTheDefault", "title_size = infinity\n",
     [](const Config& c) { return c.title_size == 19; }},
    {"NonFiniteValuesKeepTheirDefaults",
     "node_min_height = inf\nnode_pad = nan\ngamma = -inf\ntidy_gap_x = 1e39\n",
     [](const Config& c) {
       // 1e39 is past the largest float, so it counts as not finite and tidy_gap_x keeps 74, the
       // same as inf and nan do.
       return c.node_min_height == 46 && c.node_pad == 11 && c.gamma == 1.18f && c.tidy_gap_x == 74;
     }},
    {"HugeValuesAreHeldToTheirRange",
     "title_size = 1e30\nbody_size = 5000\nui_font_size = -1e20\nweight = 1e9\ngamma = 1e38\n"
     "node_width = 1e38\nnode_min_height = 1e38\nnode_pad = -1e38\ntidy_gap_y = -1e12\n"
     "pdf_margin_pt = 1e38\n",
     [](const Config& c) {
       // The limits this case shows: font sizes and margin within ±1000, weight 1000, gamma 100,
       // node sizes 10000, node_pad -1000 and tidy_gap_y -10000.
       return c.title_size == 1000 && c.body_size == 1000 && c.ui_font_size == -1000 &&
              c.weight == 1000 && c.gamma == 100 && c.node_width == 10000 &&
              c.node_min_height == 10000 && c.node_pad == -1000 && c.tidy_gap_y == -10000 &&
              c.pdf_margin_pt == 1000;
     }},
    {"SplashMsPastThirtyTwoBitsIsClamped", "splash_ms = 99999999999\n",
     [](const Config& c) { return c.splash_ms == 2147483647; }},
    {"SplashMsFarNegativeIsClamped", "splash_ms = -4294967396\n",
     [](const Config& c) { return c.splash_ms == -2147483647 - 1; }},
    {"BodySizeBelowSixIsSix", "body_size = 2\n", [](const Config& c) { return c.body_size == 6; }},
    {"NodeWidthBelowSixtyIsSixty", "node_width = 10\n",
     [](const Config& c) { return c.node_width == 60; }},
    {"NumberWithTrailingText", "body_size = 14px\n", [](const Config& c) { return c.body_size == 14; }},
    {"ValuesWithinTheirRangeStay", "gamma = -3\nnode_pad = -1\n",
     [](const Config& c) { return c.gamma == -3 && c.node_pad == -1; }},
    {"SplashMsIsAnInteger", "splash_ms = 250ms\n", [](const Config& c) { return c.splash_ms == 250; }},
    {"BoolOnIsFalse", "dots = on\n", [](const Config& c) { return !c.dots; }},
    {"BoolUpperTrueIsFalse", "dots = TRUE\n", [](const Config& c) { return !c.dots; }},
    {"BoolYesIsTrue", "zen = yes\n", [](const Config& c) { return c.zen; }},
    {"BoolTrueIsTrue", "pdf_a4 = true\n", [](const Config& c) { return c.pdf_a4; }},
    {"NoBlanksAroundEquals", "zen=1\n", [](const Config& c) { return c.zen; }},
    {"IndentedCommentIsSkipped", "  \t# zoom = 3\n", [](const Config& c) { return c.zoom == 1; }},
    {"LineWithoutEqualsIsIgnored", "zoom 3\nnode_pad = 5\n",
     [](const Config& c) { return c.zoom == 1 && c.node_pad == 5; }},
    {"UnknownAndWrongCaseKeysIgnored", "Zoom = 3\ncolour = red\n",
     [](const Config& c) { return c.zoom == 1; }},
    {"LastValueWins", "node_pad = 5\nnode_pad = 7\n", [](const Config& c) { return c.node_pad == 7; }},
    {"HashAfterValueIsPartOfIt", "serif_font = /f/a#b.ttf # note\n",
     [](const Config& c) { return c.serif_font == "/f/a#b.ttf # note"; }},
    {"BlanksInsideValuesStay", "mono_font =  /my fonts/a  b.ttf \t\nfeatures = calt, liga\n",
     [](const Config& c) { return c.mono_font == "/my fonts/a  b.ttf" && c.features == "calt, liga"; }},
    {"EmptyValueClearsAString", "features =\n", [](const Config& c) { return c.features.empty(); }},
    {"CarriageReturnLineEnds", "zen = 1\r\ntidy_gap_x = 90\r\n",
     [](const Config& c) { return c.zen && c.tidy_gap_x == 90; }},
    {"LastLineWithoutNewline", "splash = 0", [](const Config& c) { return !c.splash; }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The name is put right after the folder, which ends in a slash; an empty folder gives the bare
// name.
TEST(PrefFile, AppendsTheNameOrStandsAlone) {
  EXPECT_EQ(prefFile("/home/u/.local/share/oskavel/velku-mapper/", kSettingsName),
            "/home/u/.local/share/oskavel/velku-mapper/velku-mapper.cfg");
  EXPECT_EQ(prefFile("", kSettingsName), "velku-mapper.cfg");
  EXPECT_EQ(prefFile("/p/", "open"), "/p/open");
}

// The path alone, for a mode that only reads settings, creates nothing.
TEST(PrefFile, PathWithoutTheFolderFollowsTheSameRule) {
  // XDG_DATA_HOME is changed to a folder that does not exist, which shows prefFolderPath only
  // builds the path and creates nothing.
  const std::string data = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", (data + "/elsewhere").c_str(), 1);
  EXPECT_EQ(prefFolderPath(), data + "/elsewhere/oskavel/velku-mapper/");
  EXPECT_FALSE(std::filesystem::exists(data + "/elsewhere"));
  unsetenv("XDG_DATA_HOME");
  // With XDG_DATA_HOME unset, the path falls back to .local/share under HOME, which the test home
  // sets to tempRoot/home.
  EXPECT_EQ(prefFolderPath(), (test::tempRoot() / "home").string() + "/.local/share/oskavel/velku-mapper/");
  const std::string home = std::getenv("HOME");
  unsetenv("HOME");
  // With neither variable set there is no folder, and the path is empty; both variables are put
  // back afterwards for the tests that follow.
  EXPECT_EQ(prefFolderPath(), "");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
}

// Unlike prefFolderPath, prefFolder creates the folder, here under tempRoot/data, and returns it
// with a trailing slash.
TEST(PrefFile, FolderIsTheUsersDataFolderAndExists) {
  std::string folder = prefFolder();
  EXPECT_EQ(folder, (test::tempRoot() / "data" / "oskavel" / "velku-mapper").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace velku
