/*
 * Checks Map's geometric and structural queries on small maps built in code: hit testing against
 * node boxes, rectangle selection, the bounding box, roots, children, parents, hiding by collapse
 * and subtree walks. Most cases start from row(), so positions are easy to trace. They then link
 * nodes with connect and set collapsed to change what counts as visible. Every collapse case goes
 * through hiddenEach, which also checks that the per-node hiddenByCollapse and the bulk hiddenMask
 * agree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "map/map.h"

namespace velku {
namespace {

// Nodes 1..n in a row, 100 wide and 50 high, 200 apart.
Map row(int n) {
  Map m;
  // The tests below use literal ids 1..n for these nodes. Node i spans x 200(i-1) to 200(i-1)+100,
  // so node 2 covers 200..300.
  for (int i = 0; i < n; ++i) m.add(float(i) * 200, 0, "", 100);
  // The height is set afterwards because add takes only a width.
  for (Node& node : m.nodes) node.h = 50;
  return m;
}

TEST(MapHit, FindsTheTopmostBoxEdgesIncluded) {
  Map m = row(2);
  // Node 1 spans 0..100 and node 2 now spans 50..150. In the overlap, the later node 2 is the one
  // hit until raise changes the order.
  m.nodes[1].x = 50;  // 2 overlaps 1 from x 50 to 100
  EXPECT_EQ(m.hit(75, 25), 2u);
  m.raise(1);
  EXPECT_EQ(m.hit(75, 25), 1u);
  EXPECT_EQ(m.hit(150, 50), 2u);  // on 2's right and bottom edges
  // One past node 2's right edge hits nothing, which is reported as 0.
  EXPECT_EQ(m.hit(151, 25), 0u);
}

TEST(MapHit, VisibleSkipsNodesHiddenByCollapse) {
  Map m = row(2);
  m.nodes[1].x = 0;
  m.connect(1, 2, "");
  // Both nodes cover x 0..100, so (10, 10) lies in both, and node 2 wins while it is visible.
  EXPECT_EQ(m.hitVisible(10, 10), 2u);
  m.find(1)->collapsed = true;
  // Collapsing node 1 hides its child 2. hitVisible falls through to node 1, while hit below still
  // reports the hidden node 2.
  EXPECT_EQ(m.hitVisible(10, 10), 1u);
  EXPECT_EQ(m.hit(10, 10), 2u);
}

TEST(MapWithin, TakesCornersInAnyOrderAndCountsTouching) {
  Map m = row(3);
  // The corners (300, 60) and (100, -5) give x 100..300 and y -5..60. Node 2 (200..300) lies
  // inside and node 3 (400..500) lies outside.
  EXPECT_EQ(m.within(300, 60, 100, -5), (std::vector<NodeId>{1, 2}));  // 1's right edge touches at 100
  // The range 101..199 falls in the gap between node 1 and node 2.
  EXPECT_EQ(m.within(101, 0, 199, 10), (std::vector<NodeId>{}));
  m.connect(1, 2, "");
  m.find(1)->collapsed = true;
  // Node 2 is hidden as node 1's child, so within leaves it out even though the rectangle covers
  // it.
  EXPECT_EQ(m.within(0, 0, 1000, 10), (std::vector<NodeId>{1, 3}));
}

TEST(MapBounds, CoversVisibleNodesOnly) {
  Map m = row(3);
  float l, t, r, b;
  m.bounds(l, t, r, b);
  // Nodes at x 0, 200 and 400, each 100 wide and 50 high, give right 500 and bottom 50.
  EXPECT_EQ(std::vector<float>({l, t, r, b}), std::vector<float>({0, 0, 500, 50}));
  m.connect(1, 3, "");
  m.find(1)->collapsed = true;
  m.bounds(l, t, r, b);
  // With node 3 hidden below collapsed node 1, the right edge stops at node 2's 200 + 100.
  EXPECT_EQ(r, 300);
  Map hidden = row(2);
  hidden.connect(1, 2, "");
  hidden.connect(2, 1, "");
  hidden.find(1)->collapsed = true;
  hidden.find(2)->collapsed = true;
  hidden.bounds(l, t, r, b);
  // Each node's first parent is the other, collapsed one, so neither is visible. bounds then gives
  // the same 0, 0, 1, 1 box as an empty map.
  EXPECT_EQ(std::vector<float>({l, t, r, b}), std::vector<float>({0, 0, 1, 1}));
  Map{}.bounds(l, t, r, b);
  EXPECT_EQ(std::vector<float>({l, t, r, b}), std::vector<float>({0, 0, 1, 1}));
}

TEST(MapBounds, FarNodesStayFiniteInDoublePrecision) {
  Map m;
  m.add(-3e38f, -3e38f, "", 3e38f);
  m.add(3e38f, 3e38f, "", 3e38f);
  m.nodes[1].h = 3e38f;
  double l, t, r, b;
  m.bounds(l, t, r, b);
  // In the double overload, node 2's x plus its width, 3e38 + 3e38, gives 6e38 and stays finite.
  // The float overload gets infinity for the same sum.
  EXPECT_EQ(std::vector<double>({l, t, r, b}),
            std::vector<double>({-3e38f, -3e38f, double(3e38f) + 3e38f, double(3e38f) + 3e38f}));
  float fl, ft, fr, fb;
  m.bounds(fl, ft, fr, fb);
  EXPECT_EQ(fl, -3e38f);
  EXPECT_EQ(fr, HUGE_VALF);  // as the sum in single precision gives
}

TEST(MapStructure, RootsChildrenAndParents) {
  Map m = row(4);
  m.connect(1, 2, "");
  m.connect(1, 3, "");
  m.connect(4, 3, "");
  // Nodes 1 and 4 have no parent. Node 3's two parents are listed in the order their edges were
  // added.
  EXPECT_EQ(m.roots(), (std::vector<NodeId>{1, 4}));
  EXPECT_EQ(m.childrenOf(1), (std::vector<NodeId>{2, 3}));
  EXPECT_EQ(m.parentsOf(3), (std::vector<NodeId>{1, 4}));
  EXPECT_TRUE(m.childrenOf(9).empty());
  Map cycle = row(2);
  cycle.connect(1, 2, "");
  cycle.connect(2, 1, "");
  // Both nodes of the cycle have a parent, yet roots still reports node 1.
  EXPECT_EQ(cycle.roots(), (std::vector<NodeId>{1}));
  EXPECT_TRUE(Map{}.roots().empty());
}

// Answers of hiddenByCollapse for every node, one by one and in one pass.
std::vector<bool> hiddenEach(const Map& m) {
  // Index i of the result is the i-th entry of nodes, not id i. The duplicate-id case relies on
  // this.
  std::vector<bool> out;
  for (const Node& n : m.nodes) out.push_back(m.hiddenByCollapse(n.id));
  EXPECT_EQ(out, m.hiddenMask()) << "the single and the bulk answers differ";
  return out;
}

TEST(MapCollapse, HidesDescendantsAlongFirstParents) {
  Map m = row(5);
  m.connect(1, 2, "");
  m.connect(2, 3, "");
  m.connect(4, 5, "");
  m.connect(1, 5, "");  // 5's second parent
  m.find(1)->collapsed = true;
  // Node 5's walk goes through its first parent 4, which is not collapsed. So collapsing 1 hides 2
  // and 3 but not 5.
  EXPECT_EQ(hiddenEach(m), (std::vector<bool>{false, true, true, false, false}));
  m.find(4)->collapsed = true;
  // Once 4 is collapsed, node 5 is hidden through its first parent.
  EXPECT_EQ(hiddenEach(m), (std::vector<bool>{false, true, true, false, true}));
}

TEST(MapCollapse, ACollapsedNodeInACycleStaysVisible) {
  Map m = row(3);
  m.connect(1, 2, "");
  m.connect(2, 1, "");
  m.find(1)->collapsed = true;
  // Node 2's walk reaches collapsed node 1 and is hidden. Node 1's walk leads through 2 back to
  // itself, and node 1 stays visible. Node 3 has no parent.
  EXPECT_EQ(hiddenEach(m), (std::vector<bool>{false, true, false}));
}

TEST(MapCollapse, LongChainsAndCyclesStopAfterFiveHundredTwelveSteps) {
  Map m = row(600);
  for (NodeId i = 1; i < 600; ++i) m.connect(i, i + 1, "");
  m.find(1)->collapsed = true;
  std::vector<bool> hidden = hiddenEach(m);
  EXPECT_TRUE(hidden[512]);  // node 513: 512 steps up to node 1
  // Node 514 is 513 steps from node 1, which is past the limit, so it stays visible below a
  // collapsed node.
  EXPECT_FALSE(hidden[513]);
  Map ring = row(600);
  for (NodeId i = 1; i <= 600; ++i) ring.connect(i, i % 600 + 1, "");
  // No node in the ring is collapsed. The check is that every upward walk ends despite the loop.
  for (bool h : hiddenEach(ring)) EXPECT_FALSE(h);
}

TEST(MapCollapse, DuplicateIdsAndMissingParents) {
  Map m;
  std::string err;
  // The text gives nodes 1, 2, 3, 2 in that order. The first node 2 is collapsed, and the edge 2 3
  // hangs node 3 under an id that two nodes share.
  ASSERT_TRUE(m.parse("velku mapper 1\nnode 1\nnode 2\n  collapsed\nnode 3\nnode 2\nedge 2 3\n", err));
  // The later node 2 is the one lookups find: it is not collapsed.
  EXPECT_EQ(hiddenEach(m), (std::vector<bool>{false, false, false, false}));
  // Index 3 is the later node 2, and collapsing it hides node 3 at index 2. Neither node 2 is
  // hidden by its own flag.
  m.nodes[3].collapsed = true;
  EXPECT_EQ(hiddenEach(m), (std::vector<bool>{false, false, true, false}));
}

TEST(MapSubtree, VisitsDepthFirstOnceEachLastChildFirst) {
  Map m = row(5);
  m.connect(1, 2, "");
  m.connect(1, 3, "");
  m.connect(3, 4, "");
  m.connect(4, 1, "");
  m.connect(2, 4, "");
  m.find(3)->collapsed = true;  // ignored
  // From 1, the walk takes the last child 3 first, then 4 below it. The edges 4 to 1 and 2 to 4
  // reach visited nodes, so each id appears once.
  EXPECT_EQ(m.subtree(1), (std::vector<NodeId>{1, 3, 4, 2}));
  EXPECT_EQ(m.subtree(5), (std::vector<NodeId>{5}));
  // An unknown id gives an empty list, not a list holding just that id.
  EXPECT_TRUE(m.subtree(9).empty());
  Map two = row(2);
  two.connect(1, 2, "");
  two.connect(2, 1, "");
  EXPECT_EQ(two.subtree(2), (std::vector<NodeId>{2, 1}));
}

}  // namespace
}  // namespace velku
