// Map queries, the text form, the outline and the tidy layout on maps the
// size of years of reading.
//
// bigTree: 10,000 nodes in a binary tree (depth 13), 10,000 links (the
// tree's 9,999 and one cross-link), every 50th node collapsed, titles and
// short bodies.
// bigOutline: 10,000 bullets, depth up to 8, a body line on every third.
#include <benchmark/benchmark.h>

#include <string>

#include "map/layout.h"
#include "map/map.h"

namespace velku {
namespace {

// Built once on first call and shared by every benchmark here; the tidy benchmarks take their own
// copies before changing it.
const Map& bigTree() {
  static const Map map = [] {
    Map m;
    for (int i = 0; i < 10000; ++i) {
      // A grid of 100 columns: node i sits at column i % 100, row i / 100, so node 9000 is at (0,
      // 5400).
      NodeId id = m.add(float(i % 100) * 250, float(i / 100) * 60, "Node title " + std::to_string(i), 208);
      if (i % 3 == 0) m.find(id)->body = "a body line\nand a second one";
      if (i % 50 == 0 && i) m.find(id)->collapsed = true;
    }
    // Heap numbering: each id's parent is id / 2, so 7 hangs under 3 and 10000 under 5000.
    for (NodeId id = 2; id <= 10000; ++id) m.connect(id / 2, id, "");
    // Connected last, so it is the edge that tidyTree later pops off the back.
    m.connect(10000, 3, "cross");
    return m;
  }();
  return map;
}

void hiddenByCollapsePass(benchmark::State& state) {
  const Map& m = bigTree();
  for (auto _ : state) benchmark::DoNotOptimize(m.hiddenMask());
}
BENCHMARK(hiddenByCollapsePass)->Unit(benchmark::kMillisecond);

void hitVisible(benchmark::State& state) {
  const Map& m = bigTree();
  const Node& deep = m.nodes[9000];
  // A point 5 units inside the corner of node 9000.
  for (auto _ : state) benchmark::DoNotOptimize(m.hitVisible(deep.x + 5, deep.y + 5));
}
BENCHMARK(hitVisible)->Unit(benchmark::kMillisecond);

void hitVisibleMiss(benchmark::State& state) {
  const Map& m = bigTree();
  // Every node has x and y of at least 0, so this point lies outside all of them.
  for (auto _ : state) benchmark::DoNotOptimize(m.hitVisible(-500, -500));
}
BENCHMARK(hitVisibleMiss)->Unit(benchmark::kMillisecond);

void bounds(benchmark::State& state) {
  const Map& m = bigTree();
  float l, t, r, b;
  for (auto _ : state) {
    m.bounds(l, t, r, b);
    benchmark::DoNotOptimize(l + t + r + b);
  }
}
BENCHMARK(bounds)->Unit(benchmark::kMillisecond);

void serialize(benchmark::State& state) {
  const Map& m = bigTree();
  for (auto _ : state) benchmark::DoNotOptimize(m.serialize());
}
BENCHMARK(serialize)->Unit(benchmark::kMillisecond);

void parse(benchmark::State& state) {
  std::string text = bigTree().serialize();
  Map m;
  std::string err;
  // The same Map parses the same text in every iteration.
  for (auto _ : state) {
    if (!m.parse(text, err)) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(parse)->Unit(benchmark::kMillisecond);

const std::string& bigOutline() {
  static const std::string text = [] {
    std::string t;
    int depth = 0;
    for (int i = 0; i < 10000; ++i) {
      t += std::string(std::size_t(depth) * 2, ' ') + "- Item " + std::to_string(i) + "\n";
      if (i % 3 == 0) t += std::string(std::size_t(depth) * 2 + 2, ' ') + "a line of notes\n";
      // Goes one level deeper, to at most 7, when (i * 7 + 3) % 11 is under 6, else back up by i %
      // 3: i = 0 gives 3 and depth 1, then i = 1 gives 10 and depth 0.
      depth = (i * 7 + 3) % 11 < 6 ? std::min(depth + 1, 7) : std::max(depth - (i % 3), 0);
    }
    return t;
  }();
  return text;
}

void importOutline(benchmark::State& state) {
  // A fresh Map each iteration, so every import starts from an empty map.
  for (auto _ : state) {
    Map m;
    std::string err;
    if (!m.importOutline(bigOutline(), err)) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(m.nodes.data());
  }
}
BENCHMARK(importOutline)->Unit(benchmark::kMillisecond);

void exportOutline(benchmark::State& state) {
  Map m;
  std::string err;
  // Imported once outside the loop; only the export is timed.
  if (!m.importOutline(bigOutline(), err)) state.SkipWithError(err.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(m.exportOutline());
}
BENCHMARK(exportOutline)->Unit(benchmark::kMillisecond);

void tidyTree(benchmark::State& state) {
  Map m = bigTree();
  // Collapsed flags cleared so the layout covers every node.
  for (Node& n : m.nodes) n.collapsed = false;
  m.edges.pop_back();  // the cross-link: a plain tree
  for (auto _ : state) benchmark::DoNotOptimize(tidy(m, 1, 74, 18));
}
BENCHMARK(tidyTree)->Unit(benchmark::kMillisecond);

void tidyWithCrossLink(benchmark::State& state) {
  // Keeps the collapsed nodes and the cross-link, against tidyTree's plain tree.
  Map m = bigTree();
  for (auto _ : state) benchmark::DoNotOptimize(tidy(m, 1, 74, 18));
}
BENCHMARK(tidyWithCrossLink)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velku

BENCHMARK_MAIN();
