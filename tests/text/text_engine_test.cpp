#include "text/text_engine.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "test_home.h"

namespace velku {
namespace {

using test::kMono;
using test::kSerif;

// An engine on a software renderer.
class Engine : public test::EngineTest {
 protected:
  void load(FaceSlot slot, const std::string& path, float px, float weight = 400) {
    std::string err;
    ASSERT_TRUE(text.loadFace(slot, path, px, weight, err)) << err;
  }
  uint32_t index(FaceSlot slot, char32_t c) { return text.glyphIndex(slot, uint32_t(c)); }
  float width(FaceSlot slot, std::string_view s) { return lineWidth(text.shape(slot, s)); }
};

// ---- starting and loading

TEST_F(Engine, InitRunsOnce) {
  SDL_Texture* atlas = text.atlas;
  std::string err;
  EXPECT_TRUE(text.started());
  EXPECT_TRUE(text.init(renderer, err));
  EXPECT_EQ(text.atlas, atlas);
  EXPECT_EQ(text.atlasSize(), 1024);
}

TEST_F(Engine, InitWithoutRendererReportsTheAtlas) {
  TextEngine other;
  std::string err;
  EXPECT_FALSE(other.init(nullptr, err));
  EXPECT_EQ(err.rfind("glyph atlas allocation failed: ", 0), 0u) << err;
  EXPECT_GT(err.size(), std::string("glyph atlas allocation failed: ").size());
  EXPECT_FALSE(other.started());
}

TEST_F(Engine, ReleaseThenStartAgain) {
  load(FaceSlot::Title, kSerif, 19);
  text.release();
  EXPECT_FALSE(text.started());
  EXPECT_FALSE(text.faceLoaded(FaceSlot::Title));
  EXPECT_EQ(&text.shape(FaceSlot::Title, "a"), &TextEngine::kEmpty);
  std::string err;
  ASSERT_TRUE(text.init(renderer, err)) << err;
  load(FaceSlot::Title, kSerif, 19);
  EXPECT_GT(width(FaceSlot::Title, "a"), 0);
}

TEST(EngineUnstarted, RefusesEverything) {
  TextEngine text;
  std::string err;
  EXPECT_FALSE(text.loadFace(FaceSlot::Body, kSerif, 12, 400, err));
  EXPECT_EQ(err, "text engine not initialised");
  EXPECT_EQ(&text.shape(FaceSlot::Body, "abc"), &TextEngine::kEmpty);
  EXPECT_EQ(text.glyph(FaceSlot::Body, 1, 0), nullptr);
  EXPECT_EQ(text.glyphIndex(FaceSlot::Body, 'a'), 0u);
  text.setFeatures("kern");
  text.dropCaches();
  text.beginFrame();
  EXPECT_EQ(text.featureCount(), 0u);
}

// A bitmap font with a single 10 pixel strike, in BDF, which FreeType reads.
const char* const kBitmapFont =
    "STARTFONT 2.1\nFONT -test-fixed-medium-r-normal--10-100-75-75-c-60-iso10646-1\n"
    "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
    "FONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 600 0\n"
    "DWIDTH 6 0\nBBX 6 10 0 -2\nBITMAP\n00\n30\n48\n84\n84\nFC\n84\n84\n00\n00\nENDCHAR\n"
    "ENDFONT\n";

// What stands at a failing font path besides a file: a folder, or a pipe
// nobody writes to (reading it would wait forever).
enum class Standing { File, Folder, Pipe };

struct LoadFailure {
  const char* name;
  const char* file;      // written under the temporary root; null: not written
  const char* contents;
  float px;
  const char* message;   // the path is appended when it ends with ": "
  Standing standing = Standing::File;
};

std::ostream& operator<<(std::ostream& os, const LoadFailure& f) { return os << f.name; }

class EngineLoadFailure : public Engine, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(EngineLoadFailure, ReportsAndEmptiesTheSlot) {
  const LoadFailure& f = GetParam();
  load(FaceSlot::Body, kMono, 13);
  std::string path;
  if (f.file) path = f.contents ? test::writeTemp(f.file, f.contents)
                                : (test::tempRoot() / f.file).string();
  if (f.standing == Standing::Folder) std::filesystem::create_directories(path);
  if (f.standing == Standing::Pipe && !std::filesystem::exists(path)) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  }
  std::string err;
  EXPECT_FALSE(text.loadFace(FaceSlot::Body, path, f.px, 400, err));
  std::string expected = f.message;
  if (expected.ends_with(": ")) expected += path;
  EXPECT_EQ(err, expected);
  EXPECT_TRUE(text.faceLoaded(FaceSlot::Body));  // it was loaded once
  EXPECT_EQ(&text.shape(FaceSlot::Body, "abc"), &TextEngine::kEmpty);
  EXPECT_EQ(text.glyph(FaceSlot::Body, 1, 0), nullptr);
  EXPECT_EQ(text.glyphIndex(FaceSlot::Body, 'a'), 0u);
}

const LoadFailure kLoadFailures[] = {
    {"EmptyPath", nullptr, nullptr, 12, "no font file given"},
    {"MissingFile", "absent.ttf", nullptr, 12, "cannot read font: "},
    {"EmptyFile", "empty.ttf", "", 12, "cannot read font: "},
    {"Folder", "fonts.d", nullptr, 12, "cannot read font: ", Standing::Folder},
    {"Pipe", "font.fifo", nullptr, 12, "cannot read font: ", Standing::Pipe},
    {"NotAFont", "notes.ttf", "these are notes, not glyphs\n", 12, "not a usable font: "},
    // FreeType reads a BDF font, HarfBuzz cannot shape with it: every
    // character would come out as glyph 0.
    {"FormatHarfBuzzCannotShape", "fixed.bdf", kBitmapFont, 11.5f, "not a usable font: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineLoadFailure, ::testing::ValuesIn(kLoadFailures),
                         [](const auto& row) { return std::string(row.param.name); });

// A face of colour bitmaps only loads at its nearest size and its glyphs
// come out scaled to the size asked for, in colour.
TEST_F(Engine, ColourBitmapFaceIsScaledToTheSize) {
  if (!test::exists(test::kEmoji)) GTEST_SKIP() << "no colour emoji font installed";
  load(FaceSlot::Ui, test::kEmoji, 20);
  const uint32_t smile = index(FaceSlot::Ui, 0x1F600);
  ASSERT_NE(smile, 0u);
  const GlyphImage* g = text.glyph(FaceSlot::Ui, smile, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->blank);
  EXPECT_TRUE(g->color);
  EXPECT_LE(g->width, 30);
  EXPECT_GE(g->width, 16);
}

// Characters the slot's face lacks are shaped in a fallback face; the
// glyphs say which, and their pictures come from it.
TEST_F(Engine, MissingCharactersComeFromAFallbackFace) {
  load(FaceSlot::Title, kSerif, 20);
  const ShapedLine& line = text.shape(FaceSlot::Title, "ab \u4E2D\u6587 cd");
  ASSERT_EQ(line.glyphs.size(), 8u);
  for (size_t i : {0u, 1u, 2u, 5u, 6u, 7u}) EXPECT_EQ(line.glyphs[i].face, 0) << i;
  EXPECT_NE(line.glyphs[3].face, 0);
  EXPECT_EQ(line.glyphs[3].face, line.glyphs[4].face);
  EXPECT_NE(line.glyphs[3].glyph, 0u);
  EXPECT_NE(line.glyphs[3].glyph, line.glyphs[4].glyph);
  const GlyphImage* g = text.glyph(FaceSlot::Title, line.glyphs[3].glyph, 0, line.glyphs[3].face);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->blank);
  EXPECT_GT(g->width, 10);
  for (size_t i = 0; i + 1 < line.penX.size(); ++i) EXPECT_LT(line.penX[i], line.penX[i + 1]);
}

// One grapheme cluster per row, as the body face (which lacks all of them)
// draws it through its fallbacks: no glyph is the missing-glyph box, the
// whole cluster comes from one face, and selectors choose colour or text.
struct ClusterCase {
  const char* name;
  std::string text;
  int colour;  // 1: a colour picture, 0: a coverage glyph, -1: either
};

class ClusterFallback : public Engine, public testing::WithParamInterface<ClusterCase> {};

TEST_P(ClusterFallback, DrawsWithoutBoxesFromOneFace) {
  load(FaceSlot::Body, kMono, 24);
  const ShapedLine& line = text.shape(FaceSlot::Body, GetParam().text);
  ASSERT_FALSE(line.glyphs.empty());
  bool inked = false;
  for (const ShapedGlyph& g : line.glyphs) {
    EXPECT_NE(g.glyph, 0u) << "a box in face " << g.face;
    EXPECT_EQ(g.face, line.glyphs.front().face);
    const GlyphImage box = *text.glyph(FaceSlot::Body, 0, 0, g.face);
    const GlyphImage* image = text.glyph(FaceSlot::Body, g.glyph, 0, g.face);
    ASSERT_NE(image, nullptr);
    if (image->blank) continue;
    inked = true;
    if (GetParam().colour >= 0) {
      EXPECT_EQ(image->color, GetParam().colour == 1);
    }
    EXPECT_FALSE(image->width == box.width && image->height == box.height &&
                 image->left == box.left && image->top == box.top)
        << "glyph " << g.glyph << " has the box's picture";
  }
  EXPECT_TRUE(inked);
}

INSTANTIATE_TEST_SUITE_P(
    Clusters, ClusterFallback,
    testing::Values(ClusterCase{"TamilVowelSignO", "\u0BAA\u0BCA", 0},  // po
                    ClusterCase{"TamilVowelSignU", "\u0BAA\u0BC1", 0},  // pu
                    ClusterCase{"TamilVowelSignII", "\u0BB5\u0BC0", 0},  // vii
                    ClusterCase{"TamilPulli", "\u0BAA\u0BCD", 0},       // p
                    ClusterCase{"KeycapOne", "1\uFE0F\u20E3", 1},
                    ClusterCase{"KeycapHash", "#\uFE0F\u20E3", 1},
                    ClusterCase{"EnclosingCircle", "a\u20DD", 0},
                    ClusterCase{"HeartAsEmoji", "\u2764\uFE0F", 1},
                    ClusterCase{"PlaneAsEmoji", "\u2708\uFE0F", 1},
                    ClusterCase{"SmileAsEmoji", "\u263A\uFE0F", 1},
                    ClusterCase{"HeartAsText", "\u2764\uFE0E", 0},
                    ClusterCase{"GrinningFace", "\U0001F600", 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Decomposed Vietnamese and stacked marks: where the body face cannot place
// the marks of a cluster (DejaVu Sans Mono has no precomposed ế and leaves
// a second accent where the pen stands), the cluster comes whole from a
// face that can: one glyph, or every mark moved into place.
class MarkPlacement : public Engine, public testing::WithParamInterface<std::string> {};

TEST_P(MarkPlacement, EveryMarkIsPlaced) {
  load(FaceSlot::Body, kMono, 24);
  const ShapedLine& line = text.shape(FaceSlot::Body, GetParam());
  ASSERT_FALSE(line.glyphs.empty());
  for (size_t i = 1; i < line.glyphs.size(); ++i) {
    const bool mark = line.penX[i + 1] == line.penX[i];
    if (mark) {
      EXPECT_TRUE(line.glyphs[i].dx != 0 || line.glyphs[i].dy != 0) << "glyph " << i;
    }
    EXPECT_EQ(line.glyphs[i].face, line.glyphs[0].face);
  }
}

INSTANTIATE_TEST_SUITE_P(Clusters, MarkPlacement,
                         testing::Values("e\u0302\u0301",  // ế decomposed
                                         "\u1EBF",          // ế as one character
                                         "e\u0323\u0302",  // ệ decomposed
                                         "o\u031B\u0300",  // ờ decomposed
                                         "a\u0301\u0323"));

// Text written right to left is laid out from the right: the first
// character's glyph comes last in drawing order.
TEST_F(Engine, RightToLeftTextIsInDrawingOrder) {
  load(FaceSlot::Title, kSerif, 20);
  const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";  // shalom
  const ShapedLine& line = text.shape(FaceSlot::Title, hebrew);
  ASSERT_EQ(line.glyphs.size(), 4u);
  EXPECT_EQ(line.glyphs.front().cluster, 6u);
  EXPECT_EQ(line.glyphs.back().cluster, 0u);
  const ShapedLine& mixed = text.shape(FaceSlot::Title, "go " + hebrew + " now");
  ASSERT_GE(mixed.glyphs.size(), 3u);
  EXPECT_EQ(mixed.glyphs[0].cluster, 0u);  // "go" still starts at the left
  EXPECT_EQ(mixed.glyphs[1].cluster, 1u);
}

// A line is ordered by the direction it is given, its paragraph's: the
// line "Python جميلة." of an Arabic paragraph ends with its period on the
// left, while on its own (a line of Latin first) the period is on the
// right. Both stay cached side by side; a Latin line given left to right is
// the very line shaped without a direction.
TEST_F(Engine, LineFollowsItsParagraphsDirection) {
  load(FaceSlot::Title, kSerif, 20);
  const std::string line = "Python جميلة.";
  const uint32_t period = uint32_t(line.size() - 1);
  const ShapedLine& rtl = text.shape(FaceSlot::Title, line, BaseDirection::RightToLeft);
  ASSERT_FALSE(rtl.glyphs.empty());
  EXPECT_EQ(rtl.glyphs.front().cluster, period);
  EXPECT_EQ(rtl.glyphs.back().cluster, 5u);  // the "n" of Python at the right end
  EXPECT_FALSE(rtl.oneRun);
  const ShapedLine& own = text.shape(FaceSlot::Title, line);
  EXPECT_EQ(own.glyphs.front().cluster, 0u);
  EXPECT_EQ(own.glyphs.back().cluster, period);
  EXPECT_EQ(text.shape(FaceSlot::Title, line, BaseDirection::RightToLeft).glyphs.front().cluster, period);
  const size_t cached = text.cachedLines(FaceSlot::Title);
  EXPECT_EQ(&text.shape(FaceSlot::Title, "ab.", BaseDirection::LeftToRight), &text.shape(FaceSlot::Title, "ab."));
  EXPECT_EQ(text.cachedLines(FaceSlot::Title), cached + 1);
  // A Latin line in a right-to-left paragraph: its period goes to the left.
  const ShapedLine& latin = text.shape(FaceSlot::Title, "ab.", BaseDirection::RightToLeft);
  ASSERT_EQ(latin.glyphs.size(), 3u);
  EXPECT_EQ(latin.glyphs.front().cluster, 2u);
}

TEST_F(Engine, PixelSizesRoundWithASixPixelFloor) {
  auto lineHeightAt = [&](float px) {
    load(FaceSlot::Body, kSerif, px);
    return text.metrics[int(FaceSlot::Body)].lineHeight;
  };
  EXPECT_EQ(lineHeightAt(3.2f), lineHeightAt(6));
  EXPECT_EQ(lineHeightAt(NAN), lineHeightAt(6));
  EXPECT_EQ(lineHeightAt(11.5f), lineHeightAt(12));
  EXPECT_NE(lineHeightAt(11.4f), lineHeightAt(12));
  EXPECT_EQ(lineHeightAt(11.4f), lineHeightAt(11));
}

// A face loaded again at another size (the canvas zoomed) keeps its file
// and its fallback faces open, yet shapes and draws every script as a face
// loaded afresh at that size; a file written anew at the path is read anew.
TEST_F(Engine, AFaceLoadedAtAnotherSizeIsAsOneLoadedAfresh) {
  const std::string mixed = "ab \u4E2D\u6587 \u0645\u0631\u062D\u0628\u0627 \u0939\u093F\u0928\u094D\u0926\u0940 \U0001F600 e\u0301";
  const std::string path = test::writeTemp("zoomed.ttf", test::readFile(kSerif));
  // Shapes and draws the text as an engine that loads font at px first.
  const auto asFresh = [&](const std::string& font, float px) {
    TextEngine fresh;
    std::string err;
    ASSERT_TRUE(fresh.init(renderer, err)) << err;
    ASSERT_TRUE(fresh.loadFace(FaceSlot::Title, font, px, 400, err)) << err;
    const ShapedLine& a = text.shape(FaceSlot::Title, mixed);
    const ShapedLine& b = fresh.shape(FaceSlot::Title, mixed);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << px;
    EXPECT_EQ(a.penX, b.penX) << px;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
      const ShapedGlyph &x = a.glyphs[i], &y = b.glyphs[i];
      EXPECT_EQ(std::tie(x.glyph, x.face, x.cluster, x.dx, x.dy), std::tie(y.glyph, y.face, y.cluster, y.dx, y.dy))
          << px << " glyph " << i;
      const GlyphImage* p = text.glyph(FaceSlot::Title, x.glyph, 1, x.face);
      const GlyphImage* q = fresh.glyph(FaceSlot::Title, y.glyph, 1, y.face);
      ASSERT_TRUE(p && q) << px << " glyph " << i;
      EXPECT_EQ(std::tie(p->width, p->height, p->left, p->top, p->blank, p->color),
                std::tie(q->width, q->height, q->left, q->top, q->blank, q->color))
          << px << " glyph " << i;
    }
    fresh.release();
  };
  for (float px : {20.f, 33.f, 6.f, 20.f}) {
    load(FaceSlot::Title, path, px);
    asFresh(kSerif, px);
  }
  test::writeFile(path, test::readFile(kMono));
  load(FaceSlot::Title, path, 33);
  asFresh(kMono, 33);
}

TEST_F(Engine, MetricsDescribeTheFace) {
  load(FaceSlot::Title, kSerif, 40);
  const FaceMetrics& m = text.metrics[int(FaceSlot::Title)];
  EXPECT_TRUE(m.loaded);
  EXPECT_GT(m.ascent, 30);
  EXPECT_GT(m.descent, 5);
  EXPECT_GE(m.lineHeight, m.ascent + m.descent - 1);
  EXPECT_GT(m.xHeight, 0.4f * m.ascent);
  EXPECT_LT(m.xHeight, m.ascent);
}

// ---- weights

TEST_F(Engine, VariableFontTakesTheWeightWithinItsAxis) {
  if (!test::exists(test::kVariable)) GTEST_SKIP() << "no variable font installed";
  auto widthAt = [&](float weight) {
    load(FaceSlot::Title, test::kVariable, 30, weight);
    return width(FaceSlot::Title, "Hamburgefonstiv");
  };
  float regular = widthAt(400);
  EXPECT_GT(widthAt(700), regular);
  EXPECT_LT(widthAt(100), regular);
  EXPECT_EQ(widthAt(1000), widthAt(900));
  EXPECT_NE(widthAt(700), widthAt(900));
  EXPECT_EQ(widthAt(NAN), widthAt(400));  // the axis default
}

TEST_F(Engine, StaticFontIgnoresTheWeight) {
  auto widthAt = [&](float weight) {
    load(FaceSlot::Title, kSerif, 30, weight);
    return width(FaceSlot::Title, "Hamburgefonstiv");
  };
  EXPECT_EQ(widthAt(700), widthAt(400));
}

// ---- shaping

TEST_F(Engine, EmptyTextHasZeroWidth) {
  load(FaceSlot::Body, kMono, 13);
  const ShapedLine& line = text.shape(FaceSlot::Body, "");
  EXPECT_TRUE(line.glyphs.empty());
  EXPECT_EQ(line.penX, std::vector<float>{0});
  const ShapedLine& none = text.shape(FaceSlot::Mark, "abc");  // nothing loaded there
  EXPECT_EQ(&none, &TextEngine::kEmpty);
  EXPECT_TRUE(none.penX.empty());
  EXPECT_EQ(lineWidth(none), 0);
}

TEST_F(Engine, PenPositionsFollowTheAdvances) {
  load(FaceSlot::Body, kMono, 20);
  const ShapedLine& line = text.shape(FaceSlot::Body, "abc");
  ASSERT_EQ(line.glyphs.size(), 3u);
  ASSERT_EQ(line.penX.size(), 4u);
  float advance = line.penX[1];
  EXPECT_GT(advance, 0);
  EXPECT_FLOAT_EQ(line.penX[3], 3 * advance);
  EXPECT_EQ(line.glyphs[2].cluster, 2u);
  EXPECT_EQ(line.glyphs[0].glyph, index(FaceSlot::Body, 'a'));
  EXPECT_FLOAT_EQ(width(FaceSlot::Body, "iiii"), width(FaceSlot::Body, "MMMM"));
}

TEST_F(Engine, TabIsFourSpacesAndCachedWithItsTab) {
  load(FaceSlot::Body, kSerif, 20);
  float a = width(FaceSlot::Body, "a"), b = width(FaceSlot::Body, "b");
  float space = width(FaceSlot::Body, " ");
  const ShapedLine& tabbed = text.shape(FaceSlot::Body, "a\tb");
  EXPECT_FLOAT_EQ(lineWidth(tabbed), a + 4 * space + b);
  EXPECT_FLOAT_EQ(tabbed.penX[2] - tabbed.penX[1], 4 * space);
  size_t before = text.cachedLines(FaceSlot::Body);
  EXPECT_EQ(&text.shape(FaceSlot::Body, "a\tb"), &tabbed);
  EXPECT_FLOAT_EQ(width(FaceSlot::Body, "a b"), a + space + b);
  EXPECT_EQ(text.cachedLines(FaceSlot::Body), before + 1);
}

// Sums the advances that HarfBuzz's own command-line shaper reports, in 26.6
// units of a px pixel face; -1 when the tool is not installed.
long shaperAdvance(const std::string& font, int px, const std::string& features,
                   const std::string& s, std::vector<unsigned>& glyphs) {
  std::string cmd = "hb-shape --no-glyph-names --output-format=json --font-size=" +
                    std::to_string(px * 64) + " --font-ppem=" + std::to_string(px) +
                    " --features='" + features + "' '" + font + "' '" + s + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return -1;
  long sum = 0;
  for (size_t at = out.find("\"g\":"); at != std::string::npos; at = out.find("\"g\":", at)) {
    glyphs.push_back(unsigned(std::stoul(out.substr(at + 4))));
    at = out.find("\"ax\":", at);
    if (at == std::string::npos) return -1;
    sum += std::stol(out.substr(at + 5));
  }
  return sum;
}

TEST_F(Engine, WidthsAgreeWithHarfBuzzsShaper) {
  load(FaceSlot::Title, kSerif, 20);
  text.setFeatures("calt,liga,kern");
  for (const char* s : {"AVA To Wa", "fifty office flights", "Ünïcödé — “quotes”"}) {
    std::vector<unsigned> expected;
    long advance = shaperAdvance(kSerif, 20, "calt,liga,kern", s, expected);
    if (advance < 0) GTEST_SKIP() << "hb-shape is not installed (libharfbuzz-bin)";
    const ShapedLine& line = text.shape(FaceSlot::Title, s);
    std::vector<unsigned> got;
    for (const ShapedGlyph& g : line.glyphs) got.push_back(g.glyph);
    EXPECT_EQ(got, expected) << s;
    EXPECT_FLOAT_EQ(lineWidth(line), advance / 64.f) << s;
  }
}

TEST_F(Engine, FeatureListParsesAndApplies) {
  load(FaceSlot::Title, kSerif, 20);
  text.setFeatures("kern; -liga , calt");
  EXPECT_EQ(text.featureCount(), 3u);
  EXPECT_EQ(text.shape(FaceSlot::Title, "fi").glyphs.size(), 2u);
  text.setFeatures("kern,@@@,liga");
  EXPECT_EQ(text.featureCount(), 2u);
  EXPECT_EQ(text.shape(FaceSlot::Title, "fi").glyphs.size(), 1u);
  text.setFeatures("");
  EXPECT_EQ(text.featureCount(), 0u);
}

TEST_F(Engine, LineCacheEmptiesWholeAfter8193Lines) {
  load(FaceSlot::Body, kMono, 13);
  load(FaceSlot::Title, kSerif, 19);
  (void)text.shape(FaceSlot::Title, "kept");
  for (int i = 0; i < 8193; ++i) (void)text.shape(FaceSlot::Body, "w" + std::to_string(i));
  EXPECT_EQ(text.cachedLines(FaceSlot::Body), 8193u);
  (void)text.shape(FaceSlot::Body, "w0");  // a hit does not clear
  EXPECT_EQ(text.cachedLines(FaceSlot::Body), 8193u);
  const ShapedLine& fresh = text.shape(FaceSlot::Body, "one more");
  EXPECT_EQ(text.cachedLines(FaceSlot::Body), 1u);
  EXPECT_EQ(&text.shape(FaceSlot::Body, "one more"), &fresh);
  EXPECT_EQ(text.cachedLines(FaceSlot::Title), 1u);
}

// ---- glyphs and the atlas

TEST_F(Engine, QuarterIsClampedAndCached) {
  load(FaceSlot::Title, kSerif, 19);
  uint32_t a = index(FaceSlot::Title, 'a');
  EXPECT_EQ(text.glyph(FaceSlot::Title, a, 7), text.glyph(FaceSlot::Title, a, 3));
  EXPECT_EQ(text.glyph(FaceSlot::Title, a, -2), text.glyph(FaceSlot::Title, a, 0));
  EXPECT_NE(text.glyph(FaceSlot::Title, a, 0), text.glyph(FaceSlot::Title, a, 1));
  EXPECT_EQ(text.cachedGlyphs(FaceSlot::Title), 3u);  // quarters 3, 0 and 1
}

TEST_F(Engine, SpaceIsBlankAndTakesNoRoom) {
  load(FaceSlot::Title, kSerif, 19);
  const GlyphImage* space = text.glyph(FaceSlot::Title, index(FaceSlot::Title, ' '), 0);
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(space->blank);
  EXPECT_EQ(space->uMax, 0);
  const GlyphImage* h = text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'H'), 0);
  ASSERT_FALSE(h->blank);
  EXPECT_FLOAT_EQ(h->uMin, 1 / 1024.f);
  EXPECT_FLOAT_EQ(h->vMin, 1 / 1024.f);
  EXPECT_FLOAT_EQ(h->uMax, (1 + h->width) / 1024.f);
  EXPECT_FLOAT_EQ(h->vMax, (1 + h->height) / 1024.f);
  EXPECT_GT(h->top, 0);
}

TEST_F(Engine, GlyphLoadFailureIsBlank) {
  load(FaceSlot::Title, kSerif, 19);
  const GlyphImage* g = text.glyph(FaceSlot::Title, 0xFFFFFF, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->blank);
  EXPECT_EQ(g->width, 0);
}

// Asks for glyph after glyph of a large face and checks each against the
// shelf rule: left to right with one free pixel, a new shelf one pixel below
// the tallest glyph when the next would reach the right edge, and blanks
// once one does not fit. Returns how many were placed.
int fillAtlas(TextEngine& text, FaceSlot slot, int side, int& shelves) {
  int x = 1, y = 1, shelf = 0, placed = 0, blanksAfterFull = 0;
  bool full = false;
  shelves = 1;
  for (uint32_t i = 1; blanksAfterFull < 5 && i < 5000; ++i) {
    const GlyphImage* g = text.glyph(slot, i, 0);
    EXPECT_NE(g, nullptr);
    if (!g || g->width == 0 || g->height == 0) continue;
    if (!full && x + g->width >= side) x = 1, y += shelf + 1, shelf = 0, ++shelves;
    if (!full && y + g->height >= side) full = true;
    if (full) {
      EXPECT_TRUE(g->blank) << "glyph " << i;
      ++blanksAfterFull;
      continue;
    }
    EXPECT_FALSE(g->blank) << "glyph " << i;
    EXPECT_FLOAT_EQ(g->uMin, float(x) / side) << "glyph " << i;
    EXPECT_FLOAT_EQ(g->vMin, float(y) / side) << "glyph " << i;
    x += g->width + 1;
    shelf = std::max(shelf, g->height);
    ++placed;
  }
  return placed;
}

TEST_F(Engine, ShelvesFillTheAtlasThenAFreshLargerOneStarts) {
  load(FaceSlot::Title, kSerif, 90);
  int shelves = 0;
  EXPECT_GT(fillAtlas(text, FaceSlot::Title, 1024, shelves), 20);
  EXPECT_GT(shelves, 3);
  text.beginFrame();  // this frame alone filled the atlas: it doubles
  EXPECT_EQ(text.atlasSize(), 2048);
  EXPECT_EQ(text.cachedGlyphs(FaceSlot::Title), 0u);
  const GlyphImage* g = text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'H'), 0);
  EXPECT_FALSE(g->blank);
  EXPECT_FLOAT_EQ(g->uMin, 1 / 2048.f);
  text.beginFrame();  // not full: nothing changes
  EXPECT_EQ(text.cachedGlyphs(FaceSlot::Title), 1u);
}

