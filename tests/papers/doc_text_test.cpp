// Reading documents' text: the kinds, the text formats, PDF pages against
// pdftotext, the bounded child and its notes, and the bytes of a text.
#include "papers/doc_text.h"

#include <gtest/gtest.h>

#include "papers/markup_text.h"
#include "papers_pdfs.h"
#include "support.h"

namespace velku {
namespace {

using test::MadePdfs;
using test::readFile;

// Joins every piece's text in order with nothing between, so a word is looked for across the whole
// document at once.
std::string allText(const DocText& t) {
  std::string out;
  for (const TextPiece& p : t.pieces) out += p.text;
  return out;
}

// [kinds and text formats] ----------------------------------------------------

struct TextCase {
  // Names the instantiated test through the generator at the end of INSTANTIATE_TEST_SUITE_P.
  const char* label;
  // The file name that docKind and extractText see next to the bytes; its extension can decide the
  // kind.
  const char* name;
  std::string bytes;
  DocKind kind;
  // Each present string must occur in the joined text and each absent one must not.
  std::vector<std::string> present, absent;
};

class TextFormats : public ::testing::TestWithParam<TextCase> {};

// Checks the kind, that extraction succeeds, the present and absent strings, and the page numbers.
// The Picture case has no strings either way, so it asks only for kind None and a successful call.
TEST_P(TextFormats, GiveTheirWordsAndNotTheirMarks) {
  const TextCase& c = GetParam();
  EXPECT_EQ(docKind(c.name, c.bytes), c.kind);
  DocText t;
  std::string err;
  ASSERT_TRUE(extractText(c.name, c.bytes, t, err)) << err;
  const std::string text = allText(t);
  for (const std::string& w : c.present) EXPECT_NE(text.find(w), std::string::npos) << w << " in " << text;
  for (const std::string& w : c.absent) EXPECT_EQ(text.find(w), std::string::npos) << w << " in " << text;
  // A text format has no pages, so every piece is expected to carry page 0.
  for (const TextPiece& p : t.pieces) EXPECT_EQ(p.page, 0u);
}

// Latin1 has bytes that are not UTF-8; they are expected back as UTF-8, and "\xE9 " must not
// survive raw. Html keeps the title and an unknown entity as written but drops script, style and
// comments. HtmlByContent has no extension, so its kind comes from the doctype.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextFormats,
    ::testing::Values(
        TextCase{"Utf8", "notes.txt", "caf\xC3\xA9 society\n", DocKind::Plain, {"caf\xC3\xA9 society"}, {}},
        TextCase{"Latin1", "old.txt", "caf\xE9 cr\xE8me", DocKind::Plain, {"caf\xC3\xA9 cr\xC3\xA8me"}, {"\xE9 "}},
        TextCase{"Source", "main.cpp", "int main() { return velkuValue; }", DocKind::Plain, {"velkuValue"}, {}},
        TextCase{"Markdown", "read.md", "# Heading here\n> quoted *bold* `code`\n[shown words](http://hidden.example)\n",
                 DocKind::Markdown, {"Heading here", "quoted bold code", "shown words"}, {"#", "*", "hidden", "`"}},
        TextCase{"Html", "page.html",
                 "<html><head><title>Tab title</title><style>p{color:red}</style>"
                 "<script>var secret = 1 < 2;</script></head><body><p>caf&eacute; &amp; cr&#232;me&#x21;"
                 "<!-- gone --> x&nbsp;y &bogus; <b>bo</b>ld</p></body></html>",
                 DocKind::Html, {"Tab title", "caf\xC3\xA9 & cr\xC3\xA8me!", "x y", "&bogus;", "bold"},
                 {"secret", "color", "gone", "<", "&eacute;"}},
        TextCase{"HtmlByContent", "noext", "<!DOCTYPE html><p>by content</p>", DocKind::Html, {"by content"}, {"<p>"}},
        TextCase{"Picture", "photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), DocKind::None, {}, {}}),
    [](const auto& row) { return std::string(row.param.label); });

// [PDF] -----------------------------------------------------------------------

TEST(DocText, MadePdfGivesEachPageItsWords) {
  // Makes the three-page text PDF and its encrypted and damaged copies in a temporary folder for
  // this test.
  MadePdfs pdfs;
  DocText t;
  std::string err;
  ASSERT_TRUE(extractText("pages.pdf", readFile(pdfs.text), t, err)) << err;
  // The PDF gives one piece per page here, numbered from 1.
  EXPECT_EQ(t.pages, 3u);
  ASSERT_EQ(t.pieces.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.pieces[i].page, i + 1);
    EXPECT_EQ(test::wordsOf(t.pieces[i].text), test::wordsOf(test::kPageTexts[i])) << "page " << i + 1;
    // Each page's words are checked against both the text the PDF was made from and pdftotext's
    // words for that page.
    EXPECT_EQ(test::wordsOf(t.pieces[i].text), test::pdftotextWords(pdfs.text, int(i + 1)));
  }
}

// pdftotext puts a space where letters stand far apart ("1 Introduction"
// in a table of contents) and poppler's page text does not: the two agree
// on every character and its order, and on the words wherever the space
// came from the document.
std::string withoutSpace(const std::vector<std::string>& words) {
  // For example {"1", "Introduction"} and {"1Introduction"} both give "1Introduction", so a
  // difference in spacing alone is not a failure.
  std::string out;
  for (const std::string& w : words) out += w;
  return out;
}

// Where two texts part, with a little of each from there.
std::string parting(const std::string& a, const std::string& b) {
  // i ends as the length of the prefix the two texts share.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Shows from 20 characters before the parting, or from the start when it comes sooner. A parting
  // at 50 shows characters 30 to 89 of each.
  const std::size_t from = i > 20 ? i - 20 : 0;
  return "ours: " + a.substr(from, 60) + "\npdftotext: " + b.substr(from, 60);
}

// Skipped where neither manual is installed; otherwise each manual must have more than five pages
// and match pdftotext on every one.
TEST(DocText, DebianManualsMatchPdftotextPageByPage) {
  const auto manuals = test::debianManuals();
  if (manuals.empty()) GTEST_SKIP() << "no Debian manual installed";
  for (const std::string& pdf : manuals) {
    DocText t;
    std::string err;
    ASSERT_TRUE(extractTextBounded(pdf, readFile(pdf), t, err)) << pdf << ": " << err;
    ASSERT_GT(t.pages, 5u);
    // next walks the pieces in page order; a page with no piece of its own is compared as having
    // no words.
    std::size_t next = 0;
    for (std::uint32_t page = 1; page <= t.pages; ++page) {
      std::vector<std::string> ours;
      if (next < t.pieces.size() && t.pieces[next].page == page) ours = test::wordsOf(t.pieces[next++].text);
      const std::string theirs = withoutSpace(test::pdftotextWords(pdf, int(page)));
      EXPECT_TRUE(withoutSpace(ours) == theirs) << pdf << " page " << page << "\n" << parting(withoutSpace(ours), theirs);
    }
  }
}

// file points at the MadePdfs member holding the PDF to read; reason is the exact err expected.
struct NoteCase {
  const char* label;
  std::string MadePdfs::*file;
  const char* reason;
};

class BrokenPdfs : public ::testing::TestWithParam<NoteCase> {};

TEST_P(BrokenPdfs, GiveTheirNoteAndNoText) {
  MadePdfs pdfs;
  DocText t;
  std::string err;
  EXPECT_FALSE(extractTextBounded("paper.pdf", readFile(pdfs.*GetParam().file), t, err));
  EXPECT_EQ(err, GetParam().reason);
  EXPECT_TRUE(t.pieces.empty());
  // The note is the document name, a fixed phrase and the reason from err.
  EXPECT_EQ(textNote("paper.pdf", err), std::string("paper.pdf: cannot read its text: ") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Notes, BrokenPdfs,
                         ::testing::Values(NoteCase{"Encrypted", &MadePdfs::encrypted, "encrypted"},
                                           NoteCase{"CutInHalf", &MadePdfs::damaged, "damaged"}),
                         [](const auto& row) { return std::string(row.param.label); });

// A bound of zero seconds must end the child with "took too long", and the whole call must return
// within five seconds.
TEST(DocText, ChildOverItsTimeIsEndedAndTheCallerGoesOn) {
  const auto manuals = test::debianManuals();
  if (manuals.empty()) GTEST_SKIP() << "no Debian manual installed";
  DocText t;
  std::string err;
  const std::uint64_t start = monotonicMs();
  EXPECT_FALSE(extractTextBounded("big.pdf", readFile(manuals[0]), t, err, {.seconds = 0}));
  EXPECT_EQ(err, "took too long");
  EXPECT_LT(monotonicMs() - start, 5000u);
  // And the next document is read as usual.
  MadePdfs pdfs;
  // After a child is ended for its time, the next bounded extraction still succeeds.
  EXPECT_TRUE(extractTextBounded("pages.pdf", readFile(pdfs.text), t, err)) << err;
}

TEST(DocText, StopEndsTheChild) {
  MadePdfs pdfs;
  // stop is already set before the call, so the child is ended and err says "stopped".
  std::atomic<bool> stop{true};
  DocText t;
  std::string err;
  EXPECT_FALSE(extractTextBounded("pages.pdf", readFile(pdfs.text), t, err, {.stop = &stop}));
  EXPECT_EQ(err, "stopped");
}

// extractionCount is shared by the whole process, so the test checks the rise across one call
// rather than a value.
TEST(DocText, ExtractionsAreCounted) {
  const std::uint64_t before = extractionCount();
  DocText t;
  std::string err;
  ASSERT_TRUE(extractTextBounded("a.txt", "words", t, err));
  EXPECT_EQ(extractionCount(), before + 1);
}

// [bytes] ---------------------------------------------------------------------

TEST(DocTextBytes, RoundTripAndEveryCutOrFlipIsRefused) {
  // Two pieces on pages 1 and 4 of four pages, one with a two-byte UTF-8 character, encoded and
  // decoded back unchanged.
  DocText t;
  t.pages = 4;
  t.pieces = {{1, "first page"}, {4, "last \xC3\xA9"}};
  const std::string bytes = encodeDocText(t);
  DocText back;
  ASSERT_TRUE(decodeDocText(bytes, back));
  EXPECT_EQ(back, t);
  // Every shorter prefix, from empty to one byte short, must be refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decodeDocText(bytes.substr(0, n), back)) << n;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = char(flipped[i] ^ 0x10);
    // Each byte in turn has bit 0x10 flipped; decoding must fail and, though back held the decoded
    // text before, leave it without pieces.
    EXPECT_FALSE(decodeDocText(flipped, back)) << i;
    EXPECT_TRUE(back.pieces.empty());
  }
}

// Valid UTF-8 passes unchanged, bytes that are not UTF-8 are read as Latin-1, and a leading byte
// order mark is dropped.
TEST(MarkupText, Latin1OnlyWhenNotUtf8) {
  EXPECT_EQ(utf8OrLatin1("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8OrLatin1("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8OrLatin1("\xEF\xBB\xBFplain"), "plain");
}

}  // namespace
}  // namespace velku
