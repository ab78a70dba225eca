// Whole printed maps, read back by the tools people use: qpdf checks the
// structure, pdffonts the fonts, pdftotext the text (what search and copy
// see), pdfinfo the page count and title, pdftoppm the drawn pixels.
#include "export/pdf.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "helpers.h"

namespace velku {
namespace {

using test::quote;
using test::run;

PdfOptions fonts() {
  PdfOptions o;
  o.serifFont = test::serifFont;
  o.monoFont = test::monoFont;
  return o;
}

class PrintedMap : public testing::Test {
 protected:
  // Prints map into the temporary folder and checks the file with qpdf.
  void print(const Map& map, const PdfOptions& options) {
    std::string err;
    ASSERT_TRUE(exportMapPdf(path, map, options, err)) << err;
    std::string out;
    ASSERT_EQ(run("qpdf --check " + quote(path) + " 2>&1", out), 0) << out;
    ASSERT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
  }
  std::string text(int page = 0) {
    std::string out;
    const std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    EXPECT_EQ(run("pdftotext -enc UTF-8" + range + " " + quote(path) + " -", out), 0);
    return out;
  }
  std::string info() {
    std::string out;
    EXPECT_EQ(run("pdfinfo -enc UTF-8 " + quote(path), out), 0);
    return out;
  }
  // The value pdfinfo gives for one field, such as "Pages" or "Title".
  std::string field(const std::string& name) {
    const std::string i = "\n" + info();
    std::size_t at = i.find("\n" + name + ":");
    if (at == std::string::npos) return "?";
    at = i.find_first_not_of(' ', at + name.size() + 2);
    return i.substr(at, i.find('\n', at) - at);
  }
  int pages() { return std::atoi(field("Pages").c_str()); }
  test::TempDir dir;
  std::string path = dir.file("map.pdf");
};

// Words as they come out of pdftotext with their boxes: one per word.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

std::vector<Word> words(const std::string& path, int page = 0) {
  std::string out;
  const std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  run("pdftotext -bbox -enc UTF-8" + range + " " + quote(path) + " -", out);
  std::vector<Word> result;
  for (std::size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
    auto number = [&](const char* key) {
      return std::stod(out.substr(out.find(key, at) + std::strlen(key)));
    };
    const std::size_t open = out.find('>', at) + 1;
    result.push_back({out.substr(open, out.find("</word>", open) - open), number("xMin=\""),
                      number("yMin=\""), number("xMax=\""), number("yMax=\"")});
  }
  return result;
}

// The row pdffonts prints for a font, with its columns joined by one space.
std::string fontRow(const std::string& path, const std::string& name) {
  std::string list;
  run("pdffonts " + quote(path), list);
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cols(line);
    std::string col, row;
    while (cols >> col) row += (row.empty() ? "" : " ") + col;
    // A subset's name starts with a tag of six capitals and a plus sign.
    if (row.size() > 7 && row[6] == '+') row.erase(0, 7);
    if (row.rfind(name + " ", 0) == 0) return row;
  }
  return "";
}

// One pixel of a page rendered at 72 dpi (one pixel per point, y down).
struct Rgb {
  int r, g, b;
  // Colours go into the file with two decimals, so a rendered byte may be
  // one off the option's byte.
  bool operator==(const Rgb& o) const {
    return std::abs(r - o.r) <= 1 && std::abs(g - o.g) <= 1 && std::abs(b - o.b) <= 1;
  }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb pixel(const std::string& pdf, int page, int x, int y) {
  std::string ppm;
  run("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
          quote(pdf),
      ppm);
  std::istringstream in(ppm);
  std::string magic;
  int w, h, max;
  in >> magic >> w >> h >> max;
  in.get();
  const std::size_t at = static_cast<std::size_t>(in.tellg()) + 3u * (y * w + x);
  if (magic != "P6" || x >= w || y >= h || at + 2 >= ppm.size()) return {-1, -1, -1};
  return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
          static_cast<unsigned char>(ppm[at + 2])};
}

Map sampleMap() {
  Map map;
  map.title = "Sample";
  const NodeId root = map.add(0, 0, "Wayfarer office", 208);
  const NodeId a = map.add(300, -80, "first steps", 208);
  const NodeId b = map.add(300, 80, "Čeština Привет café", 208);
  map.find(a)->body = "body line one\nsecond body line";
  map.find(a)->accent = Accent::Gold;
  map.find(b)->link = "https://example.org/page";
  EXPECT_TRUE(map.connect(root, a, "leads to"));
  EXPECT_TRUE(map.connect(root, b, ""));
  map.attach(b, "notes.txt", std::string(1600, 'x'));
  map.attach(b, "Заметки к встрече.txt", "");
  map.attach(root, "big.bin", std::string(3145728, 'y'));
  return map;
}

TEST_F(PrintedMap, TextIsSearchableAndFontsAreEmbedded) {
  print(sampleMap(), fonts());
  const std::string all = text();
  for (const char* expected :
       {"Wayfarer office", "first steps", "Čeština Привет café", "body line one",
        "second body line", "leads to", "https://example.org/page", "-- notes.txt",
        "Documents in this map", "notes.txt", "2 KB", "3.0 MB", "on Čeština Привет café",
        "on Wayfarer office", "Sample (continued)", "-- Заметки к встрече.txt", "0 KB", "1 / 3", "3 / 3", "1 doc", "2 docs"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " missing from\n" << all;
  // embedded as subsets, with a ToUnicode map
  EXPECT_EQ(fontRow(path, "VelkuSerif").substr(0, 48), "VelkuSerif CID TrueType Identity-H yes yes yes 4");
  EXPECT_EQ(fontRow(path, "VelkuMono").substr(0, 47), "VelkuMono CID TrueType Identity-H yes yes yes 9");
  EXPECT_EQ(pages(), 3);
  EXPECT_EQ(field("Title"), "Sample");
}

TEST_F(PrintedMap, PaintsBackgroundCardAndAccentBar) {
  // One node at scale 1.6 on Letter landscape: its card spans x 55.2 to 388
  // and y 461.2 to 534.8 points; the accent bar is 4.16 points wide.
  Map map;
  map.add(0, 0, "Solo", 208);
  map.nodes[0].accent = Accent::Oxblood;
  PdfOptions o = fonts();
  o.outline = false;
  print(map, o);
  EXPECT_EQ(field("Page size"), "792 x 612 pts (letter)");
  EXPECT_EQ(pixel(path, 1, 5, 5), (Rgb{245, 239, 226}));            // cream paper
  EXPECT_EQ(pixel(path, 1, 300, 612 - 470), (Rgb{236, 228, 212}));  // card fill
  EXPECT_EQ(pixel(path, 1, 57, 612 - 500), (Rgb{157, 52, 54}));     // accent bar
  EXPECT_EQ(pixel(path, 1, 300, 612 - 400), (Rgb{245, 239, 226}));  // below the card
}

TEST_F(PrintedMap, EmptyMapPrintsPlateAndOutlinePage) {
  print(Map{}, fonts());
  EXPECT_EQ(pages(), 2);
  EXPECT_NE(text(1).find("velku map"), std::string::npos);
  EXPECT_NE(text(1).find("1 / 2"), std::string::npos);
  EXPECT_NE(text(2).find("2 / 2"), std::string::npos);
}

TEST_F(PrintedMap, PlateGridNumbersItsPagesAndClipsStraddlingCards) {
  Map map;
  map.add(0, 0, "North west", 208);
  map.add(1800, 700, "South east", 208);
  map.add(650, 300, "", 208);  // crosses the edge between plate 1 and plate 2
  PdfOptions o = fonts();
  o.fit = false;
  o.autoOrient = false;  // Letter landscape: 720 x 500 points of plate per page
  o.outline = false;
  print(map, o);
  // Plates 3, 4 and 5 hold nothing and are left out; the others keep their
  // place in the grid.
  ASSERT_EQ(pages(), 3);
  EXPECT_NE(text(1).find("plate 1 of 6"), std::string::npos) << text(1);
  EXPECT_NE(text(2).find("plate 2 of 6"), std::string::npos) << text(2);
  EXPECT_NE(text(3).find("plate 6 of 6"), std::string::npos) << text(3);
  EXPECT_NE(text(1).find("North west"), std::string::npos);
  EXPECT_NE(text(3).find("South east"), std::string::npos);
  // The straddling card, map x 650 to 858, reaches 136 points into plate 2
  // and is cut at its left margin; its top edge is at 242 points.
  EXPECT_EQ(pixel(path, 2, 40, 612 - 220), (Rgb{236, 228, 212}));
  EXPECT_EQ(pixel(path, 2, 30, 612 - 220), (Rgb{245, 239, 226}));
  EXPECT_EQ(pixel(path, 1, 700, 612 - 220), (Rgb{236, 228, 212}));
}

// The plate number of every printed plate page, in page order.
std::vector<std::string> plateNumbers(const std::string& all) {
  std::vector<std::string> found;
  for (std::size_t at = all.find("plate "); at != std::string::npos; at = all.find("plate ", at + 1))
    found.push_back(all.substr(at, all.find('\n', at) - at));
  return found;
}

TEST_F(PrintedMap, OneFarNodePrintsTheTwoPlatesThatHoldSomething) {
  Map map;
  map.add(0, 0, "Here", 208);
  map.add(1e9f, 0, "Far away", 208);
  PdfOptions o = fonts();
  o.outline = false;
  print(map, o);
  // At the smallest fitted scale the map would need 27,779 pages across; the
  // grid is held to 500 at most by a smaller scale, and only its two ends
  // hold anything.
  const std::vector<std::string> plates = plateNumbers(text());
  ASSERT_EQ(pages(), 2);
  ASSERT_EQ(plates.size(), 2u);
  EXPECT_EQ(plates[0].rfind("plate 1 of ", 0), 0u) << plates[0];
  const std::string total = plates[0].substr(11);
  EXPECT_LE(std::stoi(total), 500);
  EXPECT_GT(std::stoi(total), 400);
  EXPECT_EQ(plates[1], "plate " + total + " of " + total);
}

TEST_F(PrintedMap, ALinkKeepsThePagesItCrosses) {
  Map map;
  const NodeId here = map.add(0, 0, "Here", 208);
  const NodeId there = map.add(3000, 0, "There", 208);
  map.add(0, 1400, "Below", 208);
  ASSERT_TRUE(map.connect(here, there, ""));
  PdfOptions o = fonts();
  o.fit = false;
  o.autoOrient = false;  // Letter landscape: 720 x 500 points of plate per page
  o.outline = false;
  print(map, o);
  // 5 pages across and 3 down: the link runs along the first row, the lone
  // node sits at the start of the third; the pages beneath the link and
  // beside the lone node hold nothing.
  EXPECT_EQ(plateNumbers(text()),
            (std::vector<std::string>{"plate 1 of 15", "plate 2 of 15", "plate 3 of 15",
                                      "plate 4 of 15", "plate 5 of 15", "plate 11 of 15"}));
}

TEST_F(PrintedMap, NumbersFarOutStayWithinWhatReadersTake) {
  Map map;
  map.add(0, 0, "Here", 208);
  map.add(1e21f, -1e21f, "Far", 208);
  map.add(-3e38f, 3e38f, "Farther", 3e38f);
  ASSERT_TRUE(map.connect(1, 2, "a label"));
  PdfOptions o = fonts();
  o.titleSize = 1e38f;
  o.bodySize = 1e38f;
  print(map, o);  // qpdf finds no errors
  EXPECT_LE(pages(), 500 + 2);
}

TEST_F(PrintedMap, SmallScaleShowsTitlesOnly) {
  Map map = sampleMap();
  PdfOptions o = fonts();
  o.fit = false;
  o.plateScale = 0.25f;  // body size 13 * 0.25 is below 3.6 points
  o.outline = false;
  print(map, o);
  const std::string plate = text();
  EXPECT_NE(plate.find("Wayfarer"), std::string::npos) << plate;
  EXPECT_EQ(plate.find("body line one"), std::string::npos) << plate;
  EXPECT_EQ(plate.find("leads to"), std::string::npos) << plate;
  EXPECT_EQ(plate.find("doc"), std::string::npos) << plate;
}

TEST_F(PrintedMap, CollapsedNodeHidesItsDescendantsOnThePlateOnly) {
  Map map;
  const NodeId top = map.add(0, 0, "Folded", 208);
  const NodeId child = map.add(300, 0, "Tucked away", 208);
  ASSERT_TRUE(map.connect(top, child, "hidden link"));
  map.find(top)->collapsed = true;
  print(map, fonts());
  EXPECT_NE(text(1).find("Folded"), std::string::npos);
  EXPECT_EQ(text(1).find("Tucked away"), std::string::npos);
  EXPECT_EQ(text(1).find("hidden link"), std::string::npos);
  EXPECT_NE(text(2).find("Tucked away"), std::string::npos);
}

TEST_F(PrintedMap, DashedLinkWithoutArrowHasNoHeadAndNextLinkIsSolid) {
  Map map;
  const NodeId a = map.add(0, 0, "A", 208), b = map.add(300, 0, "B", 208),
               c = map.add(300, 100, "C", 208);
  ASSERT_TRUE(map.connect(a, b, ""));
  ASSERT_TRUE(map.connect(a, c, ""));
  map.edges[0].dashed = true;
  map.edges[0].arrow = false;
  PdfOptions o = fonts();
  o.outline = false;
  std::string pdf, err;
  ASSERT_TRUE(buildMapPdf(map, o, pdf, err)) << err;
  const std::string line = "0.79 0.75 0.67";
  const std::size_t dash = pdf.find("[3 2.5] 0 d\n");
  ASSERT_NE(dash, std::string::npos);
  const std::size_t solid = pdf.find(" RG\n", dash);
  EXPECT_EQ(pdf.substr(solid - line.size(), line.size()), line);
  // stroked, then solid again, and the next link starts solid too
  EXPECT_EQ(pdf.find(" w\nS\n[] 0 d\n[] 0 d\n", solid), pdf.find(" w\n", solid));
  std::size_t heads = 0;
  for (auto at = pdf.find("h\n" + line + " rg\nf\n"); at != std::string::npos;
       at = pdf.find("h\n" + line + " rg\nf\n", at + 1))
    ++heads;
  EXPECT_EQ(heads, 1u);
}

TEST_F(PrintedMap, TallMapPrintsPortraitWideMapLandscape) {
  Map tall;
  tall.add(0, 0, "top", 208);
  tall.add(0, 2000, "bottom", 208);
  print(tall, fonts());
  EXPECT_EQ(field("Page size"), "612 x 792 pts (letter)");
  Map wide;
  wide.add(0, 0, "left", 208);
  wide.add(2000, 0, "right", 208);
  print(wide, fonts());
  EXPECT_EQ(field("Page size"), "792 x 612 pts (letter)");
}

TEST_F(PrintedMap, DeepOutlineStopsMovingRight) {
  Map map;
  NodeId parent = map.add(0, 0, "Deep0", 208);
  for (int d = 1; d <= 44; ++d) {
    const NodeId child = map.add(0, 60.0f * d, "Deep" + std::to_string(d), 208);
    ASSERT_TRUE(map.connect(parent, child, ""));
    parent = child;
  }
  PdfOptions o = fonts();
  o.plate = false;
  print(map, o);
  double x40 = -1, x44 = -1, x1 = -1;
  for (const Word& w : words(path)) {
    if (w.text == "Deep40") x40 = w.xMin;
    if (w.text == "Deep44") x44 = w.xMin;
    if (w.text == "Deep1") x1 = w.xMin;
  }
  EXPECT_NEAR(x1, 36 + 14, 0.5);
  EXPECT_NEAR(x40, 36 + 390, 0.5);  // c - 70 in a column of 460 points
  EXPECT_NEAR(x44, 36 + 390, 0.5);
}

TEST_F(PrintedMap, LongEntryContinuesOnTheNextPage) {
  Map map;
  const NodeId id = map.add(0, 0, "Long", 208);
  std::string body;
  for (int i = 0; i < 150; ++i) body += "line" + std::to_string(i) + (i < 149 ? "\n" : "");
  map.find(id)->body = body;
  PdfOptions o = fonts();
  o.plate = false;
  print(map, o);
  EXPECT_GE(pages(), 3);
  std::set<std::string> seen;
  for (const Word& w : words(path)) {
    EXPECT_GE(w.yMin, 0) << w.text;
    EXPECT_LE(w.yMax, 792 - 36 + 2) << w.text;
    seen.insert(w.text);
  }
  for (int i = 0; i < 150; ++i) EXPECT_TRUE(seen.count("line" + std::to_string(i))) << i;
  EXPECT_NE(text(2).find("velku map (continued)"), std::string::npos) << text(2);
}

// Whatever the number of entries, the outline's last page and the page
// before the document list hold entries, never just a header.
TEST_F(PrintedMap, NoOutlinePageIsLeftWithOnlyItsHeader) {
  PdfOptions o = fonts();
  o.plate = false;
  for (int count = 30; count <= 90; ++count) {
    Map map;
    for (int i = 0; i < count; ++i) map.add(0, 0, "item" + std::to_string(i), 208);
    map.attach(1, "paper.pdf", "x");
    print(map, o);
    std::istringstream all(text());
    std::string page;
    int number = 0;
    while (std::getline(all, page, '\f')) {
      if (page.find_first_not_of("\n ") == std::string::npos) continue;  // after the last form feed
      ++number;
      bool holdsSomething = page.find("item") != std::string::npos || page.find("Documents in") != std::string::npos;
      EXPECT_TRUE(holdsSomething) << count << " entries, page " << number << ":\n" << page;
    }
  }
}

TEST_F(PrintedMap, ManyDocumentsFillSeveralListPages) {
  Map map;
  const NodeId id = map.add(0, 0, "Holder", 208);
  for (int i = 0; i < 120; ++i) map.attach(id, "paper" + std::to_string(i) + ".pdf", "x");
  map.docs.push_back(Doc{"orphan.txt", ""});
  print(map, fonts());
  const std::string all = text();
  for (int i = 0; i < 120; ++i)
    EXPECT_NE(all.find("paper" + std::to_string(i) + ".pdf"), std::string::npos) << i;
  EXPECT_NE(all.find("orphan.txt"), std::string::npos);
  EXPECT_EQ(all.find("on \n"), std::string::npos);
  EXPECT_GE(pages(), 5);
  for (const Word& w : words(path)) EXPECT_GE(w.yMin, 0) << w.text;
}

// A web link of 296 characters without a space, and a file name of 120
// bytes: both are cut to the text column, in the outline and in the list.
TEST_F(PrintedMap, LongLinksAndFileNamesWrapWithinTheColumn) {
  std::string link = "https://example.org/";
  for (int i = 0; link.size() < 296; ++i) link += "segment" + std::to_string(i) + "/";
  link.resize(296);
  std::string name = std::string(112, 'n') + "-end.pdf";
  ASSERT_EQ(name.size(), 120u);
  Map map;
  const NodeId id = map.add(0, 0, "Holder", 208);
  map.find(id)->link = link;
  map.attach(id, name, std::string(5000, 'x'));
  PdfOptions o = fonts();
  o.plate = false;
  print(map, o);
  ASSERT_EQ(pages(), 2);
  // The column ends at the margin plus 460 points; pdftotext's boxes may
  // stick out by a hair.
  for (const Word& w : words(path)) EXPECT_LE(w.xMax, 36 + 460 + 0.5) << w.text;
  // In the list the name's lines end before its size begins.
  double sizeLeft = 1e9;
  for (const Word& w : words(path, 2))
    if (w.text == "5") sizeLeft = w.xMin;
  for (const Word& w : words(path, 2)) {
    if (w.text.find("nnnn") != std::string::npos) {
      EXPECT_LT(w.xMax, sizeLeft - 4) << w.text;
    }
  }
  // Read back line by line and joined, link and name are whole.
  auto joined = [&](int page) {
    std::string all;
    for (char ch : text(page))
      if (ch != '\n') all += ch;
    return all;
  };
  EXPECT_NE(joined(1).find(link), std::string::npos) << text(1);
  EXPECT_NE(joined(1).find("-- " + name), std::string::npos) << text(1);
  EXPECT_NE(joined(2).find(name), std::string::npos) << text(2);
}

// Each document's row, its name and the "on" line of its holder, stays on
// one page: whatever the number of rows before it, no page of the list
// begins with an "on" line.
TEST_F(PrintedMap, ADocumentRowIsNotSplitAcrossPages) {
  PdfOptions o = fonts();
  o.plate = false;
  for (int count = 40; count <= 64; ++count) {
    Map map;
    const NodeId id = map.add(0, 0, "Holder", 208);
    for (int i = 0; i < count; ++i) map.attach(id, "paper" + std::to_string(i) + ".pdf", "x");
    print(map, o);
    std::istringstream all(text());
    std::string page;
    int number = 0;
    while (std::getline(all, page, '\f')) {
      ++number;
      std::istringstream lines(page);
      std::string line, first;
      bool header = true;
      while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (header) {
          header = false;  // the page's header
          continue;
        }
        first = line;
        break;
      }
      EXPECT_NE(first.rfind("on ", 0), 0u) << count << " documents, page " << number << ":\n" << page;
    }
  }
}

TEST_F(PrintedMap, FontCollectionIsEmbeddedAsAPlainFont) {
  PdfOptions o = fonts();
  o.serifFont = dir.file("serif.ttc");
  test::writeFile(o.serifFont, test::collectionOf(test::readFile(test::serifFont)));
  print(sampleMap(), o);
  EXPECT_NE(text().find("Wayfarer office"), std::string::npos);
  EXPECT_EQ(fontRow(path, "VelkuSerif").substr(0, 38), "VelkuSerif CID TrueType Identity-H yes");
}

// Titles in scripts the two faces lack, written right to left, with
// selectors, ligatures and stacked marks: pdftotext gives each back as
// typed (less the direction marks it puts around a right-to-left line), and
// every fallback face is embedded as a subset.
TEST_F(PrintedMap, EveryScriptCopiesAsTyped) {
  const std::vector<std::string> titles = {
      "\u4E2D\u6587\u6807\u9898 \u65E5\u672C\u8A9E",             // Chinese, Japanese
      "\uD55C\uAD6D\uC5B4",                                         // Korean
      "\u0645\u0631\u062D\u0628\u0627 \u0627\u0644\u0633\u0644\u0627\u0645",  // Arabic
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",             // Hebrew
      "\u0939\u093F\u0928\u094D\u0926\u0940",                         // Devanagari
      "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",                   // Thai
      "\u2714\uFE0F Done reading", "office", "e\u0301\u0323", "\U0001F600 smile"};
  Map map;
  float y = 0;
  for (const std::string& t : titles) map.add(0, y, t, 260), y += 80;
  PdfOptions o = fonts();
  o.plate = false;
  print(map, o);
  const std::string t = text();
  std::string all;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // U+202A to U+202E: E2 80 AA to E2 80 AE
    if (t.compare(i, 2, "\xE2\x80") == 0 && i + 2 < t.size() &&
        static_cast<unsigned char>(t[i + 2]) >= 0xAA && static_cast<unsigned char>(t[i + 2]) <= 0xAE) {
      i += 2;
      continue;
    }
    all += t[i];
  }
  std::istringstream lines(all);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  for (const std::string& title : titles)
    EXPECT_NE(std::find(got.begin(), got.end(), title), got.end()) << title << " not in\n" << all;
  std::string list;
  run("pdffonts " + quote(path), list);
  int fallbacks = 0;
  for (std::size_t at = list.find("+VelkuFallback"); at != std::string::npos;
       at = list.find("+VelkuFallback", at + 1)) {
    ++fallbacks;
    std::istringstream row(list.substr(at, list.find('\n', at) - at));
    std::string name, cid, type, encoding, emb, sub, uni;
    row >> name >> cid >> type >> encoding >> emb >> sub >> uni;
    EXPECT_EQ(emb + sub + uni, "yesyesyes") << name;
  }
  // One face may serve several of CJK, Arabic, Hebrew, Devanagari, Thai and
  // emoji, but none of them is in the two faces.
  EXPECT_GE(fallbacks, 3) << list;
}

// A 300-character link and a 60-letter word break inside their card: no
// word box reaches past it (at plate scale 1 the card spans x 48 to 256).
TEST_F(PrintedMap, LongWordsStayInsideTheirCard) {
  std::string url = "https://example.org/";
  while (url.size() < 300) url += "reading";
  Map map;
  map.add(0, 0, url, 208);
  map.add(0, 400, "Donaudampfschifffahrtsgesellschaftskapitaenswitwenrentenamtz", 208);
  PdfOptions o = fonts();
  o.outline = false;
  o.fit = false;
  o.plateScale = 1;
  o.titleSize = 9;
  o.pageNumbers = false;
  print(map, o);
  const std::vector<Word> all = words(path, 1);
  std::string joined;
  for (const Word& w : all) {
    if (w.text == map.title || w.yMin < 60) continue;  // the header
    joined += w.text;
    EXPECT_GE(w.xMin, 48 - 0.5) << w.text;
    EXPECT_LE(w.xMax, 256 + 0.5) << w.text;
  }
  EXPECT_NE(joined.find(url), std::string::npos) << joined;
  EXPECT_NE(joined.find("Donaudampfschifffahrtsgesellschaftskapitaenswitwenrentenamtz"), std::string::npos);
}

// A title written right to left ends at its card's right padding on the
// plate (card from x 48 to 256, padding 9) and at its column's right end on
// the outline page, the last (450 points from the margin); a Latin one
// starts at the left.
TEST_F(PrintedMap, RightToLeftTitlesEndAtTheRightPadding) {
  const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0627\u0644\u0633\u0644\u0627\u0645";
  Map map;
  map.add(0, 0, arabic, 208);
  map.add(0, 400, "Wayfarer office", 208);
  PdfOptions o = fonts();
  o.fit = false;
  o.plateScale = 1;
  o.pageNumbers = false;
  print(map, o);
  // The left and right ends of the words of each title on a page.
  auto ends = [&](int page, bool rtl) {
    double left = 1e9, right = -1e9;
    for (const Word& w : words(path, page)) {
      if (w.text == map.title || w.yMin < 50) continue;  // the header
      if ((static_cast<unsigned char>(w.text[0]) >= 0xD6) != rtl) continue;
      left = std::min(left, w.xMin), right = std::max(right, w.xMax);
    }
    return std::pair{left, right};
  };
  const auto [plateLeft, plateRight] = ends(1, true);
  EXPECT_NEAR(plateRight, 256 - 9, 1.5);
  EXPECT_GT(plateLeft, 48 + 9 + 40);
  EXPECT_NEAR(ends(1, false).first, 48 + 9, 1.5);
  const auto [outlineLeft, outlineRight] = ends(pages(), true);
  EXPECT_NEAR(outlineRight, 36 + 450, 1.5);
  EXPECT_GT(outlineLeft, 36 + 300);
  EXPECT_NEAR(ends(pages(), false).first, 36, 1.5);
}

// A title wrapped over lines is drawn line by line in its paragraph's
// direction, on the plate and on the outline page: each line's words, left
// to right as they stand on the paper (right-to-left words spelt backwards,
// as their letters stand), are the line a reader sees.
TEST_F(PrintedMap, WrappedLinesStandInTheirParagraphsOrder) {
  const std::vector<std::string> titles = {
      "هذه اللغة Python جميلة.",
      "Read the book كتاب جميل today.",
      "Paper: \u200Fمقدمة في الخوارزميات\u200F (2nd ed.)",
  };
  Map map;
  float y = 0;
  for (const std::string& t : titles) map.add(0, y, t, 150), y += 150;
  PdfOptions o = fonts();
  o.fit = false;
  o.plateScale = 1;
  o.pageNumbers = false;
  print(map, o);
  // Wrapped on the plate: the Arabic paragraph's second line has the Latin
  // word at its right end and the period at its left; the English one's
  // second and third lines open with Arabic read right to left.
  const std::string plate =
      "ةغللا هذه\n.ةليمج Python\nRead the\nbook باتك\nليمج today.\n"
      "Paper: ةمدقم\nتايمزراوخلا يف\n(2nd ed.)\n";
  // Whole on the outline page.
  const std::string outline =
      ".ةليمج Python ةغللا هذه\nRead the book ليمج باتك today.\n"
      "Paper: تايمزراوخلا يف ةمدقم (2nd ed.)\n";
  for (int page : {1, pages()}) {
    std::map<long, std::vector<Word>> rows;
    for (const Word& w : words(path, page))
      if (w.text != map.title && w.yMin >= 50) rows[std::lround(w.yMin)].push_back(w);
    std::string seen;
    for (auto& [top, row] : rows) {
      std::sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
      for (const Word& w : row) seen += w.text + (&w == &row.back() ? "\n" : " ");
    }
    EXPECT_EQ(seen, page == 1 ? plate : outline) << "page " << page;
  }
}

// The sample map's print stays small: each face is a subset, embedded once
// even when the two faces are one file.
TEST_F(PrintedMap, FacesAreSubsetAndEmbeddedOnce) {
  PdfOptions o = fonts();
  o.monoFont = o.serifFont;
  print(sampleMap(), o);
  const std::string pdf = test::readFile(path);
  EXPECT_LT(pdf.size(), 100u * 1024);
  std::size_t programs = 0;
  for (std::size_t at = pdf.find("/Length1 "); at != std::string::npos; at = pdf.find("/Length1 ", at + 1))
    ++programs;
  EXPECT_EQ(programs, 1u);
  EXPECT_NE(text().find("Wayfarer office"), std::string::npos);
  EXPECT_NE(text().find("body line one"), std::string::npos);
}

// One node of each script, its title and its body, as a new user tries them.
Map allScripts() {
  const std::vector<std::pair<std::string, std::string>> nodes = {
      {"中文标题 日本語", "這是一段中文的正文，用來測試。"},
      {"한국어 제목", "한국어 본문 텍스트입니다"},
      {"مرحبا السلام", "هذا نص عربي."},
      {"שלום עולם", "טקסט בעברית"},
      {"हिन्दी स्त्री", "यह हिन्दी पाठ है"},
      {"ภาษาไทย", "นี่คือข้อความ"},
      {"பொங்கல் வீடு", "பு ப்"},
      {"Ελληνικά", "Привет мир"},
      {"❤️ ✈️ 😀 smile", "1️⃣ #️⃣ a⃝ 👍🏽 🇫🇷"},
      {"Tiếng Việt", "Tiếng Việt"}};
  Map map;
  map.title = "scripts";
  float y = 0;
  for (const auto& [title, body] : nodes) {
    const NodeId id = map.add(0, y, title, 208);
    map.find(id)->body = body;
    y += 120;
  }
  return map;
}

// Subsets keep only the glyphs used and font programs are compressed: a
// print of every script, and one of a single Chinese node, stay small; the
// pages' text stays plain and still copies back.
TEST_F(PrintedMap, FontsAreSmallSubsetsAndPagesStayPlain) {
  print(allScripts(), fonts());
  const std::string pdf = test::readFile(path);
  EXPECT_LT(pdf.size(), 150u * 1024);
  EXPECT_NE(pdf.find("] TJ\n"), std::string::npos);   // content streams are plain
  EXPECT_NE(pdf.find("beginbfchar"), std::string::npos);  // and so are ToUnicode maps
  EXPECT_EQ(fontRow(path, "VelkuSerif").substr(0, 38), "VelkuSerif CID TrueType Identity-H yes");
  EXPECT_EQ(fontRow(path, "VelkuMono").substr(0, 37), "VelkuMono CID TrueType Identity-H yes");
  std::size_t programs = 0, packed = 0;
  for (std::size_t at = pdf.find("/FontFile"); at != std::string::npos; at = pdf.find("/FontFile", at + 1))
    ++programs;
  for (const char* program : {"/Filter /FlateDecode /Length1 ", "/Filter /FlateDecode /Subtype /OpenType "})
    for (std::size_t at = pdf.find(program); at != std::string::npos; at = pdf.find(program, at + 1))
      ++packed;
  EXPECT_GE(programs, 3u);
  EXPECT_EQ(packed, programs);
  EXPECT_NE(text().find("பு ப்"), std::string::npos);
  EXPECT_NE(text().find("Привет"), std::string::npos);

  Map chinese;
  chinese.add(0, 0, "中文标题 日本語", 208);
  chinese.find(chinese.nodes[0].id)->body = "這是一段中文的正文";
  print(chinese, fonts());
  EXPECT_LT(test::readFile(path).size(), 40u * 1024);
  EXPECT_NE(text().find("中文标题 日本語"), std::string::npos);
}

// Pixels of the first page of a PDF as one reader draws it, at 72 dpi.
struct Renderer {
  const char* name;
  std::string command;  // IN and OUT stand for the PDF and the PPM file
};

class ColourEmoji : public PrintedMap, public testing::WithParamInterface<Renderer> {};

// Strongly red pixels (the heart's red, well apart from the oxblood
// accents), then strongly blue ones (the plane's).
std::pair<int, int> redAndBlue(const std::string& ppm) {
  std::istringstream in(ppm);
  std::string magic;
  in >> magic;
  int fields[3], got = 0;
  while (got < 3 && in) {
    in >> std::ws;
    if (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      continue;
    }
    in >> fields[got++];
  }
  in.get();
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  int red = 0, blue = 0;
  if (magic != "P6" || got < 3) return {-1, -1};
  for (std::size_t at = start; at + 2 < ppm.size(); at += 3) {
    const int r = static_cast<unsigned char>(ppm[at]), g = static_cast<unsigned char>(ppm[at + 1]),
              b = static_cast<unsigned char>(ppm[at + 2]);
    if (r > 200 && g < 100 && b < 100) ++red;
    if (b > 150 && r < 100) ++blue;
  }
  return {red, blue};
}

// Colour emoji are printed as pictures that every reader draws in colour,
// and they still copy as the characters typed.
TEST_P(ColourEmoji, DrawInColourAndCopy) {
  if (!std::ifstream("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"))
    GTEST_SKIP() << "no colour emoji font installed";
  Map map;
  map.add(0, 0, "\u2764\uFE0F \u2708\uFE0F \U0001F600 \u2764\uFE0F", 208);
  PdfOptions o = fonts();
  o.outline = false;
  print(map, o);
  std::string command = GetParam().command, out;
  const std::string ppm = dir.file("page.ppm");
  command.replace(command.find("IN"), 2, quote(path));
  command.replace(command.find("OUT"), 3, quote(ppm));
  ASSERT_EQ(run(command + " 2>&1", out), 0) << out;
  const auto [red, blue] = redAndBlue(test::readFile(ppm));
  EXPECT_GT(red, 40) << GetParam().name;
  EXPECT_GT(blue, 10) << GetParam().name;
  EXPECT_NE(text().find("\u2764\uFE0F \u2708\uFE0F \U0001F600 \u2764\uFE0F"), std::string::npos) << text();
  // One picture per distinct glyph, drawn twice for the two hearts.
  const std::string pdf = test::readFile(path);
  std::size_t images = 0, draws = 0;
  for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1))
    ++images;
  for (std::size_t at = pdf.find(" Do\n"); at != std::string::npos; at = pdf.find(" Do\n", at + 1)) ++draws;
  EXPECT_EQ(images, 2u * 3u);  // each with its soft mask
  EXPECT_EQ(draws, 4u);
  EXPECT_EQ(fontRow(path, "VelkuFallback1"), "");  // the colour face is no font of the file
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ColourEmoji,
    testing::Values(Renderer{"poppler", "pdftoppm -r 72 -f 1 -l 1 IN > OUT"},
                    Renderer{"ghostscript", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 "
                                            "-dFirstPage=1 -dLastPage=1 -sOutputFile=OUT IN"},
                    Renderer{"mupdf", "mutool draw -q -r 72 -o OUT IN 1"}),
    [](const auto& row) { return std::string(row.param.name); });

