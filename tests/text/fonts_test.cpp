/*
 * Checks how font files are found and loaded: the ordered list of candidate paths, the first one
 * that exists, fonts chosen from Config, rounding of scaled sizes, and loading faces into an
 * engine's slots. The candidate search reads HOME and USERPROFILE through SDL's environment, so
 * those tests set them there, write placeholder files under the test home and remove them again.
 * FontLoading runs on a real engine and skips itself when an installed font it needs is missing.
 */
#include "text/fonts.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "test_home.h"

namespace velku {
namespace {

using test::kMono;
using test::kRunic;
using test::kSerif;

// Returns list.size() when p is absent, so a missing entry sorts after any entry that is present.
size_t position(const std::vector<std::string>& list, const std::string& p) {
  return size_t(std::find(list.begin(), list.end(), p) - list.begin());
}

// The first candidate is assets/fonts beside the program, a relative path when the program folder
// is empty; the second is under the home folder.
TEST(FontCandidates, BesideTheProgramThenHomeThenSystem) {
  auto serif = fontCandidates(false, "/opt/velku/", "/home/u");
  ASSERT_GE(serif.size(), 4u);
  EXPECT_EQ(serif[0], "/opt/velku/assets/fonts/serif.otf");
  EXPECT_EQ(serif[1], "/home/u/Projects/morvath/fonts/TesnaFull.otf");
  auto mono = fontCandidates(true, "", "/home/u");
  EXPECT_EQ(mono[0], "assets/fonts/mono.otf");
  EXPECT_EQ(mono[1], "/home/u/Projects/morvath/fonts/TesnaMono.otf");
  // With no home the home entry is left out, so the list is one shorter and every later entry
  // moves up one place.
  auto noHome = fontCandidates(true, "/b/", "");
  EXPECT_EQ(noHome.size(), mono.size() - 1);
  EXPECT_EQ(noHome[1], mono[2]);
}

// Serif and mono searches look at the same set of files in different orders: each puts its own
// kind first and still ends with the other kind.
TEST(FontCandidates, EachSearchPrefersItsOwnKindAndFallsThrough) {
  auto serif = fontCandidates(false, "", "");
  auto mono = fontCandidates(true, "", "");
  EXPECT_LT(position(serif, kSerif), position(serif, kMono));
  EXPECT_LT(position(mono, kMono), position(mono, kSerif));
  EXPECT_LT(position(mono, kSerif), mono.size());  // a mono search ends at serif faces
  EXPECT_LT(position(serif, "C:/Windows/Fonts/georgia.ttf"), position(serif, kSerif));
  EXPECT_EQ(serif.back(), "C:/Windows/Fonts/consola.ttf");
  // Index 0 is the file beside the program and differs between the two kinds, so it is left out of
  // the comparison.
  std::sort(serif.begin() + 1, serif.end());
  std::sort(mono.begin() + 1, mono.end());
  EXPECT_TRUE(std::equal(serif.begin() + 1, serif.end(), mono.begin() + 1));
}

TEST(FindFont, FindsTheInstalledFacesOfEachKind) {
  if (!test::exists(kSerif) || !test::exists(kMono) || !test::exists(kRunic))
    GTEST_SKIP() << "DejaVu or Noto fonts missing";
  EXPECT_EQ(findSystemFont(false), kSerif);
  EXPECT_EQ(findSystemFont(true), kMono);
  EXPECT_EQ(findRuneFont(), kRunic);
}

// SDL reads the environment through its own copy, so the tests change that.
void setEnv(const char* name, const std::string* value) {
  // A null value unsets the variable, which setEnv's callers use to restore the environment.
  SDL_Environment* env = SDL_GetEnvironment();
  if (value) SDL_SetEnvironmentVariable(env, name, value->c_str(), true);
  else SDL_UnsetEnvironmentVariable(env, name);
}

TEST(FindFont, HomeFaceComesBeforeTheSystemsAndUserProfileBeforeHome) {
  std::string home = (test::tempRoot() / "home").string();
  std::string profile = (test::tempRoot() / "profile").string();
  // The file holds only "x", so the search picks a file because it exists, not because it is a
  // valid font.
  std::string serif = test::writeTemp("home/Projects/morvath/fonts/TesnaFull.otf", "x");
  std::string other = test::writeTemp("profile/Projects/morvath/fonts/TesnaFull.otf", "x");
  EXPECT_EQ(findSystemFont(false), serif);
  setEnv("USERPROFILE", &profile);
  EXPECT_EQ(findSystemFont(false), other);
  setEnv("USERPROFILE", nullptr);
  // With neither variable set, only system paths are left, and the result is the installed face or
  // an empty string.
  setEnv("HOME", nullptr);
  EXPECT_EQ(findSystemFont(false), test::exists(kSerif) ? kSerif : "");
  setEnv("HOME", &home);
  std::filesystem::remove_all(test::tempRoot() / "home/Projects");
  std::filesystem::remove_all(test::tempRoot() / "profile");
}

// An empty USERPROFILE must not hide the candidate under HOME.
TEST(FindFont, AnEmptyUserProfileCountsAsUnset) {
  std::string serif = test::writeTemp("home/Projects/morvath/fonts/TesnaFull.otf", "x");
  const std::string empty;
  setEnv("USERPROFILE", &empty);
  EXPECT_EQ(findSystemFont(false), serif);
  setEnv("USERPROFILE", nullptr);
  std::filesystem::remove_all(test::tempRoot() / "home/Projects");
}

// The result is taken before the cleanup, and the skip comes after it, so the folder is removed
// even when the test is skipped.
TEST(FindFont, AFolderIsNoFont) {
  std::filesystem::create_directories(test::tempRoot() / "home/Projects/morvath/fonts/TesnaMono.otf");
  std::string found = findSystemFont(true);
  std::filesystem::remove_all(test::tempRoot() / "home/Projects");
  if (!test::exists(kMono)) GTEST_SKIP();
  EXPECT_EQ(found, kMono);
}

// Configured paths are taken as they are and are not checked for existence, so chooseFonts still
// succeeds; an empty Config falls back to discovery.
TEST(ChooseFonts, ConfiguredPathsWinAndMonoFallsBackToSerif) {
  Config cfg;
  cfg.serif_font = "/nowhere/serif.ttf";
  cfg.mono_font = "/nowhere/mono.ttf";
  FontPaths fonts;
  std::string err;
  ASSERT_TRUE(chooseFonts(cfg, fonts, err));
  EXPECT_EQ(fonts.serif, "/nowhere/serif.ttf");
  EXPECT_EQ(fonts.mono, "/nowhere/mono.ttf");
  if (!test::exists(kSerif)) GTEST_SKIP();
  cfg = Config{};
  ASSERT_TRUE(chooseFonts(cfg, fonts, err));
  EXPECT_EQ(fonts.serif, kSerif);
}

// 19 × 1.5 is exactly 28.5 and rounds to 29; 13 × 0.2 is 2.6 and rounds to 3.
TEST(ScaledPixels, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(scaledPixels(19, 1.5f), 29);  // 28.5
  EXPECT_EQ(scaledPixels(11.5f, 1), 12);
  EXPECT_EQ(scaledPixels(13, 0.2f), 3);
}

// The discovery pieces on a real engine, as the application calls them.
class FontLoading : public test::EngineTest {
 protected:
  // The skip comes before the engine is set up, so a missing face never starts an engine.
  void SetUp() override {
    if (!test::exists(kRunic)) GTEST_SKIP() << "Noto Sans Runic missing";
    EngineTest::SetUp();
  }
  // Four narrow letters come out shorter than four wide ones only in a proportional face; in a
  // monospaced face the widths are equal.
  bool proportional(FaceSlot slot) {
    return lineWidth(text.shape(slot, "iiii")) < lineWidth(text.shape(slot, "MMMM"));
  }
  Config cfg;
};

TEST_F(FontLoading, CanvasFacesLoadAtTheirScaledSizes) {
  FontPaths fonts{kSerif, kMono};
  std::string err;
  // The title uses the serif file at 19 × 2; body and ui use the mono file, with ui at 11.5 × 1.
  ASSERT_TRUE(loadCanvasFaces(text, cfg, fonts, 2, 1, err)) << err;
  EXPECT_TRUE(proportional(FaceSlot::Title));
  EXPECT_FALSE(proportional(FaceSlot::Body));
  EXPECT_FALSE(proportional(FaceSlot::Ui));
  float title = text.metrics[int(FaceSlot::Title)].lineHeight;
  ASSERT_TRUE(text.loadFace(FaceSlot::Mark, kSerif, 38, 400, err));
  // A serif face loaded at 38 pixels gives the same line height, which confirms that the title
  // size was scaled by 2.
  EXPECT_EQ(title, text.metrics[int(FaceSlot::Mark)].lineHeight);  // 19 x 2
  float ui = text.metrics[int(FaceSlot::Ui)].lineHeight;
  ASSERT_TRUE(text.loadFace(FaceSlot::Mark, kMono, 12, 400, err));  // 11.5 x 1
  EXPECT_EQ(ui, text.metrics[int(FaceSlot::Mark)].lineHeight);
}

TEST_F(FontLoading, MissingSerifFailsWithTheTitlesMessage) {
  FontPaths fonts{"/nowhere/serif.ttf", kMono};
  std::string err;
  EXPECT_FALSE(loadCanvasFaces(text, cfg, fonts, 1, 1, err));
  EXPECT_EQ(err, "cannot read font: /nowhere/serif.ttf");
  // The title is loaded first from the serif file, so when it fails the body slot is never loaded.
  EXPECT_FALSE(text.faceLoaded(FaceSlot::Body));
}

// loadCanvasFaces still returns true but reports the missing file in err, and body and ui then use
// the proportional serif face.
TEST_F(FontLoading, MissingMonoFallsBackToSerif) {
  FontPaths fonts{kSerif, "/nowhere/mono.ttf"};
  std::string err;
  EXPECT_TRUE(loadCanvasFaces(text, cfg, fonts, 1, 1, err));
  EXPECT_EQ(err, "cannot read font: /nowhere/mono.ttf");
  EXPECT_TRUE(proportional(FaceSlot::Body));
  EXPECT_TRUE(proportional(FaceSlot::Ui));
}

// loadMarkFaces returns the path of the runic face it found; the set holds 24 glyphs, starting
// with the glyph for code point 0x16A0.
TEST_F(FontLoading, MarkFacesAndTheRunicSet) {
  FontPaths fonts{kSerif, kMono};
  std::string err;
  EXPECT_EQ(loadMarkFaces(text, cfg, fonts, 1, err), kRunic);
  EXPECT_TRUE(text.faceLoaded(FaceSlot::Mark));
  RuneSet set = buildRuneSet(text);
  EXPECT_TRUE(set.runic);
  EXPECT_EQ(set.glyphs.size(), 24u);
  EXPECT_EQ(set.glyphs[0], text.glyphIndex(FaceSlot::Runes, 0x16A0));
}

TEST_F(FontLoading, FaceWithoutRunesGivesTheLatinSample) {
  if (!test::exists(test::kLatinOnly)) GTEST_SKIP();
  std::string err;
  ASSERT_TRUE(text.loadFace(FaceSlot::Runes, test::kLatinOnly, 34, 400, err)) << err;
  // This face has no glyph for 0x16A0, so the set uses 20 Latin glyphs instead, from 'I' through
  // 0xD0.
  ASSERT_EQ(text.glyphIndex(FaceSlot::Runes, 0x16A0), 0u);
  RuneSet set = buildRuneSet(text);
  EXPECT_FALSE(set.runic);
  ASSERT_EQ(set.glyphs.size(), 20u);
  EXPECT_EQ(set.glyphs[0], text.glyphIndex(FaceSlot::Runes, 'I'));
  EXPECT_EQ(set.glyphs[19], text.glyphIndex(FaceSlot::Runes, 0xD0));
}

// With no face in the Runes slot the set is empty and not marked runic.
TEST_F(FontLoading, EmptySlotGivesAnEmptySet) {
  RuneSet set = buildRuneSet(text);
  EXPECT_FALSE(set.runic);
  EXPECT_TRUE(set.glyphs.empty());
}

}  // namespace
}  // namespace velku
