// The node index, id allocation, links, accents and the height estimate.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "map/map.h"

#include <unigbrk.h>
#include <unistr.h>
#include <uniwidth.h>

namespace velku {

namespace {

struct AccentInfo {
  const char* name;
  Color color;
};

constexpr AccentInfo accents[] = {
    {"none", {33, 31, 38, 255}},     {"oxblood", {157, 52, 54, 255}},
    {"gold", {176, 141, 87, 255}},   {"ember", {192, 90, 68, 255}},
    {"vellum", {207, 198, 182, 255}}, {"dim", {90, 84, 73, 255}},
};

const AccentInfo& accentInfo(Accent a) {
  auto i = static_cast<std::size_t>(a);
  return accents[i < std::size(accents) ? i : 0];
}

// The columns a piece of text takes: one per grapheme cluster (what reads
// as one character, however many bytes it has), two for one that East
// Asian scripts write wide (ideographs, kana, hangul, fullwidth forms).
// ASCII takes one a byte, as it always did.
std::uint64_t columns(std::string_view piece) {
  if (std::all_of(piece.begin(), piece.end(), [](char c) { return (c & 0x80) == 0; })) return piece.size();
  const auto* s = reinterpret_cast<const uint8_t*>(piece.data());
  const uint8_t* end = s + piece.size();
  std::uint64_t n = 0;
  for (const uint8_t* at = s; at < end;) {
    ucs4_t cp = 0;
    if (u8_mbtouc(&cp, at, static_cast<std::size_t>(end - at)) <= 0) cp = 0xFFFD;
    n += uc_width(cp, "UTF-8") == 2 ? 2 : 1;
    at = u8_grapheme_next(at, end);
  }
  return n;
}

// Lines a text takes at perLine columns a line; every piece ended by a line
// feed counts, the piece after the last one only when it is not empty.
float lineCount(const std::string& text, std::uint64_t perLine) {
  std::uint64_t lines = 0;
  auto piece = [&](std::size_t from, std::size_t to) -> std::uint64_t {
    const std::uint64_t n = columns(std::string_view(text).substr(from, to - from));
    return n == 0 ? 1 : perLine == 0 ? n : (n - 1) / perLine + 1;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    lines += piece(start, i);
    start = i + 1;
  }
  if (start < text.size()) lines += piece(start, text.size());
  return float(lines < 1 ? 1 : lines);
}

// Widths and paddings come from files and may be huge (or make the usable
// width infinite); converting such a quotient to an integer is undefined, so
// it is capped first. No text has as many bytes as the cap, so every line
// that fits the true width still fits the capped one.
std::uint64_t bytesPerLine(float usable, float size) {
  constexpr float most = 0x1p62f;
  float perLine = usable / std::max(1.0f, 0.82f * size);
  return perLine > 0 ? std::uint64_t(std::min(perLine, most)) : 0;
}

}  // namespace

const char* accentName(Accent a) { return accentInfo(a).name; }

Color accentColor(Accent a) { return accentInfo(a).color; }

// One of the three ways to a node's height: this one guesses line counts
// without a text engine (imports, batch work); the canvas layout
// (App::layoutOf) and the printed card wrap with their own faces. All three
// keep kTitleBodyGap between title and body and the least height.
float estimateHeight(const Node& n, float pad, float titleSize, float bodySize) {
  float usable = n.w - 2 * pad;
  if (!(usable > 20)) usable = 20;
  float titleLines = n.title.empty() ? 0 : lineCount(n.title, bytesPerLine(usable, titleSize));
  float h = 2 * pad + titleLines * titleSize * 1.45f;
  if (!n.body.empty()) h += 1.45f * bodySize * (lineCount(n.body, bytesPerLine(usable, bodySize)) + kTitleBodyGap);
  if (!n.docs.empty()) h += 1.2f * bodySize;
  return h > defaults::kNodeMinHeight ? h : defaults::kNodeMinHeight;
}

std::size_t Map::indexOf(NodeId id) const {
  auto it = index.find(id);
  return it == index.end() ? noPosition : it->second;
}

const Node* Map::find(NodeId id) const {
  std::size_t i = indexOf(id);
  return i == noPosition ? nullptr : &nodes[i];
}

Node* Map::find(NodeId id) {
  std::size_t i = indexOf(id);
  return i == noPosition ? nullptr : &nodes[i];
}

void Map::reindex() {
  index.clear();
  index.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) index[nodes[i].id] = i;
}

