#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "map/layout.h"

namespace velku {
namespace {

struct Pos {
  float x, y;
  bool operator==(const Pos&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pos& p) { return os << "(" << p.x << ", " << p.y << ")"; }

Pos at(const Map& m, NodeId id) { return {m.find(id)->x, m.find(id)->y}; }

// Adds a 208 by 46 node at (x, y).
NodeId node(Map& m, float x = 0, float y = 0) { return m.add(x, y, "", 208); }

TEST(Tidy, CentresTheParentOnThreeLeaves) {
  Map m;
  NodeId r = node(m, 10, 100);
  NodeId a = node(m), b = node(m), c = node(m);
  for (NodeId k : {a, b, c}) m.connect(r, k, "");
  m.dirty = false;
  EXPECT_EQ(tidy(m, r, 74, 18), (std::vector<NodeId>{a, b, c, r}));
  EXPECT_EQ(at(m, a), (Pos{292, 100}));
  EXPECT_EQ(at(m, b), (Pos{292, 164}));
  EXPECT_EQ(at(m, c), (Pos{292, 228}));
  EXPECT_EQ(at(m, r), (Pos{10, 164}));
  EXPECT_TRUE(m.dirty);
}

TEST(Tidy, StacksChildBlocks) {
  Map m;
  NodeId r = node(m);
  NodeId a = node(m), b = node(m);
  m.connect(r, a, "");
  m.connect(r, b, "");
  for (NodeId parent : {a, b})
    for (int i = 0; i < 3; ++i) m.connect(parent, node(m), "");
  tidy(m, r, 74, 18);
  EXPECT_EQ(at(m, a), (Pos{282, 64}));
  EXPECT_EQ(at(m, b), (Pos{282, 256}));
  EXPECT_EQ(at(m, r), (Pos{0, 160}));
  EXPECT_EQ(at(m, m.childrenOf(b)[2]), (Pos{564, 320}));
}

TEST(Tidy, ANodeReachedTwiceIsPlacedOnceAndMovedWithBothBlocks) {
  Map m;
  NodeId r = node(m), p1 = node(m), p2 = node(m), c = node(m);
  m.connect(r, p1, "");
  m.connect(r, p2, "");
  m.connect(p1, c, "");
  m.connect(p2, c, "");
  EXPECT_EQ(tidy(m, r, 74, 18), (std::vector<NodeId>{c, p1, p2, r}));
  EXPECT_EQ(at(m, p1), (Pos{282, 0}));
  EXPECT_EQ(at(m, p2), (Pos{282, 64}));
  EXPECT_EQ(at(m, c), (Pos{564, 64}));
  EXPECT_EQ(at(m, r), (Pos{0, 32}));
}

TEST(Tidy, ACollapsedNodeIsALeafAndTakesItsHiddenSubtreeAlong) {
  Map m;
  NodeId r = node(m), n = node(m, 1000, 1000), h = node(m, 1300, 1100), g = node(m, 1600, 900);
  m.connect(r, n, "");
  m.connect(n, h, "");
  m.connect(h, g, "");
  m.find(n)->collapsed = true;
  EXPECT_EQ(tidy(m, r, 74, 18), (std::vector<NodeId>{n, r}));
  EXPECT_EQ(at(m, n), (Pos{282, 0}));
  EXPECT_EQ(at(m, h), (Pos{582, 100}));
  EXPECT_EQ(at(m, g), (Pos{882, -100}));
}

TEST(Tidy, MissingRootAndLoneNode) {
  Map m;
  NodeId a = node(m, 5, 6);
  m.dirty = false;
  EXPECT_TRUE(tidy(m, 99, 74, 18).empty());
  EXPECT_FALSE(m.dirty);
  EXPECT_EQ(tidy(m, a, 74, 18), (std::vector<NodeId>{a}));
  EXPECT_EQ(at(m, a), (Pos{5, 6}));
  EXPECT_TRUE(m.dirty);
}

TEST(Tidy, CyclesAndSelfLinksEnd) {
  Map m;
  NodeId a = node(m), b = node(m);
  m.connect(a, b, "");
  m.connect(b, a, "");
  m.edges.push_back(Edge{b, b, "", true, false});
  EXPECT_EQ(tidy(m, a, 74, 18), (std::vector<NodeId>{b, a}));
  EXPECT_EQ(at(m, b), (Pos{282, 0}));
}

TEST(Tidy, AHundredThousandLevelChainNeedsNoDeepStack) {
  Map m;
  NodeId prev = node(m);
  for (int i = 1; i < 100000; ++i) {
    NodeId id = node(m);
    m.edges.push_back(Edge{prev, id, "", true, false});  // connect's duplicate check would be quadratic here
    prev = id;
  }
  EXPECT_EQ(tidy(m, 1, 74, 18).size(), 100000u);
  EXPECT_EQ(at(m, prev), (Pos{99999 * 282.0f, 0}));
}

// The layout step by step as it is specified, as the oracle for tidy: every
// child's subtree is moved by its block's offset once the parent is laid
// out, all in single precision.
float referencePlace(Map& m, NodeId id, float x, float y, float gapX, float gapY,
                     std::vector<NodeId>& visited) {
  Node* n = m.find(id);
  if (!n || std::find(visited.begin(), visited.end(), id) != visited.end()) return 0;
  visited.push_back(id);
  std::vector<NodeId> kids;
  if (!n->collapsed && !m.edges.empty())
    for (NodeId k : m.childrenOf(id))  // a link to a node that is gone leads nowhere
      if (m.find(k) && std::find(visited.begin(), visited.end(), k) == visited.end()) kids.push_back(k);
  if (kids.empty()) {
    auto isVisited = [&](NodeId d) { return std::find(visited.begin(), visited.end(), d) != visited.end(); };
    if (n->collapsed)  // its hidden ones not yet laid out move with it
      for (NodeId d : m.subtree(id))
        if (d != id && !isVisited(d) && m.hiddenByCollapse(d))
          m.find(d)->x += x - n->x, m.find(d)->y += y - n->y;
    n->x = x, n->y = y;
    return n->h;
  }
  std::vector<float> heights;
  for (NodeId k : kids) heights.push_back(referencePlace(m, k, x + n->w + gapX, 0, gapX, gapY, visited));
  float total = 0;
  for (float h : heights) total += h;
  total += gapY * float(heights.size() - 1);
  n = m.find(id);
  float block = std::max(n->h, total);
  float offset = y + (block - total) / 2;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    for (NodeId d : m.subtree(kids[i])) m.find(d)->y += offset;
    offset += heights[i] + gapY;
  }
  n->x = x, n->y = y + (block - n->h) / 2;
  return block;
}

// A node with a random place and size (with fractions), collapsed with the
// given chance.
NodeId addRandomNode(Map& m, std::mt19937& rng, float collapsedChance) {
  std::uniform_real_distribution<float> unit(0, 1);
  const NodeId id = m.add(unit(rng) * 2000 - 1000, unit(rng) * 2000 - 1000, "", 60 + unit(rng) * 300);
  m.find(id)->h = 20 + unit(rng) * 140;
  m.find(id)->collapsed = unit(rng) < collapsedChance;
  return id;
}

bool samePlaces(const Map& a, const Map& b) {
  for (std::size_t i = 0; i < a.nodes.size(); ++i)
    if (std::memcmp(&a.nodes[i].x, &b.nodes[i].x, sizeof(float)) != 0 ||
        std::memcmp(&a.nodes[i].y, &b.nodes[i].y, sizeof(float)) != 0)
      return false;
  return true;
}

// A random tree of up to 60 nodes: every node but the first hangs under an
// earlier one, sizes and places have fractions, a few nodes are collapsed
// and a few children are linked twice from their parent.
Map randomTree(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  Map m;
  const int count = 2 + static_cast<int>(rng() % 59);
  for (int i = 0; i < count; ++i) {
    const NodeId id = addRandomNode(m, rng, 0.05f);
    if (i > 0) m.edges.push_back(Edge{m.nodes[rng() % i].id, id, "", true, false});
    if (i > 0 && unit(rng) < 0.01f) m.edges.push_back(m.edges.back());  // linked twice
  }
  return m;
}

TEST(Tidy, AgreesBitForBitWithTheStepByStepLayoutOnRandomTrees) {
  std::mt19937 rng(16);
  std::uniform_real_distribution<float> gap(0, 100);
  int differing = 0;
  for (int round = 0; round < 3000; ++round) {
    Map m = randomTree(rng);
    const float gapX = gap(rng), gapY = gap(rng);
    Map expected = m;
    std::vector<NodeId> visited;
    referencePlace(expected, 1, expected.nodes[0].x, expected.nodes[0].y, gapX, gapY, visited);
    tidy(m, 1, gapX, gapY);
    differing += !samePlaces(m, expected);
  }
  EXPECT_EQ(differing, 0) << "of 3000 trees";
}

// A random map of up to 80 nodes in several trees, with second parents,
// cycles, links back to roots and collapsed nodes; every third map has
// links to a node that is gone.
Map randomGraph(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0, 1);
  Map m;
  const int count = 2 + static_cast<int>(rng() % 79);
  for (int i = 0; i < count; ++i) {
    const NodeId id = addRandomNode(m, rng, 0.08f);
    if (i > 0 && unit(rng) < 0.75f) m.edges.push_back(Edge{m.nodes[rng() % i].id, id, "", true, false});
  }
  const int extra = static_cast<int>(rng() % (count / 4 + 1));
  for (int i = 0; i < extra; ++i)  // second parents, cycles and self links
    m.edges.push_back(Edge{m.nodes[rng() % count].id, m.nodes[rng() % count].id, "", true, false});
  if (rng() % 3 == 0) m.edges.push_back(Edge{m.nodes[0].id, 9999, "", true, false});
  return m;
}

// Tidying many roots at once shares one link graph between the runs; every
// node must end where the step-by-step layout of each root in turn puts it,
// and as many nodes be placed as by tidy of each root alone.
TEST(Tidy, ManyRootsAtOnceAgreeWithEachRootInTurn) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> gap(0, 100);
  int differing = 0, countsDiffering = 0;
  std::size_t placedInAll = 0;
  for (int round = 0; round < 2000; ++round) {
    Map m = randomGraph(rng);
    const float gapX = gap(rng), gapY = gap(rng);
    std::vector<NodeId> roots = m.roots();
    if (round % 4 == 0) {  // as a selection would give them: any nodes, a missing one, repeats
      roots.clear();
      for (int i = 0; i < 5; ++i) roots.push_back(m.nodes[rng() % m.nodes.size()].id);
      roots.push_back(12345);
    }
    Map expected = m, oneByOne = m;
    for (NodeId root : roots) {
      std::vector<NodeId> visited;
      if (Node* r = expected.find(root)) referencePlace(expected, root, r->x, r->y, gapX, gapY, visited);
    }
    std::size_t placedOneByOne = 0;
    for (NodeId root : roots) placedOneByOne += tidy(oneByOne, root, gapX, gapY).size();
    m.dirty = false;
    const std::size_t placed = tidy(m, roots, gapX, gapY);
    differing += !samePlaces(m, expected) || !samePlaces(oneByOne, expected);
    countsDiffering += placed != placedOneByOne || m.dirty != (placed > 0);
    placedInAll += placed;
  }
  EXPECT_EQ(differing, 0) << "of 2000 maps";
  EXPECT_EQ(countsDiffering, 0) << "of 2000 maps";
  EXPECT_GT(placedInAll, 2000u * 20);
}

