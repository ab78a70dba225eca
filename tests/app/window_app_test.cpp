// The App in this process on SDL's dummy video driver: wrapping, layouts,
// zoom and fit, opening and saving, the close request, the rune field.
#include <filesystem>
#include <fstream>
#include <random>

#include "app_fixture.h"
#include "run_program.h"
#include "text/runs.h"

namespace velku {
namespace {

class AppTest : public test::AppFixture {
 protected:
  float titleWidth(const std::string& s) { return app->textWidth(FaceSlot::Title, s); }
};

// ---- wrapping ------------------------------------------------------------

TEST_F(AppTest, WrapsAtSpacesAndNewlines) {
  using Lines = std::vector<std::string>;
  float wide = 10000;
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "", wide), Lines{});
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "a b", wide), Lines{"a b"});
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "a  b", wide), Lines{"a  b"});
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "x\n", wide), (Lines{"x", ""}));
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "x\n\ny", wide), (Lines{"x", "", "y"}));
  float twoWords = titleWidth("memory works");
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "memory works", twoWords - 1),
            (Lines{"memory", "works"}));
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "memory works", twoWords), Lines{"memory works"});
  // A word wider than the line breaks where its head fits, one letter a
  // line at the least, and never inside a letter with its marks.
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "extraordinarily a", 5),
            (Lines{"e", "x", "t", "r", "a", "o", "r", "d", "i", "n", "a", "r", "i", "l", "y", "a"}));
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "extraordinarily", titleWidth("extraord")),
            (Lines{"extraord", "inarily"}));
  // The head of a word too wide for any line fills the line before it.
  const float toExtra = titleWidth("to extra");
  const Lines filled = app->wrapText(FaceSlot::Title, "to extraordinarily", toExtra);
  ASSERT_GE(filled.size(), 2u);
  EXPECT_EQ(filled[0], "to extra");
  std::string joined;
  for (const std::string& line : filled) {
    EXPECT_LE(titleWidth(line), toExtra) << line;
    joined += line;
  }
  EXPECT_EQ(joined, "to extraordinarily");
  EXPECT_EQ(app->wrapText(FaceSlot::Title, "e\u0301\u0323o\u0308", 1),
            (Lines{"e\u0301\u0323", "o\u0308"}));
}

// Greedy wrapping as written plainly: every candidate line, and every head
// of a word too long for a line, shaped alone. Words end at spaces and,
// with no space taken, between two ideographs (of the words below, the only
// characters written without spaces).
std::vector<std::string> wrapShapingEachLine(App& app, FaceSlot slot, std::string_view s, float maxW) {
  auto width = [&](std::string_view t) { return app.textWidth(slot, t); };
  auto head = [&](const std::string& lead, std::string_view word) {
    const std::vector<size_t> ends = graphemeEnds(word);
    size_t fit = 0;
    while (fit < ends.size() && width(lead + std::string(word.substr(0, ends[fit]))) <= maxW) ++fit;
    return fit == 0 ? size_t(0) : ends[fit - 1];
  };
  std::vector<std::string> lines;
  auto start = [&](std::string_view word) {
    while (width(word) > maxW) {
      size_t h = head("", word);
      if (h == 0) h = graphemeEnds(word).front();
      if (h >= word.size()) break;
      lines.emplace_back(word.substr(0, h));
      word.remove_prefix(h);
    }
    return std::string(word);
  };
  if (s.empty()) return lines;
  for (size_t from = 0, to = 0; to != s.npos; from = to + 1) {
    to = s.find('\n', from);
    const std::string_view para = s.substr(from, to == s.npos ? s.npos : to - from);
    // An ideograph of the words below: three bytes led by 0xE4-0xE9.
    auto ideograph = [&](size_t at) { return (para[at] & 0xFF) >= 0xE4 && (para[at] & 0xFF) <= 0xE9; };
    std::string line, gap;  // gap: what the break before the word took
    size_t w0 = 0;
    while (true) {
      size_t w1 = std::min(para.find(' ', w0), para.size());
      for (size_t p = w0 + 3; p < w1; ++p)
        if (ideograph(p - 3) && ideograph(p)) {
          w1 = p;
          break;
        }
      const std::string_view word = para.substr(w0, w1 - w0);
      if (line.empty()) {
        line = start(word);
      } else if (width(line + gap + std::string(word)) > maxW) {
        const size_t h = width(word) > maxW ? head(line + gap, word) : 0;
        lines.push_back(h ? line + gap + std::string(word.substr(0, h)) : line);
        line = start(word.substr(h));
      } else {
        line += gap + std::string(word);
      }
      if (w1 == para.size()) break;
      gap = para[w1] == ' ' ? " " : "";
      w0 = w1 + gap.size();
    }
    lines.push_back(line);
  }
  return lines;
}

