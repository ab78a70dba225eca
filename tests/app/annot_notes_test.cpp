// :notes through the --do script of the built program, on PDFs that
// poppler annotated in the test, the map read back with --outline; a
// second run adds nothing.
#include <gtest/gtest.h>

#include "annotate_pdf.h"
#include "app/menus.h"
#include "map/map.h"
#include "run_program.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

using test::Outcome;
using test::runProgram;

// A fixture that builds each map through the program's own command line (--import, then --attach)
// and runs --do scripts against it, so these tests go through the built program rather than
// calling into it.
class NotesCommand : public testing::Test {
 protected:
  // A map of one node, "Paper", with the PDF embedded on it.
  std::string mapWith(const std::string& pdf) {
    // Import makes a single node, id 1, which the --attach below targets. EXPECT is used rather
    // than ASSERT because the helper returns a value, so a failure is recorded and the test goes
    // on to fail later.
    const std::string map = dir_.file("paper.vkmap");
    test::writeFile(dir_.file("paper.md"), "- Paper\n");
    Outcome r = runProgram({"--import", dir_.file("paper.md"), map});
    EXPECT_EQ(r.status, 0) << r;
    r = runProgram({"--attach", map, "1", pdf});
    EXPECT_EQ(r.status, 0) << r;
    return map;
  }

  Outcome script(const std::string& map, const std::string& commands) {
    // The dummy video driver lets the window run without a display. HOME and XDG_DATA_HOME point
    // into the temporary directory, so the run reads and writes its home and data files only
    // there. --shot also saves a screenshot, which nothing here checks.
    return runProgram({"--shot", dir_.file("shot.png"), map, "--do", commands}, {},
                      {"SDL_VIDEO_DRIVER=dummy", "HOME=" + dir_.file("home"), "XDG_DATA_HOME=" + dir_.file("data")});
  }

  std::string plainPdf() {
    // The form feed starts a second page; the underline on page 2 and the "p. 2" line in the
    // expected outline depend on it.
    return test::makeTextPdf(dir_, "plain.pdf",
                             "Mind maps hold the ideas of a paper.\nA second line with a claim.\n"
                             "\fPage two ends it.\n");
  }

  test::TempDir dir_;
};

TEST_F(NotesCommand, MarkupsBecomeChildrenOnceInOneStep) {
  const std::string plain = plainPdf();
  ASSERT_FALSE(plain.empty());
  const std::string pdf = dir_.file("read.pdf");
  std::string err;
  // Each tuple is a page, a kind, the text to mark, a comment and, for the sticky note, a
  // position. They are given out of page order; the expected outline below lists them page by
  // page.
  ASSERT_TRUE(test::annotatePdf(plain, pdf,
                                {{2, "underline", "ends it", "", 0, 0},
                                 {1, "highlight", "a claim", "check this", 0, 0},
                                 {1, "note", "", "a  sticky\nnote", 400, 300},
                                 {1, "highlight", "hold the ideas", "", 0, 0}},
                                err))
      << err;
  const std::string map = mapWith(pdf);
  // The second notes must add nothing. The undo and redo must each act on the first notes as one
  // step. The final w saves, so --outline sees the result.
  Outcome r = script(map, "select 1;notes;notes;undo;redo;w");
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_NE(r.err.find(": notes                  -> 4 notes from read.pdf\n"
                       ": notes                  -> no new notes in read.pdf\n"
                       "undid notes\nredid notes\n"),
            std::string::npos)
      << r;
  // A markup's comment becomes a body line above the "p. N" line. The note has no marked text, so
  // its title comes from its comment, with the double space and line break collapsed to single
  // spaces.
  const std::string expected =
      "# paper\n\n- Paper  [read.pdf]\n"
      "  - hold the ideas\n    p. 1\n"
      "  - a claim\n    check this\n    p. 1\n"
      "  - a sticky note\n    p. 1\n"
      "  - ends it\n    p. 2\n";
  EXPECT_EQ(runProgram({"--outline", map}).out, expected);
  // A later run, in a new window, finds the notes already made.
  r = script(map, "select 1;notes;w");
  EXPECT_NE(r.err.find("-> no new notes in read.pdf\n"), std::string::npos) << r;
  EXPECT_EQ(runProgram({"--outline", map}).out, expected);
}