TEST_F(Engine, AFrameThatOverflowsGrowsStraightToTheSizeItNeeds) {
  load(FaceSlot::Title, kSerif, 200);
  // One frame asks for pictures that together cover more than a 2048-pixel
  // atlas: doubling once would still leave some of them out.
  std::vector<uint32_t> asked;
  long area = 0;
  for (uint32_t i = 1; area <= 2048L * 2048 && i < 3000; ++i) {
    const GlyphImage* g = text.glyph(FaceSlot::Title, i, 0);
    if (g->width == 0 || g->height == 0) continue;
    area += long(g->width + 1) * (g->height + 1);
    asked.push_back(i);
  }
  ASSERT_GT(area, 2048L * 2048);
  EXPECT_TRUE(text.frameIncomplete());
  text.beginFrame();
  EXPECT_EQ(text.atlasSize(), 4096);
  for (uint32_t i : asked) EXPECT_FALSE(text.glyph(FaceSlot::Title, i, 0)->blank) << "glyph " << i;
  EXPECT_FALSE(text.frameIncomplete());
}

TEST_F(Engine, AtlasFilledOverSeveralFramesStartsAfreshAtItsSize) {
  load(FaceSlot::Title, kSerif, 90);
  EXPECT_FALSE(text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'H'), 0)->blank);
  text.beginFrame();
  const GlyphImage* g = nullptr;
  for (uint32_t i = 1; i < 5000; ++i) {
    g = text.glyph(FaceSlot::Title, i, 0);
    if (g->width > 0 && g->blank) break;
  }
  ASSERT_TRUE(g->blank);
  EXPECT_TRUE(text.frameIncomplete());  // a fresh atlas of the same size has room
  text.beginFrame();
  EXPECT_EQ(text.atlasSize(), 1024);
  EXPECT_EQ(text.cachedGlyphs(FaceSlot::Title), 0u);
  EXPECT_FLOAT_EQ(text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'H'), 0)->uMin, 1 / 1024.f);
}

