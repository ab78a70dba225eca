/*
 * Tests the Map model. It covers id hand-out through add, parse, erase, reinsert and serialize,
 * and the rule for the next counter near the top of the 32-bit range. It also covers clear,
 * connect and disconnect, and the accent name and colour lookups. The rest is estimateHeight,
 * which turns column counts, padding and font sizes into a node height. Several id tests read a
 * map back from its own serialized text to show that the counter survives a write and read.
 */
#include <gtest/gtest.h>

#include <string>

#include "map/map.h"

namespace velku {
namespace {

// Ids start at 1, and a new node's height is 46 whatever width it is given. indexOf gives the
// node's position in nodes, or noPosition for an unknown id.
TEST(MapAdd, HandsOutIdsFromNextAndMarksDirty) {
  Map m;
  EXPECT_EQ(m.add(1, 2, "a", 208), 1u);
  EXPECT_EQ(m.add(0, 0, "b", 150), 2u);
  EXPECT_TRUE(m.dirty);
  const Node* n = m.find(1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->x, 1);
  EXPECT_EQ(n->w, 208);
  EXPECT_EQ(n->h, 46);
  EXPECT_EQ(m.find(2)->w, 150);
  EXPECT_EQ(m.indexOf(2), 1u);
  EXPECT_EQ(m.indexOf(9), noPosition);
}

// The file says next 3, but node 7 exists, so the counter is raised past the largest id read and
// add returns 8.
TEST(MapAdd, ContinuesAboveTheLargestIdRead) {
  Map m;
  std::string err;
  ASSERT_TRUE(m.parse("velku mapper 1\nnext 3\nnode 7\nnode 2\n", err));
  EXPECT_EQ(m.add(0, 0, "", 208), 8u);
}

// 4294967295 is the largest 32-bit id, so there is no room above it. The counter must fall back to
// free ids and skip 0, 1 and the top.
TEST(MapAdd, NeverHandsOutZeroOrATakenId) {
  Map m;
  std::string err;
  ASSERT_TRUE(m.parse("velku mapper 1\nnode 4294967295\nnode 1\n", err));
  EXPECT_NE(m.next, 0u);
  NodeId a = m.add(0, 0, "", 208);
  NodeId b = m.add(0, 0, "", 208);
  for (NodeId id : {a, b}) {
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 1u);
    EXPECT_NE(id, 4294967295u);
  }
  EXPECT_NE(a, b);
  // Written and read back, the map is still loadable.
  Map back;
  ASSERT_TRUE(back.parse(m.serialize(), err)) << err;
  EXPECT_EQ(back.nodes.size(), 4u);
}

// reinsert raises next to one past the reinserted id. Even with the counter forced back to 5, add
// skips the taken id and returns 6.
TEST(MapAdd, SkipsIdsTakenByReinsertedNodes) {
  Map m;
  Node n;
  n.id = 5;
  m.reinsert(n, 0);
  EXPECT_EQ(m.next, 6u);
  m.next = 5;  // as a stale counter would be
  EXPECT_EQ(m.add(0, 0, "", 208), 6u);
}

// One rule for `next` at the top of the range: above every id while there
// is room, else the lowest free id. Each step of add, erase, undo (reinsert)
// and redo, written and read back, keeps the `next` it had.
struct IdCase {
  const char* name;
  const char* text;
  NodeId next;  // after reading
  NodeId added;
};

class MapIds : public testing::TestWithParam<IdCase> {};

// The steps mimic an edit history: erase the last node, undo it with reinsert, redo the erase,
// then undo again and add. Undo must restore the next from reading, and redo must give the same
// next as the first erase.
TEST_P(MapIds, OneRuleForNextReadsBackAsWritten) {
  const IdCase& c = GetParam();
  Map m;
  std::string err;
  ASSERT_TRUE(m.parse(c.text, err)) << err;
  EXPECT_EQ(m.next, c.next);
  // The ASSERT inside the lambda only returns from the lambda, so a failed parse ends that step,
  // not the test. SCOPED_TRACE names the step in any failure.
  const auto roundTrip = [&](const char* step) {
    SCOPED_TRACE(step);
    Map back;
    ASSERT_TRUE(back.parse(m.serialize(), err)) << err;
    EXPECT_EQ(back.next, m.next);
    EXPECT_EQ(back.nextId(), m.next);
  };
  roundTrip("read");
  const Node top = m.nodes.back();
  m.erase(top.id);
  roundTrip("erase");
  const NodeId afterErase = m.next;
  m.reinsert(top, m.nodes.size());
  EXPECT_EQ(m.next, c.next);
  roundTrip("undo");
  m.erase(top.id);
  EXPECT_EQ(m.next, afterErase);
  roundTrip("redo");
  m.reinsert(top, m.nodes.size());
  EXPECT_EQ(m.add(0, 0, "", 208), c.added);
  roundTrip("add");
}

// StaleCounter: next 2 is below node 9, so it becomes 10. TopTaken: the top id is used, so next is
// the lowest free id, 1. TopTakenLowTaken: 1 and 2 are taken, so it is 3. BelowTop: the top id is
// still free, so next keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapIds,
    testing::Values(IdCase{"Plain", "velku mapper 1\nnext 3\nnode 1\nnode 2\n", 3, 3},
                    IdCase{"RoomAboveKept", "velku mapper 1\nnext 50\nnode 1\nnode 9\n", 50, 50},
                    IdCase{"StaleCounter", "velku mapper 1\nnext 2\nnode 1\nnode 9\n", 10, 10},
                    IdCase{"TopTaken", "velku mapper 1\nnext 5\nnode 4294967000\nnode 4294967295\n", 1, 1},
                    IdCase{"TopTakenLowTaken", "velku mapper 1\nnext 5\nnode 1\nnode 2\nnode 4294967295\n", 3, 3},
                    IdCase{"BelowTop", "velku mapper 1\nnext 4294967295\nnode 4294967294\n", 4294967295u,
                           4294967295u}),
    [](const auto& row) { return row.param.name; });

