// Sample maps and a field-by-field comparison, for the tests of every level
// that works on maps.
#pragma once

#include <gtest/gtest.h>

#include "map/map.h"

namespace velku::test {

// A map titled Plan: Goals (body "why", one document) with children Cost
// and Time (a link).
inline Map planMap() {
  Map m;
  m.title = "Plan";
  const NodeId goals = m.add(0, 0, "Goals", 208), cost = m.add(0, 0, "Cost", 208);
  const NodeId time = m.add(0, 0, "Time", 208);
  m.find(goals)->body = "why";
  m.attach(goals, "brief.pdf", "%PDF-1.4 brief");
  m.find(time)->link = "notes/time.txt";
  m.connect(goals, cost, "");
  m.connect(goals, time, "");
  return m;
}

// Expects back to hold what m holds, leaving the documents' bytes aside;
// each field that differs is its own failure.
inline void expectSameMap(const Map& back, const Map& m) {
  EXPECT_EQ(back.nodes, m.nodes);
  EXPECT_EQ(back.edges, m.edges);
  EXPECT_EQ(back.title, m.title);
  EXPECT_EQ(back.next, m.next);
  EXPECT_EQ(back.viewX, m.viewX);
  EXPECT_EQ(back.viewY, m.viewY);
  EXPECT_EQ(back.zoom, m.zoom);
}

}  // namespace velku::test