TEST(Tidy, NoRootsOrOnlyMissingOnesChangeNothing) {
  Map m;
  node(m, 5, 7);
  m.dirty = false;
  EXPECT_EQ(tidy(m, std::vector<NodeId>{}, 74, 18), 0u);
  EXPECT_EQ(tidy(m, std::vector<NodeId>{42}, 74, 18), 0u);
  EXPECT_FALSE(m.dirty);
  EXPECT_EQ(at(m, 1), (Pos{5, 7}));
}

TEST(SpreadRoots, StacksTreesFromTopZero) {
  Map m;
  NodeId a = node(m, 0, 300), a2 = node(m, 0, 400), b = node(m, 50, -50);
  m.connect(a, a2, "");
  m.dirty = false;
  m.spreadRoots(48);
  EXPECT_EQ(at(m, a), (Pos{0, 0}));
  EXPECT_EQ(at(m, a2), (Pos{0, 100}));
  EXPECT_EQ(at(m, b), (Pos{50, 146 + 48}));
  EXPECT_TRUE(m.dirty);
}

Node box(float x, float y, float w = 100, float h = 50) {
  Node n;
  n.x = x, n.y = y, n.w = w, n.h = h;
  return n;
}

TEST(EdgeGeometry, StraightBelowRunsVertically) {
  EdgeGeom g = edgeGeom(box(0, 0), box(20, 150), true);
  EXPECT_EQ(std::vector<float>({g.x0, g.y0, g.c1x, g.c1y, g.c2x, g.c2y, g.x1, g.y1, g.dx, g.dy}),
            std::vector<float>({50, 50, 50, 95, 70, 105, 70, 150, 0, 1}));
}