// With nodes 4294967294 and 2, next starts at the top id, and the first add takes it. After that
// there is no room above, so adds take the lowest free ids, 1, then 3 (skipping 2), then 4, and
// the written next reads back as 5.
TEST(MapAdd, AtTheTopTakesTheLowestFreeIds) {
  Map m;
  std::string err;
  ASSERT_TRUE(m.parse("velku mapper 1\nnode 4294967294\nnode 2\n", err));
  EXPECT_EQ(m.add(0, 0, "", 208), 4294967295u);
  EXPECT_EQ(m.add(0, 0, "", 208), 1u);
  EXPECT_EQ(m.add(0, 0, "", 208), 3u);
  EXPECT_EQ(m.add(0, 0, "", 208), 4u);
  Map back;
  ASSERT_TRUE(back.parse(m.serialize(), err)) << err;
  EXPECT_EQ(back.next, 5u);
}

// Comparing with a default Map shows that clear resets nodes, attachments, title, view position,
// zoom and the dirty flag set by add.
TEST(MapClear, ResetsEverything) {
  Map m;
  m.add(0, 0, "a", 208);
  m.attach(1, "x.pdf", "bytes");
  m.title = "t";
  m.viewX = 3;
  m.zoom = 2;
  m.clear();
  EXPECT_EQ(m, Map{});
}

// Each refusal (a self link, id 0, the missing node 9, a repeat of 2 to 3) leaves dirty alone. The
// reverse pair 3 to 2 is accepted, so duplicates are judged by ordered pair. A new edge keeps its
// label, has an arrow and is not dashed.
TEST(MapConnect, RefusesSelfLinksZeroMissingAndDuplicates) {
  Map m;
  for (int i = 0; i < 5; ++i) m.add(0, 0, "", 208);
  ASSERT_TRUE(m.connect(2, 3, "x"));
  m.dirty = false;
  EXPECT_FALSE(m.connect(5, 5, ""));
  EXPECT_FALSE(m.connect(0, 5, ""));
  EXPECT_FALSE(m.connect(5, 9, ""));
  EXPECT_FALSE(m.connect(2, 3, ""));
  EXPECT_FALSE(m.dirty);
  EXPECT_TRUE(m.connect(3, 2, ""));
  EXPECT_TRUE(m.dirty);
  const Edge& e = m.edges.front();
  EXPECT_EQ(e.label, "x");
  EXPECT_TRUE(e.arrow);
  EXPECT_FALSE(e.dashed);
}

// connected, findEdge and disconnect all honour direction. Removing 3 to 2 fails because only 2 to
// 3 exists, and afterwards only the 1 to 2 edge is left.
TEST(MapConnect, DisconnectRemovesOnlyTheExactPair) {
  Map m;
  for (int i = 0; i < 3; ++i) m.add(0, 0, "", 208);
  ASSERT_TRUE(m.connect(2, 3, ""));
  ASSERT_TRUE(m.connect(1, 2, ""));
  m.dirty = false;
  EXPECT_FALSE(m.disconnect(3, 2));
  EXPECT_FALSE(m.dirty);
  EXPECT_TRUE(m.connected(2, 3));
  EXPECT_FALSE(m.connected(3, 2));
  EXPECT_EQ(m.findEdge(3, 2), nullptr);
  ASSERT_NE(m.findEdge(1, 2), nullptr);
  EXPECT_TRUE(m.disconnect(2, 3));
  EXPECT_TRUE(m.dirty);
  ASSERT_EQ(m.edges.size(), 1u);
  EXPECT_EQ(m.edges[0].from, 1u);
}

