// Folding for search and the hits it gives.
#include "papers/text_search.h"

#include <gtest/gtest.h>

#include "papers_pdfs.h"
#include "support.h"

namespace velku {
namespace {

// in is the raw text and out its expected folded form.
struct FoldCase {
  const char* label;
  std::string in, out;
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, FoldsAsAReaderWould) { EXPECT_EQ(foldForSearch(GetParam().in), GetParam().out); }

// Folding lowercases and strips Latin marks, both precomposed and combining. It turns ß to ss and
// the fi ligature to fi, and makes each run of white space one space, dropping a leading run and
// keeping a trailing one. Greek keeps its marks, and an invalid byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Folding,
    ::testing::Values(FoldCase{"Case", "MiXeD Case", "mixed case"},
                      FoldCase{"Acutes", "\xC3\x89t\xC3\xA9 CAF\xC3\x89", "ete cafe"},
                      FoldCase{"Decomposed", "e\xCC\x81t\xC3\xA9", "ete"},
                      FoldCase{"Sharp", "Stra\xC3\x9F" "e", "strasse"},
                      FoldCase{"Ligature", "\xEF\xAC\x81nd", "find"},
                      FoldCase{"Polish", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "lodz"},
                      FoldCase{"WhiteRuns", "  a \n\t b\xC2\xA0" "c  ", "a b c "},
                      FoldCase{"GreekKeepsMarks", "\xCE\x86", "\xCE\xAC"},
                      FoldCase{"Invalid", "a\xFF" "b", "a\xEF\xBF\xBD" "b"}),
    [](const auto& row) { return std::string(row.param.label); });

// The query is folded like the text, so "STRASSE  Weiter" finds "straße weiter" on page 2 of the
// PDF. The match is given as the document wrote it, with the words before it.
TEST(TextSearch, FindsWordsOnTheirPageWithTheWordsAround) {
  test::MadePdfs pdfs;
  DocText t;
  std::string err;
  ASSERT_TRUE(extractText("pages.pdf", test::readFile(pdfs.text), t, err)) << err;
  std::vector<SearchDoc> docs;
  // Made empty, given a piece, then made again so its folded form matches the new text.
  docs.push_back(makeSearchDoc("notes.txt", {{}, 0}, ""));
  docs.back().text.pieces = {{0, "nothing here"}};
  docs.back() = makeSearchDoc("notes.txt", docs.back().text, "");
  docs.push_back(makeSearchDoc("pages.pdf", t, ""));
  std::size_t total = 0;
  std::vector<TextHit> hits = searchDocs(docs, "STRASSE  Weiter", 10, &total);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(total, 1u);
  EXPECT_EQ(hits[0].doc, 1u);
  EXPECT_EQ(hits[0].page, 2u);
  EXPECT_EQ(hits[0].match, "stra\xC3\x9F" "e weiter");
  EXPECT_NE(hits[0].before.find("bravoword page two"), std::string::npos) << hits[0].before;
  hits = searchDocs(docs, "cafe", 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].page, 1u);
  EXPECT_EQ(hits[0].match, "Caf\xC3\xA9");
  // "page" stands once on each PDF page: the limit of 2 keeps two hits while total counts all 3.
  hits = searchDocs(docs, "page", 2, &total);
  EXPECT_EQ(hits.size(), 2u);
  EXPECT_EQ(total, 3u);
  // A query of white space alone finds nothing.
  EXPECT_TRUE(searchDocs(docs, "   ", 10).empty());
  EXPECT_TRUE(searchDocs(docs, "absentword", 10).empty());
}

// The text holds twice kMaxCountedHits words, but the count stops at the bound while only 5 hits
// come back.
TEST(TextSearch, CountingStopsAtItsBound) {
  std::string many;
  for (std::size_t i = 0; i < 2 * kMaxCountedHits; ++i) many += "word ";
  const std::vector<SearchDoc> docs = {makeSearchDoc("many.txt", {{{0, many}}, 0}, "")};
  std::size_t total = 0;
  EXPECT_EQ(searchDocs(docs, "word", 5, &total).size(), 5u);
  EXPECT_EQ(total, kMaxCountedHits);
}

}  // namespace
}  // namespace velku