struct TitleCase {
  const char* name;
  std::string title;
  std::string infoEntry;  // as written in the information dictionary
};

class PrintedTitle : public PrintedMap, public testing::WithParamInterface<TitleCase> {};

TEST_P(PrintedTitle, ReadsBackInTheInformationDictionary) {
  PdfOptions o = fonts();
  o.title = GetParam().title;
  print(Map{}, o);
  EXPECT_NE(test::readFile(path).find("<< /Title " + GetParam().infoEntry + " /Producer"),
            std::string::npos);
  EXPECT_EQ(field("Title"), GetParam().title);
  EXPECT_NE(text(1).find(GetParam().title), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PrintedTitle,
    testing::Values(TitleCase{"Parentheses", "Plan (A)", "(Plan \\(A\\))"},
                    TitleCase{"Backslash", "a\\b", "(a\\\\b)"},
                    TitleCase{"Accented", "Café", "<FEFF00430061006600E9>"},
                    TitleCase{"Cyrillic", "Карта", "<FEFF041A0430044004420430>"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FailureCase {
  const char* name;
  std::function<void(PdfOptions&, std::string&)> setUp;  // may change the output path
  std::string message;                                    // followed by the path named
  std::string named;                                      // "font", "output" or ""
};

class PrintFailure : public PrintedMap, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrintFailure, ReportsAndLeavesEarlierFile) {
  test::writeFile(path, "earlier good file");
  PdfOptions o = fonts();
  std::string target = path;
  GetParam().setUp(o, target);
  std::string err;
  EXPECT_FALSE(exportMapPdf(target, sampleMap(), o, err));
  const std::string named = GetParam().named == "font" ? o.serifFont : GetParam().named == "output" ? target : "";
  EXPECT_EQ(err, GetParam().message + named);
  EXPECT_EQ(test::readFile(path), "earlier good file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PrintFailure,
    testing::Values(
        FailureCase{"NothingToPrint", [](PdfOptions& o, std::string&) { o.plate = o.outline = false; },
                    "nothing to print: both the plate and the outline were disabled", ""},
        FailureCase{"NoFontFound", [](PdfOptions& o, std::string&) { o.serifFont = ""; },
                    "cannot read font: ", "font"},
        FailureCase{"FontIsAFolder",
                    [](PdfOptions& o, std::string&) { o.serifFont = std::filesystem::temp_directory_path(); },
                    "cannot read font: ", "font"},
        FailureCase{"FontIsNotAFont", [](PdfOptions& o, std::string&) { o.serifFont = "/etc/hostname"; },
                    "not a usable font: ", "font"},
        FailureCase{"MonoFontMissing",
                    [](PdfOptions& o, std::string&) { o.monoFont = "/no/such.ttf"; },
                    "cannot read font: /no/such.ttf", ""},
        FailureCase{"OutputFolderMissing",
                    [](PdfOptions&, std::string& target) { target += ".d/x/out.pdf"; },
                    "cannot write ", "output"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PrintedMap, FailedPrintKeepsEarlierFileWhenItCannotBeReplaced) {
  // A folder standing where the file should go cannot be replaced by a file.
  std::filesystem::create_directory(dir.file("taken.pdf"));
  std::string err;
  EXPECT_FALSE(exportMapPdf(dir.file("taken.pdf"), sampleMap(), fonts(), err));
  EXPECT_EQ(err, "cannot write " + dir.file("taken.pdf"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.pdf")));
}

}  // namespace
}  // namespace velku
