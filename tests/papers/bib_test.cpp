// BibTeX read through btparse: TeX turned into text, the file field's
// forms, recognising a .bib file, and entries skipped with their lines.
#include "papers/bib.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velku {
namespace {

struct TexCase {
  const char* name;
  const char* tex;
  const char* text;
};

class LatexToText : public testing::TestWithParam<TexCase> {};

TEST_P(LatexToText, Converts) { EXPECT_EQ(latexToText(GetParam().tex), GetParam().text); }

// Accents work braced, on a group or bare, and on a dotless i. \ss, \AE and \o give named letters.
// -- and --- become dashes and the quote pairs become curly quotes, while a single hyphen stays.
// Commands such as \emph keep only their argument. ~ becomes a space and $ delimiters are dropped.
// Blanks and line breaks collapse to one space.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatexToText,
    testing::Values(TexCase{"BracedAccent", "{\\\"o}ther", "öther"}, TexCase{"AccentOnGroup", "\\\"{u}ber", "über"},
                    TexCase{"AccentBare", "\\'Etude", "Étude"}, TexCase{"LetterAccent", "{\\v{S}}koda \\c{c}a", "Škoda ça"},
                    TexCase{"DotlessI", "na{\\\"\\i}ve", "naïve"}, TexCase{"Named", "Stra{\\ss}e {\\AE}ther {\\o}",
                                                                           "Straße Æther ø"},
                    TexCase{"Escapes", "R\\&D 50\\% \\$5 \\#1 a\\_b", "R&D 50% $5 #1 a_b"},
                    TexCase{"Dashes", "1990--2000 yes---no a-b", "1990–2000 yes—no a-b"},
                    TexCase{"Quotes", "``quoted''", "“quoted”"},
                    TexCase{"NestedBraces", "The {{NASA}} {Mars {Rover}}", "The NASA Mars Rover"},
                    TexCase{"CommandsKeepArguments", "\\emph{very} \\textbf{bold}", "very bold"},
                    TexCase{"TieAndMath", "Fig.~1 $x$", "Fig. 1 x"},
                    TexCase{"Blanks", "  two \n  lines  ", "two lines"}),
    [](const testing::TestParamInfo<TexCase>& row) { return row.param.name; });

struct FileCase {
  const char* name;
  const char* field;
  std::vector<std::string> paths;
};

class FilePaths : public testing::TestWithParam<FileCase> {};

TEST_P(FilePaths, Unescapes) { EXPECT_EQ(filePaths(GetParam().field), GetParam().paths); }

// The forms as the managers' documentation and exports show them.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilePaths,
    testing::Values(
        FileCase{"Bare", "papers/a.pdf", {"papers/a.pdf"}},
        FileCase{"ZoteroSeveral", "Full Text PDF:files/12/a.pdf:application/pdf;Snapshot:files/13/b.html:text/html",
                 {"files/12/a.pdf", "files/13/b.html"}},
        FileCase{"ZoteroWindows", "Full Text:C\\:\\\\Users\\\\me\\\\a.pdf:application/pdf", {"C:\\Users\\me\\a.pdf"}},
        FileCase{"JabRef", ":papers/a b.pdf:PDF", {"papers/a b.pdf"}},
        FileCase{"JabRefEscapedColon", "Slides:talk\\: part 2.pdf:PDF", {"talk: part 2.pdf"}},
        FileCase{"JabRefPlainWindows", ":C:\\Users\\me\\a.pdf:PDF", {"C:\\Users\\me\\a.pdf"}},
        FileCase{"Mendeley", ":home/me/Mendeley Desktop/Smith - 2020.pdf:pdf", {"home/me/Mendeley Desktop/Smith - 2020.pdf"}},
        FileCase{"MendeleyWindows", ":C$\\backslash$:/Users/me/a.pdf:pdf", {"C:/Users/me/a.pdf"}},
        FileCase{"PathAndType", "a.pdf:PDF", {"a.pdf"}},
        FileCase{"EmptyItems", ";;a.pdf; ;", {"a.pdf"}}),
    [](const testing::TestParamInfo<FileCase>& row) { return row.param.name; });

TEST(LatexToText, DeepAccentsEndWithoutExhaustingTheStack) {
  std::string tex = "a";
  for (int i = 0; i < 2000; ++i) tex = "\\\"{" + tex + "}";
  // 2000 nested accents must still come back as text, with the stack intact as the test name
  // requires.
  EXPECT_FALSE(latexToText(tex).empty());
}