// A fresh atlas holds nothing of the old one: a glyph of a fallback face
// is placed in it anew, as the slot's own are, not drawn from where it
// stood before.
TEST_F(Engine, AFreshAtlasPlacesFallbackGlyphsAnew) {
  load(FaceSlot::Title, kSerif, 90);
  const ShapedLine& line = text.shape(FaceSlot::Title, "\u4E2D");
  ASSERT_EQ(line.glyphs.size(), 1u);
  const ShapedGlyph han = line.glyphs[0];
  ASSERT_NE(han.face, 0);
  EXPECT_FLOAT_EQ(text.glyph(FaceSlot::Title, han.glyph, 0, han.face)->uMin, 1 / 1024.f);
  for (uint32_t i = 1; i < 5000; ++i) {
    const GlyphImage* full = text.glyph(FaceSlot::Title, i, 0);
    if (full->width > 0 && full->blank) break;
  }
  ASSERT_TRUE(text.frameIncomplete());
  text.beginFrame();
  ASSERT_EQ(text.atlasSize(), 2048);
  const GlyphImage* h = text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'H'), 0);
  EXPECT_FLOAT_EQ(h->uMin, 1 / 2048.f);
  const GlyphImage* g = text.glyph(FaceSlot::Title, han.glyph, 0, han.face);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->blank);
  EXPECT_FLOAT_EQ(g->uMin, float(1 + h->width + 1) / 2048);
}

