// Tree layout and link geometry, shared by the canvas, the importer and the
// printer.
#pragma once

#include <vector>

#include "map/map.h"

namespace velku {

// Where a drawn link leaves its source box and enters its target box, as a
// cubic curve, with the direction it arrives in (for the arrow head).
struct EdgeGeom {
  float x0 = 0, y0 = 0;    // start, on the source box
  float c1x = 0, c1y = 0;  // first control point
  float c2x = 0, c2y = 0;  // second control point
  float x1 = 0, y1 = 0;    // end, on the target box
  float dx = 0, dy = 0;    // unit direction at the end
};

EdgeGeom edgeGeom(const Node& from, const Node& to, bool curved);

// Lays out the subtree of root as a tree growing to the right; returns the
// ids placed, every node after its children.
std::vector<NodeId> tidy(Map& map, NodeId root, float gapX, float gapY);

// Lays out the subtrees of the given roots one after the other, exactly as
// tidy of each root in turn would, with the link graph built once; returns
// how many nodes were placed in all.
std::size_t tidy(Map& map, const std::vector<NodeId>& roots, float gapX, float gapY);

}  // namespace velku