// Accent(9) matches no enumerator, and both lookups fall back to the none entry.
TEST(Accent, NamesAndColoursWithUnknownValuesAsNone) {
  EXPECT_STREQ(accentName(Accent::Gold), "gold");
  EXPECT_STREQ(accentName(Accent::Dim), "dim");
  EXPECT_EQ(accentColor(Accent::Oxblood), (Color{157, 52, 54, 255}));
  EXPECT_STREQ(accentName(Accent(9)), "none");
  EXPECT_EQ(accentColor(Accent(9)), (Color{33, 31, 38, 255}));
}

struct HeightCase {
  const char* name;
  std::string title;
  std::string body;
  int docs;
  float expected;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }


class EstimateHeight : public testing::TestWithParam<HeightCase> {};

// Node width 208, pad 11, title 19, body 13: 11 title columns a line (186 /
// 15.58), 17 body columns a line (186 / 10.66). A column is an ASCII byte,
// a grapheme cluster, or two for a wide East Asian character.
TEST_P(EstimateHeight, CountsLinesByColumns) {
  // Worked example for OneLine: 2 * pad gives 22, and one title line is 19 * 1.45 = 27.55, so
  // 49.55. For 23 bytes at 11 columns a line, ceil(23 / 11) = 3 lines, so 22 + 3 * 27.55.
  const HeightCase& c = GetParam();
  Node n;
  n.w = 208;
  n.title = c.title;
  n.body = c.body;
  n.docs.assign(std::size_t(c.docs), "d");
  EXPECT_FLOAT_EQ(estimateHeight(n, 11, 19, 13), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateHeight,
    testing::Values(HeightCase{"Empty", "", "", 0, 46},
                    HeightCase{"OneLine", "abc", "", 0, 49.55f},  // 22 + 27.55
                    HeightCase{"LoneLineFeedIsOneLine", "\n", "", 0, 49.55f},
                    HeightCase{"TrailingLineFeedAddsNothing", "abc\n", "", 0, 49.55f},
                    HeightCase{"TwoLineFeedsAreTwoLines", "\n\n", "", 0, 22 + 2 * 27.55f},
                    HeightCase{"TwentyThreeBytesTakeThreeLines", std::string(23, 'x'), "", 0, 22 + 3 * 27.55f},
                    HeightCase{"BodyAddsItsLinesAndAHalf", "abc", "one\ntwo", 0, 49.55f + 1.45f * 13 * 2.45f},
                    HeightCase{"DocumentsAddAFooter", "abc", "", 2, 49.55f + 1.2f * 13},
                    // 7 characters of 3 bytes each: one line, not two
                    HeightCase{"ThaiCountsCharacters", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22", "", 0, 49.55f},
                    // a letter with its mark is one character: 11 fit a line
                    HeightCase{"MarksJoinTheirLetter", [] { std::string marks; for (int i = 0; i < 11; ++i) marks += "e\u0301"; return marks; }(), "", 0, 49.55f},
                    // 5 ideographs are 10 columns, 6 are 12
                    HeightCase{"WideCountTwo", "\u4e2d\u6587\u4e2d\u6587\u4e2d", "", 0, 49.55f},
                    HeightCase{"SixWideTakeTwoLines", "\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587", "", 0, 22 + 2 * 27.55f}),
    [](const testing::TestParamInfo<HeightCase>& i) { return std::string(i.param.name); });

TEST(EstimateHeightNarrow, UsesAtLeastTwentyUnitsOfWidth) {
  Node n;
  n.w = 10;  // 10 - 22 < 20: 20 units, 1 byte a line at size 19
  n.title = "abc";
  EXPECT_FLOAT_EQ(estimateHeight(n, 11, 19, 13), 22 + 3 * 27.55f);
}

// Widths and paddings read from a file can be anything finite; the bytes a
// line holds must come out of them without an out-of-range conversion.
struct ExtremeCase {
  const char* name;
  float w;
  float pad;
  float expected;  // for a 10-byte title at size 19
};

void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

class EstimateHeightExtreme : public testing::TestWithParam<ExtremeCase> {};

// The title is 10 bytes. The most negative width falls back to 20 units, one byte a line, so 10
// lines. With a huge width and pad, the expected height is twice the pad plus one title line.
TEST_P(EstimateHeightExtreme, StaysDefined) {
  Node n;
  n.w = GetParam().w;
  n.title = "0123456789";
  EXPECT_FLOAT_EQ(estimateHeight(n, GetParam().pad, 19, 13), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateHeightExtreme,
    testing::Values(ExtremeCase{"HugeWidthIsOneLine", 3e38f, 11, 49.55f},
                    ExtremeCase{"MoreBytesALineThan32BitsHold", 1e11f, 11, 49.55f},
                    ExtremeCase{"MostNegativeWidthUsesTwentyUnits", -3e38f, 11, 22 + 10 * 27.55f},
                    ExtremeCase{"NegativePadMakesTheWidthInfinite", 208, -3e38f, 46},
                    ExtremeCase{"HugeWidthAndPad", 3e38f, 1e38f, 2e38f + 27.55f}),
    [](const testing::TestParamInfo<ExtremeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velku