TEST_F(Engine, GlyphLargerThanAnyAtlasStaysBlankAlone) {
  load(FaceSlot::Mark, kSerif, 6000);
  const GlyphImage* huge = text.glyph(FaceSlot::Mark, index(FaceSlot::Mark, 'M'), 0);
  ASSERT_NE(huge, nullptr);
  EXPECT_GT(huge->width, 4096);
  EXPECT_TRUE(huge->blank);
  load(FaceSlot::Title, kSerif, 19);
  const GlyphImage* small = text.glyph(FaceSlot::Title, index(FaceSlot::Title, 'M'), 0);
  EXPECT_FALSE(small->blank);
  EXPECT_FLOAT_EQ(small->uMin, 1 / 1024.f);
}

// Draws one glyph from the atlas in white on black and sums the red channel
// of the frame read back from the renderer.
long drawnInk(SDL_Renderer* r, SDL_Texture* atlas, int side, const GlyphImage& g) {
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_FRect src{g.uMin * side, g.vMin * side, float(g.width), float(g.height)};
  SDL_FRect dst{10, 10, float(g.width), float(g.height)};
  SDL_RenderTexture(r, atlas, &src, &dst);
  SDL_Surface* s = SDL_RenderReadPixels(r, nullptr);
  if (!s) return -1;
  SDL_Surface* rgba = SDL_ConvertSurface(s, SDL_PIXELFORMAT_RGBA32);
  SDL_DestroySurface(s);
  long sum = 0;
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x)
      sum += static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4];
  SDL_DestroySurface(rgba);
  return sum;
}

