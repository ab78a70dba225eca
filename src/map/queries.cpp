// Hit tests, extents and the structure of the link graph.
//
// Queries that look at every node (within, bounds, hiddenMask) first index
// the first parent of every node in one pass over the links, so a frame's
// visibility pass costs the depth of the tree per node, not a scan of all
// links per step.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "map/graph.h"
#include "map/map.h"

namespace velku {

namespace {

// Collapse walks stop after this many parents, so a long cycle cannot hang.
constexpr int maxCollapseSteps = 512;

bool contains(const Node& n, float x, float y) {
  return x >= n.x && x <= n.x + n.w && y >= n.y && y <= n.y + n.h;
}

// The source of the first link into each node, by node position: the
// position of that source, or one of the two markers below.
constexpr std::size_t noParent = std::numeric_limits<std::size_t>::max();
constexpr std::size_t missingParent = noParent - 1;

std::vector<std::size_t> firstParents(const Map& m) {
  std::unordered_map<NodeId, NodeId> firstFrom;
  firstFrom.reserve(m.edges.size());
  for (const Edge& e : m.edges) firstFrom.try_emplace(e.to, e.from);
  std::vector<std::size_t> parent(m.nodes.size(), noParent);
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    auto it = firstFrom.find(m.nodes[i].id);
    if (it == firstFrom.end()) continue;
    std::size_t p = m.indexOf(it->second);
    parent[i] = p == noPosition ? missingParent : p;
  }
  return parent;
}

// The walk of hiddenByCollapse over a first-parent table: up the chain until
// a collapsed node (hidden), a node without parent, a missing node, a return
// to the start (a cycle through the node itself) or the step limit.
bool hiddenAt(const Map& m, const std::vector<std::size_t>& parent, std::size_t start) {
  std::size_t cur = start;
  for (int step = 0; step < maxCollapseSteps; ++step) {
    std::size_t p = parent[cur];
    if (p == noParent || p == missingParent || m.nodes[p].id == m.nodes[start].id) return false;
    if (m.nodes[p].collapsed) return true;
    cur = p;
  }
  return false;
}

}  // namespace

NodeId Map::hit(float x, float y) const {
  for (std::size_t i = nodes.size(); i-- > 0;)
    if (contains(nodes[i], x, y)) return nodes[i].id;
  return 0;
}

NodeId Map::hitVisible(float x, float y) const {
  for (std::size_t i = nodes.size(); i-- > 0;)
    if (contains(nodes[i], x, y) && !hiddenByCollapse(nodes[i].id)) return nodes[i].id;
  return 0;
}

std::vector<NodeId> Map::within(float x0, float y0, float x1, float y1) const {
  float left = std::min(x0, x1), right = std::max(x0, x1);
  float top = std::min(y0, y1), bottom = std::max(y0, y1);
  std::vector<bool> hidden = hiddenMask();
  std::vector<NodeId> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    if (hidden[i]) continue;
    if (n.x <= right && n.x + n.w >= left && n.y <= bottom && n.y + n.h >= top) out.push_back(n.id);
  }
  return out;
}

void Map::bounds(double& left, double& top, double& right, double& bottom) const {
  std::vector<bool> hidden = hiddenMask();
  bool any = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (hidden[i]) continue;
    const Node& n = nodes[i];
    const double x = n.x, y = n.y, r = x + n.w, b = y + n.h;
    if (!any) {
      left = x, top = y, right = r, bottom = b;
      any = true;
      continue;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  if (!any) left = 0, top = 0, right = 1, bottom = 1;
}

void Map::bounds(float& left, float& top, float& right, float& bottom) const {
  double l, t, r, b;
  bounds(l, t, r, b);
  // A right or bottom edge past the largest float becomes infinity, as the
  // sum in single precision would.
  auto single = [](double v) {
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v)
                                                             : std::copysign(HUGE_VALF, v);
  };
  left = single(l), top = single(t), right = single(r), bottom = single(b);
}

std::vector<NodeId> Map::roots() const {
  std::unordered_set<NodeId> targets;
  targets.reserve(edges.size());
  for (const Edge& e : edges) targets.insert(e.to);
  std::vector<NodeId> out;
  for (const Node& n : nodes)
    if (!targets.count(n.id)) out.push_back(n.id);
  if (out.empty() && !nodes.empty()) out.push_back(nodes.front().id);
  return out;
}

std::vector<NodeId> Map::childrenOf(NodeId id) const {
  std::vector<NodeId> out;
  for (const Edge& e : edges)
    if (e.from == id) out.push_back(e.to);
  return out;
}

std::vector<NodeId> Map::parentsOf(NodeId id) const {
  std::vector<NodeId> out;
  for (const Edge& e : edges)
    if (e.to == id) out.push_back(e.from);
  return out;
}

// One node's answer without building the table: one scan of the links per
// step up the chain, which is cheap for the few nodes a hit test checks.
bool Map::hiddenByCollapse(NodeId id) const {
  NodeId cur = id;
  for (int step = 0; step < maxCollapseSteps; ++step) {
    const Edge* first = nullptr;
    for (const Edge& e : edges)
      if (e.to == cur) {
        first = &e;
        break;
      }
    if (!first || first->from == id) return false;
    const Node* parent = find(first->from);
    if (!parent) return false;
    if (parent->collapsed) return true;
    cur = first->from;
  }
  return false;
}

std::vector<bool> Map::hiddenMask() const {
  std::vector<bool> hidden(nodes.size(), false);
  if (edges.empty() || std::none_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.collapsed; }))
    return hidden;
  std::vector<std::size_t> parent = firstParents(*this);
  for (std::size_t i = 0; i < nodes.size(); ++i) hidden[i] = hiddenAt(*this, parent, i);
  return hidden;
}

std::vector<NodeId> Map::subtree(NodeId id) const {
  std::size_t at = indexOf(id);
  if (at == noPosition) return {};
  std::vector<NodeId> out;
  for (std::size_t i : Graph(*this).subtree(at)) out.push_back(nodes[i].id);
  return out;
}

}  // namespace velku