// Wrapping measures candidate lines from the paragraph shaped once where
// the shaper allows it; the lines must be those of shaping each candidate.
// Kerned pairs at word edges ("AV", "To", "f."), ligatures, words of digits
// only (no script), tabs, doubled spaces, words too long for the line and
// text in other scripts, with a kerning serif, a monospace face and Inter.
TEST_F(AppTest, WrapsAsIfEveryCandidateLineWereShapedAlone) {
  const std::vector<std::string> words = {
      "AV", "To", "Wa", "f.", "office", "fi", "LT", "y,", "1234", "--", "(a)", "\tTab", "",
      "Yo", "r.", "Extraordinarily", "AVAVAVAVAVAVAVAV", "\u00e9t\u00e9", "\u4e2d\u6587", "\u0645\u0631\u062d\u0628\u0627", "P.", "VA"};
  std::mt19937 rng(7);
  auto text = [&] {
    std::string t;
    const int n = 1 + int(rng() % 12);
    for (int i = 0; i < n; ++i) {
      if (i) t += rng() % 9 ? " " : "\n";
      t += words[rng() % words.size()];
    }
    return t;
  };
  std::string err;
  const std::string inter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
  int compared = 0;
  for (int face = 0; face < 3; ++face) {
    FaceSlot slot = face == 1 ? FaceSlot::Body : FaceSlot::Title;
    if (face == 2) {
      if (!std::filesystem::exists(inter)) continue;
      ASSERT_TRUE(app->text.loadFace(FaceSlot::Title, inter, 19, 400, err)) << err;
    }
    for (int i = 0; i < 400; ++i) {
      const std::string t = text();
      const float maxW = 8 + float(rng() % 300);
      ASSERT_EQ(app->wrapText(slot, t, maxW), wrapShapingEachLine(*app, slot, t, maxW))
          << "face " << face << " width " << maxW << ": " << t;
      ++compared;
    }
  }
  EXPECT_GE(compared, 800);
}

// ---- layouts -------------------------------------------------------------

TEST_F(AppTest, LayoutHeightsFollowTextAndDocuments) {
  const FaceMetrics& body = app->text.metrics[static_cast<int>(FaceSlot::Body)];
  NodeId id = app->map.add(0, 0, "t", 208);
  Node& n = *app->map.find(id);
  EXPECT_EQ(app->layoutOf(n).height, app->cfg.node_min_height);
  n.body = std::string(12, 'x') + " " + std::string(12, 'y');
  float withBody = app->layoutOf(n).height;
  n.body += "\n";
  EXPECT_NEAR(app->layoutOf(n).height - withBody, body.lineHeight, 0.01);
  float before = app->layoutOf(n).height;
  n.docs.push_back("a.pdf");  // a document adds the footer line
  EXPECT_NEAR(app->layoutOf(n).height - before, 1.05f * body.lineHeight, 0.01);
  app->cfg.show_bodies = false;
  EXPECT_TRUE(app->layoutOf(n).bodyLines.empty());
  app->cfg.show_bodies = true;
}

TEST_F(AppTest, LayoutsOutliveAFontReloadOnlyWhenTheFacesComeBackTheSame) {
  NodeId id = app->map.add(0, 0, "a title long enough to take two lines", 120);
  const float height = app->layoutOf(*app->map.find(id)).height;
  std::string err;
  ASSERT_TRUE(app->initFonts(err)) << err;
  EXPECT_EQ(app->layouts.count(id), 1u);
  app->cfg.title_size *= 2;
  ASSERT_TRUE(app->initFonts(err)) << err;
  EXPECT_EQ(app->layouts.count(id), 0u);
  EXPECT_GT(app->layoutOf(*app->map.find(id)).height, height);
}

// ---- zoom and fit ----------------------------------------------------------

TEST_F(AppTest, SetZoomClampsAndReports) {
  app->setZoom(7, -1, -1);
  EXPECT_EQ(app->zoom, 5);
  EXPECT_EQ(app->scale, 5 * app->displayScale);
  EXPECT_EQ(app->flash, "zoom 500%");
  app->flash = "kept";
  app->setZoom(5.0004f, -1, -1);
  EXPECT_EQ(app->flash, "kept");
  app->setZoom(1.5f, -1, -1);
  EXPECT_EQ(app->flash, "zoom 150%");
}

TEST_F(AppTest, SetZoomKeepsTheAnchorStill) {
  app->panX = 10, app->panY = 20;
  float ax = 300, ay = 200;
  float wx = ax / app->scale + app->panX, wy = (ay - app->menuBarH) / app->scale + app->panY;
  app->setZoom(2, ax, ay);
  EXPECT_NEAR(ax / app->scale + app->panX, wx, 1e-3);
  EXPECT_NEAR((ay - app->menuBarH) / app->scale + app->panY, wy, 1e-3);
}

