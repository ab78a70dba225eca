// The tidy tree layout, the stacking of root trees, and link geometry.
//
//   [tidy]     place (iterative), the lazy block offsets for trees
//   [spread]   Map::spreadRoots
//   [links]    edgeGeom
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "map/graph.h"
#include "map/layout.h"

namespace velku {

namespace {

// [tidy] ---------------------------------------------------------------------

// One Tidy serves any number of runs on one map: a run moves nodes but
// changes neither the links nor the collapse flags, so the link graph and
// the hidden nodes are found once, and each run starts clean at the cost of
// what it reaches rather than of the whole map.
class Tidy {
 public:
  Tidy(Map& m, float gapX, float gapY)
      : m_(m), graph_(m), gapX_(gapX), gapY_(gapY), visited_(m.nodes.size(), 0),
        shift_(m.nodes.size(), 0), hidden_(m.hiddenMask()) {}

  const std::vector<NodeId>& run(std::size_t root) {
    lazy_ = graph_.isTreeFrom(root);
    if (++round_ == 0) {  // wrapped: old marks could match again
      std::fill(visited_.begin(), visited_.end(), 0);
      round_ = 1;
    }
    placed_.clear();
    place(root, m_.nodes[root].x, m_.nodes[root].y);
    if (lazy_) applyShifts(root);
    for (std::size_t kid : shifted_) shift_[kid] = 0;
    shifted_.clear();
    return placed_;
  }

 private:
  // One node being laid out: its children and the block heights so far.
  struct Frame {
    std::size_t node;
    float x, y;
    std::vector<std::size_t> kids;
    std::vector<float> heights;
  };

  // The layout of one subtree with its block's top at y; returns the
  // block's height. Iterative, so a long chain cannot exhaust the stack.
  float place(std::size_t start, float x, float y) {
    std::vector<Frame> stack;
    float height = enter(start, x, y, stack);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.heights.size() < f.kids.size()) {
        std::size_t kid = f.kids[f.heights.size()];
        float kidX = f.x + m_.nodes[f.node].w + gapX_;
        std::size_t depth = stack.size();
        float h = enter(kid, kidX, 0, stack);  // may push a frame and move f
        if (stack.size() == depth) stack.back().heights.push_back(h);
        continue;
      }
      height = finish(f);
      stack.pop_back();
      if (!stack.empty()) stack.back().heights.push_back(height);
    }
    return height;
  }

  // Starts the layout of a node: a missing or visited node gives 0, a leaf
  // its height; a node with children to lay out pushes a frame and gives -1.
  float enter(std::size_t node, float x, float y, std::vector<Frame>& stack) {
    if (node == noPosition || visited(node)) return 0;
    visited_[node] = round_;
    Node& n = m_.nodes[node];
    std::vector<std::size_t> kids;
    if (!n.collapsed && !m_.edges.empty())
      for (std::size_t k : graph_.children[node])
        if (!visited(k)) kids.push_back(k);
    if (kids.empty()) return leaf(node, x, y);
    stack.push_back(Frame{node, x, y, std::move(kids), {}});
    return -1;
  }

  float leaf(std::size_t node, float x, float y) {
    Node& n = m_.nodes[node];
    if (n.collapsed) moveHiddenDescendants(node, x - n.x, y - n.y);
    n.x = x;
    n.y = y;
    placed_.push_back(n.id);
    return n.h;
  }

  // A collapsed node's hidden descendants keep their place relative to it.
  void moveHiddenDescendants(std::size_t node, float dx, float dy) {
    for (std::size_t d : graph_.subtree(node)) {
      if (d == node || visited(d) || !hidden_[d]) continue;
      m_.nodes[d].x += dx;
      m_.nodes[d].y += dy;
    }
  }

  // Stacks the children's blocks centred in the node's block and centres
  // the node on it.
  float finish(const Frame& f) {
    Node& n = m_.nodes[f.node];
    float total = 0;
    for (float h : f.heights) total += h;
    total += gapY_ * float(f.heights.size() - 1);
    float block = std::max(n.h, total);
    float offset = f.y + (block - total) / 2;
    for (std::size_t i = 0; i < f.kids.size(); ++i) {
      moveSubtree(f.kids[i], offset);
      offset += f.heights[i] + gapY_;
    }
    n.x = f.x;
    n.y = f.y + (block - n.h) / 2;
    placed_.push_back(n.id);
    return block;
  }

  void moveSubtree(std::size_t kid, float dy) {
    if (lazy_) {
      shift_[kid] = dy;  // in a tree each block moves once
      shifted_.push_back(kid);
      return;
    }
    for (std::size_t d : graph_.subtree(kid)) m_.nodes[d].y += dy;
  }