TEST_F(NotesCommand, SaysWhenThereIsNothingToRead) {
  const std::string plain = plainPdf();
  ASSERT_FALSE(plain.empty());
  const std::string map = mapWith(plain);
  // The first notes runs before anything is selected and must be refused. The second runs on a PDF
  // that has no markups.
  Outcome r = script(map, "notes;select 1;notes");
  EXPECT_NE(r.err.find("-> select a node first\n"), std::string::npos) << r;
  EXPECT_NE(r.err.find("-> no notes in plain.pdf\n"), std::string::npos) << r;
  // An attachment that is not a PDF must give its own message, distinct from a PDF with no notes.
  test::writeFile(dir_.file("note.txt"), "not a pdf\n");
  const std::string other = dir_.file("other.vkmap");
  test::writeFile(dir_.file("other.md"), "- Other\n");
  ASSERT_EQ(runProgram({"--import", dir_.file("other.md"), other}).status, 0);
  ASSERT_EQ(runProgram({"--attach", other, "1", dir_.file("note.txt")}).status, 0);
  r = script(other, "select 1;notes");
  EXPECT_NE(r.err.find("-> no PDF on this node\n"), std::string::npos) << r;
}

TEST_F(NotesCommand, EncryptedPdfSaysSo) {
  const std::string plain = plainPdf();
  ASSERT_FALSE(plain.empty());
  const std::string locked = dir_.file("locked.pdf");
  // qpdf encrypts a copy of the plain PDF with 256-bit keys. A nonzero exit fails the test before
  // the program is run.
  ASSERT_EQ(test::run("qpdf --encrypt secret secret 256 -- " + test::quote(plain) + " " + test::quote(locked)), 0);
  Outcome r = script(mapWith(locked), "select 1;notes");
  EXPECT_NE(r.err.find("-> locked.pdf is encrypted\n"), std::string::npos) << r;
}

// Exactly one "docs" row may carry this label, and it must run the notes command. Items without a
// label are skipped.
TEST(NotesMenu, DocsHasTheRow) {
  int rows = 0;
  for (const Menu& menu : menus()) {
    if (std::string(menu.title) != "docs") continue;
    for (const MenuItem& item : menu.items)
      if (item.label && std::string(item.label) == "notes from the document") {
        EXPECT_EQ(std::string(item.command), "notes");
        ++rows;
      }
  }
  EXPECT_EQ(rows, 1);
}

class NotesUnderXvfb : public test::UnderXvfb {};

// Here the map is built in process with the Map API and saved into the fixture's home. The program
// is then run on it with window_notes.py driving the window, and the outcome is read back with
// --outline.
TEST_F(NotesUnderXvfb, TypedNotesCommandMakesTheChildrenOnce) {
  test::TempDir dir;
  const std::string plain = test::makeTextPdf(dir, "plain.pdf", "Mind maps hold the ideas of a paper.\n");
  ASSERT_FALSE(plain.empty());
  std::string err;
  ASSERT_TRUE(test::annotatePdf(plain, dir.file("read.pdf"), {{1, "highlight", "hold the ideas", "yes", 0, 0}}, err))
      << err;
  Map m;
  m.title = "Notes";
  m.zoom = 1;
  const NodeId paper = m.add(100, 100, "Paper", 208);
  (void)m.attach(paper, "read.pdf", test::readFile(dir.file("read.pdf")));
  const std::string file = home + "/notes.vkmap";
  ASSERT_TRUE(m.save(file, err)) << err;
  EXPECT_EQ(runAndClose({"--no-splash", file}, "window_notes.py"), 0);
  EXPECT_EQ(runProgram({"--outline", file}).out, "# Notes\n\n- Paper  [read.pdf]\n  - hold the ideas\n    yes\n    p. 1\n");
}

}  // namespace
}  // namespace velku