TEST_F(AppTest, FitStopsAtZoomTwo) {
  app->map.add(0, 0, "small", 40);
  app->map.nodes[0].h = 20;
  app->fitAll();
  EXPECT_EQ(app->zoom, 2);
  // The node's centre is the canvas's centre.
  const Node& n = app->map.nodes[0];
  EXPECT_NEAR((n.x + n.w / 2 - app->panX) * app->scale, app->viewW / 2.f, 0.5);
}

// ---- opening and saving ----------------------------------------------------

TEST_F(AppTest, OpeningANonMapKeepsTheOpenMap) {
  app->map.add(0, 0, "mine", 208);
  app->path = "/old.vkmap";
  std::string junk = dir + "/junk.vkmap";
  std::ofstream(junk) << "not a zip";
  app->doOpen(junk);
  EXPECT_FALSE(app->flash.empty());
  EXPECT_EQ(app->flash.rfind("opened", 0), std::string::npos) << app->flash;
  EXPECT_EQ(app->map.nodes.size(), 1u);
  EXPECT_EQ(app->path, "/old.vkmap");
}

TEST_F(AppTest, OpeningReportsHeightsLaidOutWithoutFonts) {
  Map m;
  NodeId id = m.add(0, 0, "a title long enough to wrap onto a few lines in the box", 120);
  m.find(id)->h = 10;
  m.zoom = 1;
  std::string p = save(m, "short.vkmap");
  app->doOpen(p);
  EXPECT_EQ(app->flash, "short.vkmap was laid out without fonts -- ctrl T to tidy");
  EXPECT_GT(app->map.nodes[0].h, 46);
  EXPECT_FALSE(app->map.dirty);
  EXPECT_EQ(app->map.title, "short");
}

TEST_F(AppTest, OpeningAppliesTheSavedViewOrFits) {
  Map m;
  m.add(0, 0, "a", 208);
  m.zoom = 1.5f, m.viewX = 12, m.viewY = -7;
  app->doOpen(save(m, "view.vkmap"));
  EXPECT_EQ(app->flash, "opened view.vkmap -- 1 nodes");
  EXPECT_EQ(app->zoom, 1.5f);
  EXPECT_EQ(app->panX, 12);
  EXPECT_EQ(app->panY, -7);
  m.zoom = 0.05f;  // the smallest zoom a map file keeps; it means "fit on open"
  app->doOpen(save(m, "fit.vkmap"));
  EXPECT_EQ(app->zoom, 2);  // one node fits at the largest zoom a fit gives
}

TEST_F(AppTest, OpeningEndsTheEditorWithoutWritingItsText) {
  NodeId old = app->map.add(0, 0, "old", 208);
  app->editing = true, app->editId = old, app->editBuf = "typed", app->stepOpen = true;
  Map m;
  m.add(0, 0, "new", 208);
  app->doOpen(save(m, "other.vkmap"));
  EXPECT_FALSE(app->editing);
  EXPECT_FALSE(app->stepOpen);
  EXPECT_EQ(app->map.nodes[0].title, "new");
  EXPECT_FALSE(app->map.dirty);
}

TEST_F(AppTest, SavingTitlesAnUntitledMapAndTakesTheEditorsText) {
  NodeId id = app->map.add(0, 0, "old", 208);
  app->editing = true, app->editId = id, app->editBody = false, app->editBuf = "typed";
  std::string p = dir + "/plan.vkmap";
  ASSERT_TRUE(app->doSave(p));
  EXPECT_EQ(app->flash, "saved plan.vkmap");
  EXPECT_EQ(app->path, p);
  Map back;
  std::string err;
  ASSERT_TRUE(back.load(p, err)) << err;
  EXPECT_EQ(back.title, "plan");
  EXPECT_EQ(back.nodes[0].title, "typed");
  EXPECT_FALSE(app->doSave(dir + "/no/such/dir/x.vkmap"));
  EXPECT_EQ(app->path, p);
}

// ---- printing ----------------------------------------------------------------

// The PDF's information title, as poppler reads it; qpdf must accept the file.
std::string checkedPdfTitle(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(test::run("qpdf --check " + test::quote(pdf), out), 0) << out;
  EXPECT_EQ(test::run("pdfinfo " + test::quote(pdf) + " | sed -n 's/^Title: *//p'", out), 0);
  return out.substr(0, out.find('\n'));
}

