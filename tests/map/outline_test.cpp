/*
 * Tests export of a map to a Markdown-like outline and import back from one. Export writes a
 * heading for the title, then nested bullets per tree, with documents, links and indented body
 * lines. Import turns headings and bullets into nodes linked by nesting, and turns other lines
 * into body text of the current item. Imported nodes get estimated heights and a tidy layout
 * beside any existing nodes. A failed import leaves the map unchanged.
 */
#include <gtest/gtest.h>

#include "map/map.h"
#include "maps.h"

namespace velku {
namespace {

// A failed import is reported through EXPECT, but the map is still returned so the test can go on.
Map imported(const std::string& text) {
  Map m;
  std::string err;
  EXPECT_TRUE(m.importOutline(text, err)) << err;
  return m;
}

// find is dereferenced unchecked, so every id passed in must exist.
std::vector<std::string> titles(const Map& m, const std::vector<NodeId>& ids) {
  std::vector<std::string> out;
  for (NodeId id : ids) out.push_back(m.find(id)->title);
  return out;
}

TEST(OutlineExport, WritesTitleItemsDocumentsLinksAndBodies) {
  EXPECT_EQ(test::planMap().exportOutline(),
            "# Plan\n\n- Goals  [brief.pdf]\n  why\n  - Cost\n  - Time  <notes/time.txt>\n");
}

// B is written once though C is a second parent. The X and Y cycle has no root and is left out.
// The empty body line still gets its indent.
TEST(OutlineExport, UntitledNodesOncePerMapAndCyclesApart) {
  Map m;
  NodeId a = m.add(0, 0, "", 208), b = m.add(0, 0, "B", 208), c = m.add(0, 0, "C", 208);
  NodeId x = m.add(0, 0, "X", 208), y = m.add(0, 0, "Y", 208);
  m.connect(a, b, "");
  m.connect(a, c, "");
  m.connect(c, b, "");  // b's second parent
  m.connect(x, y, "");
  m.connect(y, x, "");  // a cycle apart from the root
  m.find(c)->body = "one\n\nthree";
  m.find(c)->docs = {"d1", "d2"};
  EXPECT_EQ(m.exportOutline(), "- (untitled)\n  - B\n  - C  [d1, d2]\n    one\n    \n    three\n");
}

// The tab counts as four spaces, deeper than the two before b, so c nests under b rather than
// beside it.
TEST(OutlineImport, BulletsNestByIndentationTabsCountFour) {
  Map m = imported("- a\n  - b\n\t- c\n  - d\n- e\n");
  ASSERT_EQ(m.nodes.size(), 5u);
  EXPECT_EQ(titles(m, m.roots()), (std::vector<std::string>{"a", "e"}));
  EXPECT_EQ(titles(m, m.childrenOf(1)), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(titles(m, m.childrenOf(2)), (std::vector<std::string>{"c"}));
  EXPECT_TRUE(m.dirty);
}

// Any bullet ranks below any heading, so the deeply indented bullet and the star both sit under
// Two. Node 5 is Three.
TEST(OutlineImport, HeadingsRankAboveBullets) {
  Map m = imported("# One\n## Two\n      - deep bullet\n* star\n# Three\n+ plus\n");
  EXPECT_EQ(titles(m, m.roots()), (std::vector<std::string>{"One", "Three"}));
  EXPECT_EQ(titles(m, m.childrenOf(1)), (std::vector<std::string>{"Two"}));
  EXPECT_EQ(titles(m, m.childrenOf(2)), (std::vector<std::string>{"deep bullet", "star"}));
  EXPECT_EQ(titles(m, m.childrenOf(5)), (std::vector<std::string>{"plus"}));
}

// Only "- item" makes a node. The line before it is dropped, lines that are not items become body
// text, and blank lines and surrounding spaces are removed.
TEST(OutlineImport, OtherLinesAreBodyText) {
  Map m = imported("ignored before any item\n- item\n-\n-text\n1. numbered\n\n#nospace\n####### seven\n  plain  \n");
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].body, "-\n-text\n1. numbered\n#nospace\n####### seven\nplain");
}

TEST(OutlineImport, DropsCarriageReturnsInsideLines) {
  Map m = imported("- a\rb\r\n  more\r text\r\n\r\n  last\n");
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].title, "ab");
  EXPECT_EQ(m.nodes[0].body, "more text\nlast");
}

// Editors that start a UTF-8 file with a byte-order mark must not cost the
// outline its first line.
TEST(OutlineImport, SkipsALeadingByteOrderMark) {
  const struct {
    std::string text;
    std::vector<std::string> titles;
  } rows[] = {{"\xEF\xBB\xBF# Title\n- item\n", {"Title", "item"}}, {"\xEF\xBB\xBF- only", {"only"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Map m = imported(row.text);
    std::vector<std::string> got;
    for (const Node& n : m.nodes) got.push_back(n.title);
    EXPECT_EQ(got, row.titles);
  }
}

// The old node's tree is stacked first, with a 48 gap below it. The imported tree is tidied with
// horizontal gap 74 and vertical gap 18, so the root is centred on its two children.
TEST(OutlineImport, LaysOutWithEstimatedHeightsAndKeepsExistingNodes) {
  Map m;
  NodeId old = m.add(900, 900, "old", 208);
  std::string err;
  ASSERT_TRUE(m.importOutline("- root\n  - child one\n  - child two\n", err));
  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.find(old)->y, 0);  // the first tree, moved to the top
  const Node& root = *m.find(2);
  const Node& c1 = *m.find(3);
  const float h = 49.55f;  // one line of title: 2 * 11 + 19 * 1.45
  EXPECT_FLOAT_EQ(root.h, h);
  EXPECT_FLOAT_EQ(c1.y, h + 48);  // below the old node
  EXPECT_FLOAT_EQ(root.y, c1.y + (2 * h + 18 - h) / 2);  // centred on its children
  EXPECT_EQ(c1.x, root.x + 208 + 74);
  EXPECT_FLOAT_EQ(m.find(4)->y, c1.y + h + 18);
}

TEST(OutlineImport, RefusesEmptyTextAndTextWithoutItems) {
  Map m;
  std::string err;
  EXPECT_FALSE(m.importOutline("", err));
  EXPECT_EQ(err, "nothing to import");
  EXPECT_FALSE(m.importOutline("just prose\n\n1. a list\n", err));
  EXPECT_EQ(err, "no bullets or headings found");
  // Both refused imports leave the map equal to a default one.
  EXPECT_EQ(m, Map{});
}

}  // namespace
}  // namespace velku
