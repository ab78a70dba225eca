// The notes read out of PDFs that poppler itself annotated in the test,
// and the child nodes made from them.
#include "papers/annot.h"

#include <gtest/gtest.h>

#include "annotate_pdf.h"
#include "support.h"

namespace velku {

// Lets gtest print notes in failure messages. Defining it in velku, next to PdfNote, lets
// argument-dependent lookup find it.
std::ostream& operator<<(std::ostream& os, const PdfNote& n) {
  return os << "{p. " << n.page << " top " << n.top << " \"" << n.text << "\" / \"" << n.comment << "\"}";
}

namespace {

// Two pages set by enscript; the marks are made out of their order on
// purpose, so that the reading order has to come from the positions.
const char* kPaper =
    "Mind maps hold the ideas of a paper.\n"
    "A highlight can run over two lines\n"
    "like this one does.\n"
    "Struck words and wavy words.\n"
    "\fThe second page has an underlined claim.\n";

// Keeps the temporary directory alive as long as the path and bytes taken from it.
struct Annotated {
  test::TempDir dir;
  std::string pdf;
  std::string bytes;
};

// Builds a plain two-page PDF from kPaper, then writes the marks into a copy. A failed ASSERT
// returns from this helper only, so the caller goes on with empty bytes.
void annotate(Annotated& a, const std::vector<test::Mark>& marks) {
  const std::string plain = test::makeTextPdf(a.dir, "plain.pdf", kPaper);
  ASSERT_FALSE(plain.empty()) << "enscript or ps2pdf failed";
  a.pdf = a.dir.file("paper.pdf");
  std::string err;
  ASSERT_TRUE(test::annotatePdf(plain, a.pdf, marks, err)) << err;
  a.bytes = test::readFile(a.pdf);
}

std::vector<PdfNote> notesOf(const std::string& bytes) {
  std::vector<PdfNote> notes;
  std::string err;
  // The name passed is the one error messages report, as the encrypted case shows.
  EXPECT_TRUE(readPdfNotes("paper.pdf", bytes, notes, err)) << err;
  return notes;
}

// The note mark carries only a comment and two numbers, while the text marks name the words they
// cover. The highlight's text spans a line break of kPaper.
std::vector<test::Mark> everyKind() {
  return {
      {2, "underline", "an underlined claim", "", 0, 0},
      {1, "note", "", "ask the author", 300, 400},
      {1, "highlight", "run over two lines\nlike this", "spans lines", 0, 0},
      {1, "squiggly", "wavy words", "", 0, 0},
      {1, "strikeout", "Struck", "", 0, 0},
      {1, "highlight", "hold the ideas", "the point", 0, 0},
  };
}

TEST(PdfNotes, EveryMarkupKindInReadingOrder) {
  Annotated a;
  annotate(a, everyKind());
  std::vector<std::string> got;
  for (const PdfNote& n : notesOf(a.bytes)) got.push_back(std::to_string(n.page) + " " + n.text + " / " + n.comment);
  // Notes come sorted by page, then from the top of the page down, whatever order the marks were
  // given in. A note's comment becomes its text, and the line break inside the highlight becomes a
  // space.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "1 hold the ideas / the point",
                     "1 run over two lines like this / spans lines",
                     "1 Struck / ",
                     "1 wavy words / ",
                     "1 ask the author / ",
                     "2 an underlined claim / ",
                 }));
}