TEST_F(AppTest, PrintsTheMapWithoutTouchingIt) {
  app->map.add(0, 0, "memory works", 208);
  app->map.add(300, 0, "spaced practice", 208);
  app->map.connect(app->map.nodes[0].id, app->map.nodes[1].id, "");
  app->map.title = "Plan (A)";
  app->map.dirty = false;
  std::string pdf = dir + "/out.pdf";
  app->exportPdf(pdf);
  EXPECT_EQ(app->flash, "printed out.pdf");
  EXPECT_EQ(checkedPdfTitle(pdf), "Plan (A)");
  std::string text;
  ASSERT_EQ(test::run("pdftotext " + test::quote(pdf) + " -", text), 0);
  EXPECT_NE(text.find("memory works"), std::string::npos) << text;
  EXPECT_NE(text.find("spaced practice"), std::string::npos) << text;
  EXPECT_FALSE(app->map.dirty);
  EXPECT_TRUE(app->undoStack.empty());
}

TEST_F(AppTest, PrintTitleFallsBackToTheFileNameThenVelkuMap) {
  const char* const cases[][2] = {{"/maps/reading list.vkmap", "reading list"}, {"", "velku map"}};
  for (const auto& [mapPath, title] : cases) {
    SCOPED_TRACE(mapPath);
    app->map.title.clear();
    app->path = mapPath;
    std::string pdf = dir + "/t.pdf";
    app->exportPdf(pdf);
    EXPECT_EQ(app->flash, "printed t.pdf");
    EXPECT_EQ(checkedPdfTitle(pdf), title);
  }
}

TEST_F(AppTest, PrintFailuresGoToTheStatusLine) {
  app->map.add(0, 0, "a", 208);
  std::string bad = dir + "/no/such/dir/x.pdf";
  app->exportPdf(bad);
  EXPECT_EQ(app->flash, "cannot write " + bad);
  EXPECT_FALSE(std::filesystem::exists(bad));
  app->cfg.serif_font = dir + "/missing.ttf";
  app->exportPdf(dir + "/y.pdf");
  app->cfg.serif_font.clear();
  EXPECT_EQ(app->flash, "cannot read font: " + dir + "/missing.ttf");
  EXPECT_FALSE(std::filesystem::exists(dir + "/y.pdf"));
}

// ---- the close request -----------------------------------------------------

TEST_F(AppTest, CloseRequestWithUnsavedChangesKeepsEditingWhenNobodyCanBeAsked) {
  // The dummy driver shows no message box: the answer is "keep editing".
  app->map.add(0, 0, "unsaved", 208);
  app->map.dirty = true;
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  app->handle(quit);
  EXPECT_TRUE(app->running);
  app->map.dirty = false;
  app->handle(quit);
  EXPECT_FALSE(app->running);
  app->running = true;
}

// ---- the main loop's frames --------------------------------------------------

TEST_F(AppTest, IdleLoopDrawsOnlyWhenTheScreenMayHaveChanged) {
  app->render();
  EXPECT_FALSE(app->frameDue(false));
  EXPECT_TRUE(app->frameDue(true));
  app->setFlash("saved a.vkmap");  // appears
  EXPECT_TRUE(app->frameDue(false));
  app->render();
  EXPECT_FALSE(app->frameDue(false));
  app->flashAt -= 4200;  // runs out
  EXPECT_TRUE(app->frameDue(false));
  app->render();
  EXPECT_FALSE(app->frameDue(false));
  app->drag = DragMode::Pan;
  EXPECT_TRUE(app->frameDue(false));
  app->drag = DragMode::None;
  app->splashStart = SDL_GetTicks();
  app->splashEnd = app->splashStart + 60000;
  EXPECT_TRUE(app->frameDue(false));
  app->splashEnd = 0;
}

// ---- the startup mark ------------------------------------------------------

TEST_F(AppTest, RuneFieldOfOneGlyphUsesItEverywhere) {
  app->buildRunes({42});
  ASSERT_EQ(app->runeGlyphs.size(), 96u);
  for (const RuneParticle& p : app->runeGlyphs) EXPECT_EQ(p.glyph, 42u);
  // The first particle from the seeded generator, worked by hand.
  std::uint32_t x = 0x9E3779B9u;
  auto draw = [&] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
  };
  draw();
  bool across = draw() < 0.26f;
  float lane = draw();
  EXPECT_EQ(app->runeGlyphs[0].across, across);
  EXPECT_EQ(app->runeGlyphs[0].lane, lane);
}

TEST_F(AppTest, StartupMarkEndsWhenItsTimeIsUp) {
  SDL_Delay(5);
  app->splashEnd = SDL_GetTicks();
  app->splashStart = app->splashEnd - 1;
  app->render();
  EXPECT_EQ(app->splashEnd, 0u);
}

}  // namespace
}  // namespace velku
