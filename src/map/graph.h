// The link graph by node position, for the queries, the layout and the
// outline that walk it: built once per walk instead of scanning every link
// at every step.
#pragma once

#include <vector>

#include "map/map.h"

namespace velku {

// Children by node position, in link order, duplicates kept; links to ids
// that no node has are left out.
struct Graph {
  std::vector<std::vector<std::size_t>> children;

  explicit Graph(const Map& m) : children(m.nodes.size()) {
    for (const Edge& e : m.edges) {
      std::size_t from = m.indexOf(e.from), to = m.indexOf(e.to);
      if (from != noPosition && to != noPosition) children[from].push_back(to);
    }
  }

  // The node and everything reachable from it, each once, depth first with
  // the last child visited next.
  std::vector<std::size_t> subtree(std::size_t root) const {
    std::vector<std::size_t> out;
    std::vector<char> seen(children.size(), 0);
    std::vector<std::size_t> stack{root};
    while (!stack.empty()) {
      std::size_t cur = stack.back();
      stack.pop_back();
      if (seen[cur]) continue;
      seen[cur] = 1;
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
    std::vector<char> targeted(children.size(), 0);
    for (std::size_t from : reach) {
      for (std::size_t to : children[from]) {
        if (to == root || targeted[to]) return false;
        targeted[to] = 1;
      }
    }
    return true;
  }
};

}  // namespace velku