  // Adds to every node the offsets of its own block and of every block
  // around it, one by one from the innermost outward: the order in which
  // moving the subtrees adds them, so single-precision rounding gives the
  // very same positions. Adding an offset of zero changes nothing (no node
  // holds a negative zero here: each was just placed at a computed position
  // or moved along with one), so only the blocks that really move are kept
  // on the way down, and a long chain of equal nodes costs nothing per node.
  void applyShifts(std::size_t root) {
    struct Visit {
      std::size_t node, depth;  // depth: how many moving blocks lie around it
    };
    std::vector<std::size_t> moving;  // the moving blocks around the node, outermost first
    std::vector<Visit> stack{{root, 0}};
    while (!stack.empty()) {
      const Visit v = stack.back();
      stack.pop_back();
      moving.resize(v.depth);
      if (shift_[v.node] != 0) moving.push_back(v.node);
      float& y = m_.nodes[v.node].y;
      for (auto a = moving.rbegin(); a != moving.rend(); ++a) y += shift_[*a];
      for (std::size_t k : graph_.children[v.node]) stack.push_back({k, moving.size()});
    }
  }

  bool visited(std::size_t node) const { return visited_[node] == round_; }

  Map& m_;
  Graph graph_;
  float gapX_, gapY_;
  bool lazy_ = false;
  std::vector<std::uint32_t> visited_;  // visited in this run: holds the run's round
  std::uint32_t round_ = 0;
  std::vector<float> shift_;  // lazy: the offset each child's block moves by
  std::vector<std::size_t> shifted_;  // where shift_ is set, to clear after the run
  std::vector<bool> hidden_;
  std::vector<NodeId> placed_;
};

}  // namespace

std::vector<NodeId> tidy(Map& map, NodeId root, float gapX, float gapY) {
  std::size_t at = map.indexOf(root);
  if (at == noPosition) return {};
  std::vector<NodeId> placed = Tidy(map, gapX, gapY).run(at);
  if (!placed.empty()) map.dirty = true;
  return placed;
}

std::size_t tidy(Map& map, const std::vector<NodeId>& roots, float gapX, float gapY) {
  std::size_t placed = 0;
  std::optional<Tidy> layout;  // built at the first root that exists
  for (NodeId root : roots) {
    std::size_t at = map.indexOf(root);
    if (at == noPosition) continue;
    if (!layout) layout.emplace(map, gapX, gapY);
    placed += layout->run(at).size();
  }
  if (placed) map.dirty = true;
  return placed;
}

// [spread] -------------------------------------------------------------------

void Map::spreadRoots(float gap) {
  Graph graph(*this);
  float offset = 0;
  for (NodeId root : roots()) {
    std::size_t at = indexOf(root);
    if (at == noPosition) continue;
    std::vector<std::size_t> tree = graph.subtree(at);
    float top = nodes[tree[0]].y, bottom = top + nodes[tree[0]].h;
    for (std::size_t i : tree) {
      top = std::min(top, nodes[i].y);
      bottom = std::max(bottom, nodes[i].y + nodes[i].h);
    }
    for (std::size_t i : tree) nodes[i].y += offset - top;
    offset += (bottom - top) + gap;
  }
  dirty = true;
}

// [links] --------------------------------------------------------------------

EdgeGeom edgeGeom(const Node& a, const Node& b, bool curved) {
  const float aRight = a.x + a.w, aBottom = a.y + a.h, aCx = a.x + 0.5f * a.w, aCy = a.y + 0.5f * a.h;
  const float bRight = b.x + b.w, bBottom = b.y + b.h, bCx = b.x + 0.5f * b.w, bCy = b.y + 0.5f * b.h;
  float hgap = std::max(b.x - aRight, a.x - bRight);
  float hreach = hgap > 0 ? 2.5f * hgap : 0;
  float vgap = std::max(b.y - aBottom, a.y - bBottom);
  auto pull = [](float gap) { return std::max(0.45f * std::fabs(gap), 24.0f); };
  EdgeGeom g;
  if (vgap > 0 && vgap > hreach) {
    bool down = bCy >= aCy;
    float k = pull(down ? b.y - aBottom : bBottom - a.y);
    float s = down ? 1.0f : -1.0f;
    g.x0 = aCx, g.y0 = down ? aBottom : a.y;
    g.x1 = bCx, g.y1 = down ? b.y : bBottom;
    g.c1x = aCx, g.c1y = g.y0 + s * k;
    g.c2x = bCx, g.c2y = g.y1 - s * k;
    g.dx = 0, g.dy = s;
  } else {
    bool right = bCx >= aCx;
    float k = pull(right ? b.x - aRight : bRight - a.x);
    float s = right ? 1.0f : -1.0f;
    g.x0 = right ? aRight : a.x, g.y0 = aCy;
    g.x1 = right ? b.x : bRight, g.y1 = bCy;
    g.c1x = g.x0 + s * k, g.c1y = aCy;
    g.c2x = g.x1 - s * k, g.c2y = bCy;
    g.dx = s, g.dy = 0;
  }
  if (!curved) {
    float ex = g.x1 - g.x0, ey = g.y1 - g.y0;
    g.c1x = g.x0 + ex / 3, g.c1y = g.y0 + ey / 3;
    g.c2x = g.x0 + 2 * ex / 3, g.c2y = g.y0 + 2 * ey / 3;
    float len = std::sqrt(ex * ex + ey * ey);
    if (len > 0.001f) g.dx = ex / len, g.dy = ey / len;
  }
  return g;
}

}  // namespace velku
