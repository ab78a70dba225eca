/*
 * Exercises Map's line-based text form. parse reads the text into a map and serialize writes it
 * back, and the example must round-trip byte for byte. The cases cover the header check, node and
 * edge records with indented keys, the ~ key form for strings with line breaks, reading and
 * writing numbers, raising sizes to a minimum, zoom limits, duplicate ids and document names. The
 * helpers safeName, splitLines and trim are checked directly at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "map/lines.h"
#include "map/map.h"
#include "maps.h"

namespace velku {
namespace {

// Top-level keys come first, then node records with keys indented by two spaces, then an edge
// record. A bare body key stands for an empty line in the body.
const std::string example =
    "velku mapper 1\n"
    "title Reading list\n"
    "view -120 35.5 1.25\n"
    "next 3\n"
    "\n"
    "node 1\n"
    "  at 0 0\n"
    "  size 208 73.5\n"
    "  accent gold\n"
    "  title Sources\n"
    "  body first line\n"
    "  body\n"
    "  body third line\n"
    "  doc notes.pdf\n"
    "\n"
    "node 2\n"
    "  at 260 0\n"
    "  size 208 46\n"
    "  collapsed\n"
    "  title Later\n"
    "\n"
    "edge 1 2\n"
    "  label then\n"
    "  dashed\n";

// EXPECT rather than ASSERT lets the helper return the map even when parse fails, with the error
// text attached to the failure.
Map parsed(const std::string& text) {
  Map m;
  std::string err;
  EXPECT_TRUE(m.parse(text, err)) << err;
  return m;
}

TEST(MapText, ReadsAndWritesTheExampleExactly) {
  Map m = parsed(example);
  EXPECT_EQ(m.title, "Reading list");
  EXPECT_EQ(m.viewX, -120);
  EXPECT_EQ(m.viewY, 35.5f);
  EXPECT_EQ(m.zoom, 1.25f);
  ASSERT_EQ(m.nodes.size(), 2u);
  const Node& a = m.nodes[0];
  EXPECT_EQ(a.h, 73.5f);
  EXPECT_EQ(a.accent, Accent::Gold);
  EXPECT_EQ(a.body, "first line\n\nthird line");
  EXPECT_EQ(a.docs, std::vector<std::string>{"notes.pdf"});
  EXPECT_TRUE(m.nodes[1].collapsed);
  ASSERT_EQ(m.edges.size(), 1u);
  EXPECT_EQ(m.edges[0].label, "then");
  // The example has no noarrow key, so the edge is read with arrow set.
  EXPECT_TRUE(m.edges[0].arrow);
  EXPECT_TRUE(m.edges[0].dashed);
  // Serializing the parsed map gives the input back exactly, so the example is already in the form
  // serialize writes.
  EXPECT_EQ(m.serialize(), example);
}

TEST(MapText, RoundTripsEveryField) {
  Map m;
  m.title = "Map";
  m.viewX = 12.25f;
  m.zoom = 0.5f;
  NodeId a = m.add(-10.5f, 3, "Alpha", 180);
  NodeId b = m.add(300, 40.75f, "", 208);
  Node& na = *m.find(a);
  // The body's empty middle line and trailing newline, the space in the link and the blanks around
  // the title all have to survive the trip.
  na.body = "b1\n\nb3\n";
  na.link = "https://example.org/x y";
  na.accent = Accent::Dim;
  na.collapsed = true;
  na.title = " spaced  ";
  m.attach(a, "p.pdf", "");
  m.connect(a, b, "lbl ");
  m.edges[0].arrow = false;
  Map back = parsed(m.serialize());
  test::expectSameMap(back, m);
  // A freshly parsed map is not marked dirty, even though every field was set.
  EXPECT_FALSE(back.dirty);
}

// Strings a plain key line cannot carry come back byte for byte.
TEST(MapText, LineFeedsAndOtherBreaksSurviveInEveryStringField) {
  const std::string tricky[] = {"two\nlines", "cr\r\nlf", "\nleading", "trailing\n", "back\\slash\nn",
                                "tab\tand \\n literal\n", "ends in space ", "  ", "\r", "\\s\\"};
  // Each string goes into every string field at once: the map title, a node title, its body and
  // link, and an edge label.
  for (const std::string& s : tricky) {
    Map m;
    m.title = s;
    NodeId a = m.add(0, 0, s, 208);
    NodeId b = m.add(0, 0, "b", 208);
    m.find(a)->body = s;
    m.find(a)->link = s;
    m.connect(a, b, s);
    Map back = parsed(m.serialize());
    EXPECT_EQ(back.title, s);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[0].title, s);
    EXPECT_EQ(back.nodes[0].body, s);
    EXPECT_EQ(back.nodes[0].link, s);
    ASSERT_EQ(back.edges.size(), 1u);
    EXPECT_EQ(back.edges[0].label, s);
    // Writing the read-back map gives the same text, so reading and writing are stable on these
    // strings.
    EXPECT_EQ(back.serialize(), m.serialize());
  }
}

TEST(MapText, EscapedFormIsUsedOnlyWhenNeeded) {
  Map m;
  m.add(0, 0, "back\\slash and trailing ", 208);
  m.find(1)->body = "x\n\ny\n";
  std::string text = m.serialize();
  // Backslashes, trailing spaces and a body with inner and trailing empty lines fit the plain key
  // form, so no ~ appears.
  EXPECT_EQ(text.find('~'), std::string::npos) << text;
  m.find(1)->title = "two\nlines";
  m.find(1)->body = "\nx";
  text = m.serialize();
  // A line feed in a title, or a body that starts with an empty line, switches that key to the ~
  // form with \n standing for the line feed. The plain body form would drop a leading empty line.
  EXPECT_NE(text.find("  title~ two\\nlines\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  body~ \\nx\n"), std::string::npos) << text;
}

struct ParseCase {
  const char* name;
  std::string text;
  std::string error;  // empty: parses
};

// Makes gtest name the case in its output instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }


class MapParseHeader : public testing::TestWithParam<ParseCase> {};

TEST_P(MapParseHeader, AcceptsOrRefuses) {
  Map m;
  std::string err;
  // Success is expected exactly when the case gives no error text. On failure, the message must
  // match word for word.
  bool ok = m.parse(GetParam().text, err);
  EXPECT_EQ(ok, GetParam().error.empty());
  if (!ok) {
    EXPECT_EQ(err, GetParam().error);
  }
}

// Any version number, and extra words after it, are accepted. The header must be the very first
// bytes: an empty first line or a UTF-8 byte order mark refuses the file. Ids must be positive
// whole numbers that fit in 32 bits. 4294967297 is 2^32 + 1 and is refused rather than read as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapParseHeader,
    testing::Values(ParseCase{"OtherVersion", "velku mapper 7\n", ""},
                    ParseCase{"MoreWords", "velku mapper 1 beta two\nnode 1\n", ""},
                    ParseCase{"CarriageReturns", "velku mapper 1\r\nnode 1\r\n", ""},
                    ParseCase{"Empty", "", "not a velku map"},
                    ParseCase{"NoTrailingSpace", "velku mapper\nnode 1\n", "not a velku map"},
                    ParseCase{"EmptyFirstLine", "\nvelku mapper 1\n", "not a velku map"},
                    ParseCase{"ByteOrderMark", "\xef\xbb\xbfvelku mapper 1\n", "not a velku map"},
                    ParseCase{"NodeZero", "velku mapper 1\nnode 0\n", "node with no id"},
                    ParseCase{"NodeWithoutId", "velku mapper 1\nnode\n", "node with no id"},
                    ParseCase{"NodeLetters", "velku mapper 1\nnode abc\n", "node with no id"},
                    ParseCase{"NodeSigned", "velku mapper 1\nnode -3\n", "node with no id"},
                    ParseCase{"NodePast32Bits", "velku mapper 1\nnode 4294967297\n", "node with no id"},
                    ParseCase{"EdgeOneId", "velku mapper 1\nnode 1\nedge 1\n", "edge with no endpoint"},
                    ParseCase{"EdgePast32Bits", "velku mapper 1\nedge 1 4294967296\n", "edge with no endpoint"},
                    ParseCase{"EdgeZero", "velku mapper 1\nedge 0 1\n", "edge with no endpoint"}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(MapParse, OnlyTheHeaderGivesAnEmptyMap) {
  Map m = parsed("velku mapper 1\n");
  EXPECT_TRUE(m.nodes.empty());
  // next is 1 when no node or next line has raised it.
  EXPECT_EQ(m.next, 1u);
}

TEST(MapParse, DropsCarriageReturnsInsideLines) {
  // Carriage returns are removed wherever they sit, so "no\rde 7" is a node line and "ti\rtle
  // A\rB" sets the title AB. The last line has no line feed, and since it is unindented it sets
  // the map title.
  Map m = parsed("velku mapper 1\r\nno\rde 7\r\n  ti\rtle A\rB\n\r\n  body x\r\nti\rtle M\r");
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].id, 7u);
  EXPECT_EQ(m.nodes[0].title, "AB");
  EXPECT_EQ(m.nodes[0].body, "x");
  EXPECT_EQ(m.title, "M");
}

TEST(MapParse, RecordsKeysAndComments) {
  Map m = parsed(
      "velku mapper 1\n"
      "node 4 extra words\n"
      "  # a comment\n"
      "\t title Four\n"
      "  colour red\n"            // unknown key: record stays current
      "  accent Gold\n"           // capitalised: unchanged
      "  accent purple\n"
      "  size 10 10\n"
      "  noarrow\n"               // a link key on a node is ignored
      "nodes are ignored\n"       // ends the record
      "  title Lost\n"
      "edge 4 9\n"                // no node 9: dropped
      "edge 4 4\n"
      "  noarrow but more words\n"
      "  dashed\n"
      "edge 4 4\n");
  ASSERT_EQ(m.nodes.size(), 1u);
  const Node& n = m.nodes[0];
  EXPECT_EQ(n.id, 4u);
  // A tab followed by a space still counts as indentation, so Four is read as a node key.
  EXPECT_EQ(n.title, "Four");
  // After both the Gold and the purple lines, the accent is still None.
  EXPECT_EQ(n.accent, Accent::None);
  // The size 10 10 is below the minimum, so it is raised to 40 by 20.
  EXPECT_EQ(n.w, 40);
  EXPECT_EQ(n.h, 20);
  ASSERT_EQ(m.edges.size(), 2u);  // self-links and duplicates stay as read
  // noarrow followed by more words still clears arrow on the first edge 4 4. The second edge 4 4
  // keeps the default arrow.
  EXPECT_FALSE(m.edges[0].arrow);
  EXPECT_TRUE(m.edges[0].dashed);
  EXPECT_TRUE(m.edges[1].arrow);
}

TEST(MapParse, NextIsRaisedAboveTheLargestId) {
  // A next line below the largest id (2 against 9) is raised to 10. One above it (50) is kept.
  EXPECT_EQ(parsed("velku mapper 1\nnext 2\nnode 1\nnode 9\n").next, 10u);
  EXPECT_EQ(parsed("velku mapper 1\nnext 50\nnode 1\nnode 9\n").next, 50u);
}

TEST(MapParse, ViewZoomOutOfRangeBecomesOne) {
  for (const char* z : {"0", "25", "0.04", "nan", "inf", "1e999"}) {
    Map m = parsed(std::string("velku mapper 1\nview 1 2 ") + z + "\n");
    // Zero, 25, 0.04, NaN, infinity and the overflowing 1e999 all give zoom 1, while 20 is kept.
    EXPECT_EQ(m.zoom, 1) << z;
  }
  EXPECT_EQ(parsed("velku mapper 1\nview 1 2 20\n").zoom, 20);
}

TEST(MapParse, ParseKeepsTheViewWithoutAViewLineAndLeavesDocsAlone) {
  Map m;
  m.viewX = 5;
  m.zoom = 2;
  m.docs.push_back(Doc{"a", "b"});
  std::string err;
  // A header-only text sets no view, so viewX and zoom keep the values set before parse. The
  // map-level docs list is not touched either.
  ASSERT_TRUE(m.parse("velku mapper 1\n", err));
  EXPECT_EQ(m.viewX, 5);
  EXPECT_EQ(m.zoom, 2);
  EXPECT_EQ(m.docs.size(), 1u);
}

TEST(MapParse, UnreadableNumbersAreZeroAndStopTheLine) {
  Map m = parsed(
      "velku mapper 1\n"
      "node 1\n  at 5\n"         // y missing: keeps 0
      "node 2\n  at x 7\n  size 300 abc\n"
      "node 3\n  at +4 -2.5\n"
      "node 4\n  at inf 3\n  size nan 99\n"
      "node 5\n  at 1e39 -1e39\n");
  EXPECT_EQ(m.nodes[0].x, 5);
  EXPECT_EQ(m.nodes[0].y, 0);
  // x is unreadable, so it becomes 0, and the 7 after it is never read.
  EXPECT_EQ(m.nodes[1].x, 0);
  EXPECT_EQ(m.nodes[1].y, 0);
  EXPECT_EQ(m.nodes[1].w, 300);
  EXPECT_EQ(m.nodes[1].h, 20);  // 0, then raised to the minimum
  EXPECT_EQ(m.nodes[2].x, 4);
  EXPECT_EQ(m.nodes[2].y, -2.5f);
  // inf counts as unreadable, so x becomes 0. In "size nan 99" the width becomes 0 and is raised
  // to 40. The 99 is never read, so the height keeps the 46 it already had.
  EXPECT_EQ(m.nodes[3].x, 0);
  EXPECT_EQ(m.nodes[3].w, 40);
  EXPECT_EQ(m.nodes[3].h, 46);
  // 1e39 does not fit a float, so x reads as 0 rather than infinity.
  EXPECT_EQ(m.nodes[4].x, 0);
  for (const Node& n : m.nodes) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y)) << n;
}

TEST(MapParse, BodyLinesAndTrimming) {
  Map m = parsed(
      "velku mapper 1\n"
      "title   Spaced title  \t\n"
      "node 1\n  body\n  body\n  body one\n  body\n  title  keeps spaces  \n");
  // Exactly one space after the key is dropped: three spaces before Spaced leave two. Here the
  // trailing blanks and the tab are trimmed, but the node title below keeps its two trailing
  // spaces.
  EXPECT_EQ(m.title, "  Spaced title");
  EXPECT_EQ(m.nodes[0].body, "one\n");  // leading empty lines are lost, a trailing one kept
  EXPECT_EQ(m.nodes[0].title, " keeps spaces  ");
}

TEST(MapParse, DocumentNamesAreMadeSafe) {
  Map m = parsed("velku mapper 1\nnode 1\n  doc ../a:b.pdf\n");
  // A doc name is cleaned as it is read, so "../a:b.pdf" comes back as "_a_b.pdf".
  EXPECT_EQ(m.nodes[0].docs, std::vector<std::string>{"_a_b.pdf"});
}

TEST(MapParse, DuplicateIdsAreKeptAndTheLaterWins) {
  Map m = parsed("velku mapper 1\nnode 3\n  title first\nnode 3\n  title second\n");
  // Both records stay in nodes, and find returns the later one.
  ASSERT_EQ(m.nodes.size(), 2u);
  EXPECT_EQ(m.find(3)->title, "second");
}

struct NumberCase {
  float value;
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }


class MapWriteNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(MapWriteNumber, TwoDecimalsAtMostAndNearIntegersWhole) {
  Map m;
  m.add(GetParam().value, 0, "", 208);
  std::string text = m.serialize();
  // Each value is written as the x of an at line, with a y of 0 after it.
  std::string want = std::string("  at ") + GetParam().text + " 0\n";
  EXPECT_NE(text.find(want), std::string::npos) << text;
}

// Rounding to two decimals can carry into the integer part, as 1.996 gives 2, and -0.004 prints as
// 0 with no sign. Large values print every digit of the float: -1e20f holds
// -100000002004087734272. Infinity and NaN print as 0.
INSTANTIATE_TEST_SUITE_P(Cases, MapWriteNumber,
                         testing::Values(NumberCase{208, "208"}, NumberCase{73.5f, "73.5"},
                                         NumberCase{0.333f, "0.33"}, NumberCase{1.996f, "2"},
                                         NumberCase{12.003f, "12"}, NumberCase{-0.004f, "0"},
                                         NumberCase{0.1f, "0.1"}, NumberCase{3.14159f, "3.14"},
                                         NumberCase{-7.25f, "-7.25"}, NumberCase{-0.3f, "-0.3"},
                                         NumberCase{3e9f, "3000000000"},
                                         NumberCase{-1e20f, "-100000002004087734272"},
                                         NumberCase{INFINITY, "0"}, NumberCase{NAN, "0"}));

struct SafeNameCase {
  std::string in;
  std::string out;
};

void PrintTo(const SafeNameCase& c, std::ostream* os) { *os << c.out; }


class SafeName : public testing::TestWithParam<SafeNameCase> {};

TEST_P(SafeName, MakesNamesSafe) { EXPECT_EQ(safeName(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Cases, SafeName,
                         testing::Values(SafeNameCase{"../word:word?.pdf", "_word_word_.pdf"},
                                         SafeNameCase{"...", "document"}, SafeNameCase{"", "document"},
                                         SafeNameCase{"a\"*<>|\\\x01\x1f.txt", "a________.txt"},
                                         SafeNameCase{"caf\xc3\xa9 .pdf", "caf\xc3\xa9 .pdf"},
                                         SafeNameCase{std::string(200, 'n'), std::string(120, 'n')},
                                         // bytes that are not UTF-8 are cut by count: the stem
                                         // never vanishes to leave a name starting with "."
                                         SafeNameCase{std::string(150, '\xb1') + ".notes",
                                                      std::string(114, '\xb1') + ".notes"}));

TEST(Lines, SplitAndTrim) {
  // A final line feed ends the last line rather than starting an empty one, and a lone carriage
  // return gives no line at all.
  EXPECT_EQ(splitLines("a\r\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(splitLines("a\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(splitLines("\r"), (std::vector<std::string>{}));
  // trim removes spaces, tabs and carriage returns at both ends but leaves line feeds.
  EXPECT_EQ(trim(" \t\ra b\r \t"), "a b");
  EXPECT_EQ(trim("\na\n"), "\na\n");
}

}  // namespace
}  // namespace velku