TEST_F(Engine, AtlasPixelsCarryTheGammaCoverage) {
  load(FaceSlot::Title, kSerif, 60);
  uint32_t h = index(FaceSlot::Title, 'O');
  text.gamma = 1;
  text.dropCaches();
  long linear = drawnInk(renderer, text.atlas, 1024, *text.glyph(FaceSlot::Title, h, 0));
  text.gamma = 2.2f;
  text.dropCaches();
  long dark = drawnInk(renderer, text.atlas, 1024, *text.glyph(FaceSlot::Title, h, 0));
  text.gamma = -1;  // not a usable exponent: coverage passes through unchanged
  text.dropCaches();
  long fallback = drawnInk(renderer, text.atlas, 1024, *text.glyph(FaceSlot::Title, h, 0));
  EXPECT_GT(linear, 255 * 200);  // an "O" at 60 px has hundreds of inked pixels
  EXPECT_LT(dark, linear);
  EXPECT_EQ(fallback, linear);
}

TEST(GammaTable, ExponentOfCoverage) {
  auto identity = gammaTable(1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity[i], i);
  auto two = gammaTable(2);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[128], 64);  // (128/255)^2 * 255 = 64.25
  EXPECT_EQ(two[255], 255);
  for (float bad : {0.f, -1.f, NAN, INFINITY}) EXPECT_EQ(gammaTable(bad), identity) << bad;
}

}  // namespace
}  // namespace velku
