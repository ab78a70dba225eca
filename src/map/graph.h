// The link graph by node position, for the queries, the layout and the
// outline that walk it: built once per walk instead of scanning every link
// at every step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "map/map.h"

namespace velku {

// Children by node position, in link order, duplicates kept; links to ids
// that no node has are left out.
struct Graph {
  std::vector<std::vector<std::size_t>> children;

  explicit Graph(const Map& m) : children(m.nodes.size()), mark_(m.nodes.size(), 0) {
    for (const Edge& e : m.edges) {
      std::size_t from = m.indexOf(e.from), to = m.indexOf(e.to);
      if (from != noPosition && to != noPosition) children[from].push_back(to);
    }
  }

  // The node and everything reachable from it, each once, depth first with
  // the last child visited next.
  std::vector<std::size_t> subtree(std::size_t root) const {
    std::vector<std::size_t> out;
    const std::uint32_t seen = newRound();
    std::vector<std::size_t> stack{root};
    while (!stack.empty()) {
      std::size_t cur = stack.back();
      stack.pop_back();
      if (mark_[cur] == seen) continue;
      mark_[cur] = seen;
      out.push_back(cur);
      stack.insert(stack.end(), children[cur].begin(), children[cur].end());
    }
    return out;
  }

  // True when what root reaches is a tree: every node but the root is the
  // target of exactly one link, and the root of none. Then a child's
  // subtree is exactly its descendants and each block moves once, so block
  // offsets can be added down the tree once instead of subtree by subtree.
  // (A child linked twice from one parent has its block moved twice.)
  bool isTreeFrom(std::size_t root) const {
    std::vector<std::size_t> reach = subtree(root);
    const std::uint32_t targeted = newRound();
    for (std::size_t from : reach) {
      for (std::size_t to : children[from]) {
        if (to == root || mark_[to] == targeted) return false;
        mark_[to] = targeted;
      }
    }
    return true;
  }

 private:
  // Marks for the walks above: a node is marked in a walk when its entry
  // holds that walk's round, so each walk costs what it reaches, not the
  // size of the map, and many walks over one graph stay cheap.
  mutable std::vector<std::uint32_t> mark_;
  mutable std::uint32_t round_ = 0;

  std::uint32_t newRound() const {
    if (++round_ == 0) {  // wrapped: old marks could match again
      std::fill(mark_.begin(), mark_.end(), 0);
      round_ = 1;
    }
    return round_;
  }
};

}  // namespace velku