TEST(LooksLikeBibtex, ByExtensionOrFirstCharacter) {
  // A .bib extension in any letter case is enough, whatever the text. Otherwise the first
  // character after blanks and an optional UTF-8 byte order mark must be @ with a word right after
  // it, so "@ mention" is refused. A directory named bib does not count.
  EXPECT_TRUE(looksLikeBibtex("refs.BIB", "- an outline"));
  EXPECT_TRUE(looksLikeBibtex("refs.txt", "\n  @article{k, title={x}}"));
  EXPECT_TRUE(looksLikeBibtex("refs", "\xEF\xBB\xBF@book{k,}"));
  EXPECT_FALSE(looksLikeBibtex("notes.md", "# @article"));
  EXPECT_FALSE(looksLikeBibtex("notes.md", "@ mention"));
  EXPECT_FALSE(looksLikeBibtex("bib/notes.md", "- item"));
}

TEST(ParseBibtex, FieldsOfAnEntry) {
  const BibList list = parseBibtex(
      "@string{jr = \"Journal of {R}esearch\"}\n"
      "@Article{smith20,\n  Title = {A {Nested {Title}}},\n"
      "  author = {M{\\\"u}ller, Hans and van der Berg, Jean-Pierre and {Barnes and Noble} and others},\n"
      "  journal = jr # \" Letters\", year = 2020, doi = {doi:10.1/x\\_y}, url = {https://example.org}}\n");
  ASSERT_EQ(list.entries.size(), 1u);
  const BibEntry& e = list.entries[0];
  // line is where the entry starts: 2 here, because the @string comes first.
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.key, "smith20");
  EXPECT_EQ(e.type, "article");
  EXPECT_EQ(e.title, "A Nested Title");
  // Each name becomes the last name then initials, and a hyphenated first name keeps its hyphen as
  // J.-P. A braced group stays one name, and others becomes et al.
  EXPECT_EQ(e.authors, "Müller, H.; van der Berg, J.-P.; Barnes and Noble; et al.");
  // The macro jr is expanded and joined to the quoted text by #.
  EXPECT_EQ(e.venue, "Journal of Research Letters");
  EXPECT_EQ(e.year, "2020");
  // The doi: prefix is stripped and \_ unescaped, and the doi link is used instead of the url
  // field.
  EXPECT_EQ(e.link, "https://doi.org/10.1/x_y");
  EXPECT_TRUE(list.warnings.empty());
}

// Inputs the library itself would crash on: a macro defined from an
// undefined one, and names with empty comma-separated parts.
TEST(ParseBibtex, UndefinedMacrosAndEmptyNamePartsReadAsNothing) {
  const BibList list = parseBibtex("@string{jr = k, l = jr # \"x\"}\n@misc{a, journal = l, author = {Doe,,Jane}}");
  ASSERT_EQ(list.entries.size(), 1u);
  // jr is defined from k, which is never defined, so jr reads as empty and l = jr # "x" gives just
  // x.
  EXPECT_EQ(list.entries[0].venue, "x");
  EXPECT_EQ(list.entries[0].authors, "Doe, J.");
  // With the part before the comma empty, only the 1 remains.
  EXPECT_EQ(parseBibtex("@misc{b, author = {,1}}").entries.at(0).authors, "1");
}

TEST(ParseBibtex, MacrosDoNotOutliveTheFile) {
  ASSERT_EQ(parseBibtex("@string{jr = {First}}\n@misc{a, journal = jr}").entries.at(0).venue, "First");
  // A second call sees jr as undefined again, so the venue is empty.
  EXPECT_EQ(parseBibtex("@misc{b, journal = jr}").entries.at(0).venue, "");
}

TEST(ParseBibtex, MalformedEntriesAreSkippedWithTheirLines) {
  std::string many = "@misc{wide";
  for (int i = 0; i < 120; ++i) many += ", f" + std::to_string(i) + " = 1";
  const BibList list = parseBibtex(
      "@article{ok1, title = {One}}\n"
      "@article{open, title = {never closed\n"
      "@book{ok2, title = {Two}}\n"
      "@misc{nocomma title = {x}}\n" +
      many + "}\n" + "mail me@example.org\n@misc{ok3, title = {Three}}\n");
  std::vector<std::string> keys;
  for (const BibEntry& e : list.entries) keys.push_back(e.key + "@" + std::to_string(e.line));
  EXPECT_EQ(keys, (std::vector<std::string>{"ok1@1", "ok2@3", "ok3@7"}));
  ASSERT_EQ(list.warnings.size(), 3u);
  EXPECT_EQ(list.warnings[0], "line 2: skipped an entry: it never ends");
  EXPECT_TRUE(list.warnings[1].starts_with("line 4: skipped an entry: syntax error")) << list.warnings[1];
  // The 120 fields of the wide entry exceed the limit named in the message.
  EXPECT_EQ(list.warnings[2], "line 5: skipped an entry: more than 64 fields");
}