void Map::clear() { *this = Map{}; }

// One rule gives the id a new node gets, and so what `next` holds after
// every change and what the text form records: `next` itself while it is
// above every node's id; else the id after the largest; and when that
// would pass the top of the range, the lowest free id. The reader and the
// writer follow it too, so a map reads back with the `next` it was written
// with.
NodeId Map::nextId() const {
  NodeId largest = 0;
  for (const Node& n : nodes) largest = std::max(largest, n.id);
  if (next != 0 && next > largest) return next;
  if (largest != kLastId) return largest + 1;
  NodeId id = 1;
  while (index.count(id)) ++id;
  return id;
}

void Map::settleNext() { next = nextId(); }

NodeId Map::add(float x, float y, std::string nodeTitle, float width) {
  if (next == 0 || index.count(next)) settleNext();
  const NodeId id = next;
  // Above every id, or the lowest free one: either way the id after it is
  // the next by the rule when it is free.
  if (id != kLastId && !index.count(id + 1)) next = id + 1;
  Node n;
  n.id = id;
  n.x = x;
  n.y = y;
  n.w = width;
  n.h = defaults::kNodeMinHeight;
  n.title = std::move(nodeTitle);
  nodes.push_back(std::move(n));
  index[id] = nodes.size() - 1;
  if (next == id) settleNext();
  dirty = true;
  return id;
}

bool Map::connect(NodeId from, NodeId to, std::string label) {
  if (from == to || from == 0 || to == 0) return false;
  if (!find(from) || !find(to) || connected(from, to)) return false;
  edges.push_back(Edge{from, to, std::move(label), true, false});
  dirty = true;
  return true;
}

bool Map::disconnect(NodeId from, NodeId to) {
  std::size_t before = edges.size();
  std::erase_if(edges, [&](const Edge& e) { return e.from == from && e.to == to; });
  if (edges.size() == before) return false;
  dirty = true;
  return true;
}

bool Map::connected(NodeId from, NodeId to) const {
  for (const Edge& e : edges)
    if (e.from == from && e.to == to) return true;
  return false;
}

Edge* Map::findEdge(NodeId from, NodeId to) {
  for (Edge& e : edges)
    if (e.from == from && e.to == to) return &e;
  return nullptr;
}

std::ostream& operator<<(std::ostream& os, const Node& n) {
  os << "node " << n.id << " \"" << n.title << "\" at (" << n.x << ", " << n.y << ") size (" << n.w << ", "
     << n.h << ")";
  if (n.accent != Accent::None) os << " " << accentName(n.accent);
  if (n.collapsed) os << " collapsed";
  if (!n.body.empty()) os << " body \"" << n.body << "\"";
  if (!n.link.empty()) os << " link \"" << n.link << "\"";
  for (const std::string& d : n.docs) os << " doc \"" << d << "\"";
  return os;
}

std::ostream& operator<<(std::ostream& os, const Edge& e) {
  os << "edge " << e.from << " -> " << e.to;
  if (!e.label.empty()) os << " \"" << e.label << "\"";
  if (!e.arrow) os << " noarrow";
  if (e.dashed) os << " dashed";
  return os;
}

std::ostream& operator<<(std::ostream& os, const Doc& d) {
  return os << "doc \"" << d.name << "\" (" << d.bytes.size() << " bytes)";
}

}  // namespace velku