TEST(EdgeGeometry, HorizontalReachDecides) {
  EdgeGeom h = edgeGeom(box(0, 0), box(200, 250), true);  // clearances 100 and 200
  EXPECT_EQ(std::vector<float>({h.x0, h.y0, h.x1, h.y1, h.dx, h.dy}), std::vector<float>({100, 25, 200, 275, 1, 0}));
  EXPECT_EQ(h.c1x, 145);
  EdgeGeom v = edgeGeom(box(0, 0), box(200, 350), true);  // clearances 100 and 300
  EXPECT_EQ(std::vector<float>({v.x0, v.y0, v.x1, v.y1, v.dx, v.dy}), std::vector<float>({50, 50, 250, 350, 0, 1}));
  EdgeGeom up = edgeGeom(box(0, 400), box(0, 0), true);
  EXPECT_EQ(std::vector<float>({up.y0, up.c1y, up.c2y, up.y1, up.dy}), std::vector<float>({400, 242.5f, 207.5f, 50, -1}));
  EdgeGeom left = edgeGeom(box(500, 0), box(0, 0), true);
  EXPECT_EQ(std::vector<float>({left.x0, left.c1x, left.c2x, left.x1, left.dx}),
            std::vector<float>({500, 320, 280, 100, -1}));
}

TEST(EdgeGeometry, OverlapAndSelfLinksRunRightward) {
  EdgeGeom o = edgeGeom(box(0, 0), box(30, 10), true);
  EXPECT_EQ(std::vector<float>({o.x0, o.x1, o.dx}), std::vector<float>({100, 30, 1}));
  EXPECT_EQ(o.c1x, 100 + 0.45f * 70);
  EdgeGeom self = edgeGeom(box(0, 0, 208), box(0, 0, 208), true);
  EXPECT_EQ(std::vector<float>({self.x0, self.y0, self.x1, self.y1}), std::vector<float>({208, 25, 0, 25}));
  EXPECT_FLOAT_EQ(self.c1x, 208 + 0.45f * 208);
  EdgeGeom small = edgeGeom(box(0, 0, 30), box(0, 0, 30), true);
  EXPECT_EQ(small.c1x, 30 + 24);
}

TEST(EdgeGeometry, StraightLinesPointAlongTheLine) {
  EdgeGeom s = edgeGeom(box(0, 0), box(400, 300), false);
  EXPECT_EQ(std::vector<float>({s.x0, s.y0, s.x1, s.y1}), std::vector<float>({100, 25, 400, 325}));
  EXPECT_FLOAT_EQ(s.c1x, 200);
  EXPECT_FLOAT_EQ(s.c2y, 225);
  EXPECT_FLOAT_EQ(s.dx, 300 / std::sqrt(300.0f * 300 + 300 * 300));
  EdgeGeom tiny = edgeGeom(box(0, 0, 100, 50), box(100.0005f, 0, 100, 50), false);
  EXPECT_EQ(tiny.dx, 1);
  EXPECT_EQ(tiny.dy, 0);
}

}  // namespace
}  // namespace velku