// poppler-glib cannot make FreeText or Ink annotations, so this page is
// written by hand and qpdf (the outside tool) rebuilds its cross-reference
// table, which is left out here.
TEST(PdfNotes, FreeTextAndInk) {
  test::TempDir dir;
  test::writeFile(dir.file("hand.pdf"),
                  "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                  "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                  "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [4 0 R 5 0 R] >> endobj\n"
                  "4 0 obj << /Type /Annot /Subtype /Ink /Rect [10 100 90 180] /Contents (circled)"
                  " /InkList [[10 100 90 180]] >> endobj\n"
                  "5 0 obj << /Type /Annot /Subtype /FreeText /Rect [10 600 200 640] /Contents (typed  on\n top)"
                  " /DA (/Helv 12 Tf 0 g) >> endobj\n"
                  "trailer << /Root 1 0 R >>\n%%EOF\n");
  std::string out;
  const int status = test::run("qpdf " + test::quote(dir.file("hand.pdf")) + " " + test::quote(dir.file("fixed.pdf")) +
                               " 2>&1", out);
  ASSERT_TRUE(status == 0 || status == 3) << out;  // 3: qpdf warned about the missing table
  std::vector<std::string> got;
  for (const PdfNote& n : notesOf(test::readFile(dir.file("fixed.pdf"))))
    got.push_back(n.text + " / " + n.comment);
  // FreeText keeps its contents as typed, double space and line break included. Ink has no text of
  // its own, so its text names the page and its contents become the comment. FreeText comes first
  // because its box, y 600..640, sits higher on a page whose y axis counts up from the bottom.
  EXPECT_EQ(got, (std::vector<std::string>{"typed  on\n top / ", "drawing on p. 1 / circled"}));
}

TEST(PdfNotes, NoAnnotationsGivesNoNotes) {
  test::TempDir dir;
  const std::string pdf = test::makeTextPdf(dir, "plain.pdf", kPaper);
  // A PDF with no annotations reads without error and yields an empty list.
  EXPECT_TRUE(notesOf(test::readFile(pdf)).empty());
}

TEST(PdfNotes, EncryptedAndDamagedSayWhy) {
  test::TempDir dir;
  const std::string plain = test::makeTextPdf(dir, "plain.pdf", kPaper);
  const std::string locked = dir.file("locked.pdf");
  ASSERT_EQ(test::run("qpdf --encrypt secret secret 256 -- " + test::quote(plain) + " " + test::quote(locked)), 0);
  std::vector<PdfNote> notes;
  std::string err;
  // The error names the file as passed in, not its path on disk.
  EXPECT_FALSE(readPdfNotes("locked.pdf", test::readFile(locked), notes, err));
  EXPECT_EQ(err, "locked.pdf is encrypted");
  EXPECT_FALSE(readPdfNotes("torn.pdf", "%PDF-1.4\n1 0 obj << /Type /Cat", notes, err));
  // Truncated bytes fail too. Only the start of the message is fixed; the reason in parentheses
  // may vary.
  EXPECT_TRUE(err.starts_with("torn.pdf is damaged (")) << err;
}

TEST(NoteTitle, CollapsesBlanksAndCutsAt300Characters) {
  // Runs of spaces, tabs and line feeds become one space, and both ends are trimmed.
  EXPECT_EQ(noteTitle("  two\n\n words\t "), "two words");
  const std::string exact(300, 'x');
  EXPECT_EQ(noteTitle(exact), exact);
  std::string longer;
  for (int i = 0; i < 301; ++i) longer += "ö";
  std::string cut;
  for (int i = 0; i < 300; ++i) cut += "ö";
  // The limit counts characters, not bytes. ö takes two bytes in UTF-8, yet 301 of them are cut to
  // 300 and an ellipsis is added. Exactly 300 x stay whole.
  EXPECT_EQ(noteTitle(longer), cut + "…");
}

TEST(AddNotes, ChildrenWithCommentAndPageAndNothingTwice) {
  Map m;
  const NodeId paper = m.add(0, 0, "Paper", 208);
  const std::vector<PdfNote> notes = {{1, 10, 5, "hold  the\nideas", "the point"}, {2, 40, 5, "a claim", ""}};
  EXPECT_EQ(addNotes(m, paper, notes), 2u);
  const std::vector<NodeId> kids = m.childrenOf(paper);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(m.find(kids[0])->title, "hold the ideas");
  // The body puts the comment first and the page last. Without a comment, as in the second note,
  // it is only the page line.
  EXPECT_EQ(m.find(kids[0])->body, "the point\np. 1");
  EXPECT_EQ(m.find(kids[1])->body, "p. 2");
  // Adding the same notes again makes no new child.
  EXPECT_EQ(addNotes(m, paper, notes), 0u);
  // The same words on another page are another note.
  EXPECT_EQ(addNotes(m, paper, {{3, 10, 5, "a claim", ""}}), 1u);
}

}  // namespace
}  // namespace velku
