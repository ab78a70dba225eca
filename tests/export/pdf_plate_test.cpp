// Plate pages draw only the links and cards that may show on them; the
// rendered pages must be those of drawing everything and letting the clip
// cut it, on maps of every shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "export/pdf_print.h"
#include "helpers.h"
#include "map/layout.h"

namespace velku {
namespace {

using test::quote;
using test::run;

// A map of trees, some with second parents and cycles, a few collapsed
// nodes, labels, dashed links, links without heads, accents, bodies and
// documents; laid out as tidy lays it out, with a few nodes thrown far off
// and a few long links across the map.
Map randomMap(std::mt19937& rng, int count) {
  std::uniform_real_distribution<float> unit(0, 1);
  Map m;
  for (int i = 0; i < count; ++i) {
    NodeId id = m.add(unit(rng) * 3000, unit(rng) * 3000, "node " + std::to_string(i), 120 + unit(rng) * 200);
    Node& n = *m.find(id);
    n.h = 40 + unit(rng) * 60;
    n.collapsed = unit(rng) < 0.04f;
    if (unit(rng) < 0.3f) n.body = "a body of several words that wraps onto more lines";
    if (unit(rng) < 0.1f) n.accent = Accent::Gold;
    if (unit(rng) < 0.05f) m.attach(id, "paper " + std::to_string(i) + ".pdf", "x");
    if (i > 0 && unit(rng) < 0.85f) {
      m.edges.push_back(Edge{m.nodes[rng() % i].id, id, unit(rng) < 0.15f ? "label " + std::to_string(i) : "",
                             unit(rng) < 0.8f, unit(rng) < 0.2f});
    }
  }
  for (int i = 0; i < count / 10; ++i)  // second parents and cycles
    m.edges.push_back(Edge{m.nodes[rng() % count].id, m.nodes[rng() % count].id, "", true, false});
  tidy(m, m.roots(), 74, 18);
  m.spreadRoots(48);
  for (int i = 0; i < 3; ++i) {  // far off, and the long links to them
    Node& n = m.nodes[rng() % count];
    n.x += (unit(rng) - 0.5f) * 4000;
    n.y += (unit(rng) - 0.5f) * 4000;
  }
  return m;
}

// Every page of a PDF rendered at 30 dpi, as the bytes of one PPM each.
std::vector<std::string> rendered(const std::string& pdf, const test::TempDir& dir, const std::string& name) {
  const std::string file = dir.file(name + ".pdf");
  test::writeFile(file, pdf);
  std::string out;
  EXPECT_EQ(run("pdftoppm -r 30 " + quote(file) + " " + quote(dir.file(name)), out), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    if (entry.path().extension() == ".ppm" && entry.path().filename().string().starts_with(name + "-"))
      names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const std::string& n : names) pages.push_back(test::readFile(n));
  return pages;
}

TEST(PlatePages, DrawingOnlyWhatMayShowRendersAsDrawingEverything) {
  std::mt19937 rng(6);
  test::TempDir dir;
  const float scales[] = {0.25f, 0.5f, 0.8f};
  std::size_t pagesCompared = 0;
  for (int round = 0; round < 5; ++round) {
    const Map map = randomMap(rng, 50 + round * 30);
    PdfOptions o;
    o.serifFont = test::serifFont;
    o.monoFont = test::monoFont;
    o.outline = false;
    o.fit = round == 0;
    o.plateScale = scales[round % 3];
    std::string culled, everything, err;
    ASSERT_TRUE(buildMapPdf(map, o, culled, err, PlateDrawing::Culled)) << err;
    ASSERT_TRUE(buildMapPdf(map, o, everything, err, PlateDrawing::Everything)) << err;
    const std::vector<std::string> a = rendered(culled, dir, std::to_string(round) + "culled");
    const std::vector<std::string> b = rendered(everything, dir, std::to_string(round) + "all");
    ASSERT_EQ(a.size(), b.size()) << "round " << round;
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "round " << round << " page " << i + 1;
    pagesCompared += a.size();
    if (a.size() > 5) {  // the pages did leave things out
      EXPECT_LT(culled.size(), everything.size()) << "round " << round;
    }
  }
  EXPECT_GT(pagesCompared, 30u);
}

// A card whose title runs over many plate pages: each page draws the lines
// that reach it, so the text comes back once (a line near a page edge is
// drawn on both pages) and the file grows with the text, not its square.
TEST(PlatePages, ALongCardDrawsEachLineOnlyWhereItFalls) {
  test::TempDir dir;
  auto print = [&](int words, std::string& pdf) {
    Map map;
    std::string title;
    for (int i = 0; i < words; ++i) title += "w" + std::to_string(i) + "q ";
    Node& n = *map.find(map.add(0, 0, title, 208));
    n.h = estimateHeight(n, 11, 19, 13);  // as the batch modes size a card
    PdfOptions o;
    o.serifFont = test::serifFont;
    o.monoFont = test::monoFont;
    o.outline = false;
    o.fit = false;
    std::string err;
    ASSERT_TRUE(buildMapPdf(map, o, pdf, err, PlateDrawing::Culled)) << err;
  };
  std::string small, large;
  print(1500, small);
  print(6000, large);
  EXPECT_LT(large.size(), 5 * small.size());
  const std::string file = dir.file("long.pdf");
  test::writeFile(file, large);
  std::string text;
  ASSERT_EQ(run("pdftotext " + quote(file) + " -", text), 0);
  std::map<std::string, int> seen;
  std::size_t pos = 0;
  while ((pos = text.find('w', pos)) != std::string::npos) {
    const std::size_t end = text.find('q', pos);
    if (end == std::string::npos) break;
    ++seen[text.substr(pos, end - pos)];
    pos = end;
  }
  int words = 0, copies = 0;
  for (int i = 0; i < 6000; ++i) {
    const auto found = seen.find("w" + std::to_string(i));
    if (found == seen.end()) continue;
    ++words;
    copies += found->second;
  }
  EXPECT_EQ(words, 6000);
  EXPECT_LT(copies, 6000 * 5 / 4);  // drawing every line on every page gives 6000 a page
}

}  // namespace
}  // namespace velku