// The import reads in a child process: what comes back is what the reader
// found, every field, file and warning.
TEST(ParseBibtex, TheBoundedReaderGivesWhatTheReaderFinds) {
  const std::string text =
      "@article{k1, title = {T{\\'e}l{\\'e}}, author = {Doe, Jane and Roe, R.}, year = 1999,\n"
      "  journal = {J}, doi = {10.2/z}, file = {:a.pdf:PDF;Desc:sub/b.pdf:PDF}}\n"
      "@misc{broken title = x}\n@book{k2, booktitle = {B}, url = {http://u}}\n";
  const BibList direct = parseBibtex(text);
  BibList bounded;
  std::string err;
  // The bounded reader reports success through its return value and err, and fills the list it is
  // given.
  ASSERT_TRUE(parseBibtexBounded(text, bounded, err)) << err;
  ASSERT_EQ(bounded.entries.size(), 2u);
  ASSERT_EQ(direct.entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const BibEntry &d = direct.entries[i], &b = bounded.entries[i];
    // Entries are compared field by field as tuples, including line numbers and file lists.
    EXPECT_EQ(std::tie(d.line, d.key, d.type, d.title, d.authors, d.year, d.venue, d.link, d.files),
              std::tie(b.line, b.key, b.type, b.title, b.authors, b.year, b.venue, b.link, b.files));
  }
  // Both items of the file field come back through the child process.
  EXPECT_EQ(bounded.entries[0].files.size(), 2u);
  EXPECT_EQ(bounded.warnings, direct.warnings);
  EXPECT_EQ(bounded.warnings.size(), 1u);
}

TEST(ParseBibtex, TextWithoutEntriesGivesNone) {
  EXPECT_TRUE(parseBibtex("").entries.empty());
  EXPECT_TRUE(parseBibtex("% a comment @ here, @ there").entries.empty());
  // An entry at the very start of the text, with nothing before it, is found.
  EXPECT_EQ(parseBibtex("@misc{k, title={after nothing}}").entries.size(), 1u);
}

TEST(ImportBibtex, Windows1252FilesAreReadAsSuch) {
  Map m;
  BibImport result;
  std::string err;
  ASSERT_TRUE(importBibtex(m, "/nowhere/old.bib", "old", "@misc{k, title = {M\xfc" "ller\x96" "s \x93" "Caf\xe9\x94}}", result,
                           err))
      << err;
  // The title bytes are not valid UTF-8, and the expected title shows them read as Windows-1252.
  EXPECT_EQ(m.nodes.at(1).title, "Müller–s “Café”");
  EXPECT_FALSE(importBibtex(m, "/nowhere/none.bib", "none", "% nothing", result, err));
  EXPECT_EQ(err, "no BibTeX entries in none.bib");
  // The error names the file by its base name. The failed import adds nothing, so the map still
  // holds the 2 nodes from before.
  EXPECT_EQ(m.nodes.size(), 2u);
}

TEST(AddBibEntries, ChildrenInFileOrderTopToBottomWithoutOverlaps) {
  BibList list;
  for (int i = 0; i < 12; ++i)
    list.entries.push_back({i + 1, "k" + std::to_string(i), "misc", "Entry " + std::to_string(i),
                            std::string(std::size_t(i) * 40, 'a'), "2020", "", "", {}});
  Map m;
  BibImport result;
  addBibEntries(m, "refs", list, "", result);
  const std::vector<NodeId> kids = m.childrenOf(m.roots().at(0));
  ASSERT_EQ(kids.size(), 12u);
  for (std::size_t i = 1; i < kids.size(); ++i) {
    const Node& above = *m.find(kids[i - 1]);
    const Node& below = *m.find(kids[i]);
    EXPECT_EQ(below.title, "Entry " + std::to_string(i));
    // Each child must start at or below the bottom of the one before it, and the order must follow
    // the file.
    EXPECT_GE(below.y, above.y + above.h) << i;  // stacked, not overlapping
  }
}

TEST(AddBibEntries, WithoutAFolderEveryFileIsListed) {
  BibList list;
  list.entries.push_back({3, "k", "misc", "", "", "", "", "", {"a.pdf"}});
  Map m;
  BibImport result;
  // The empty folder argument means attached files are not searched for.
  addBibEntries(m, "refs", list, "", result);
  ASSERT_EQ(m.nodes.size(), 2u);
  // With an empty title, the node is named by its key.
  EXPECT_EQ(m.nodes[1].title, "k");
  // The body lists each unattached file with the reason, then the key.
  EXPECT_EQ(m.nodes[1].body, "not attached: a.pdf: not looked for\nk");
  EXPECT_EQ(result.notAttached, 1u);
}

}  // namespace
}  // namespace velku
