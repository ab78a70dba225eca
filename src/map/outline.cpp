// The map as an indented bullet outline, and outlines read back as nodes.
#include <cstdint>
#include <string_view>

#include "map/graph.h"
#include "map/layout.h"
#include "map/lines.h"
#include "map/map.h"

namespace velku {

namespace {

void putItem(std::string& out, const Node& n, std::size_t depth) {
  std::string indent(depth * 2, ' ');
  out += indent + "- " + (n.title.empty() ? std::string("(untitled)") : n.title);
  if (!n.docs.empty()) {
    out += "  [";
    for (std::size_t i = 0; i < n.docs.size(); ++i) out += (i ? ", " : "") + n.docs[i];
    out += "]";
  }
  if (!n.link.empty()) out += "  <" + n.link + ">";
  out += "\n";
  if (n.body.empty()) return;
  const std::string ended = n.body + "\n";
  LineCursor lines(ended);
  for (std::string_view line; lines.next(line);) {
    out += indent;
    out += "  ";
    out += line;
    out += '\n';
  }
}

// One outline line: an item with its level, body text, or nothing. The text
// views the line it came from.
struct OutlineLine {
  enum Kind { Blank, Item, Text } kind = Blank;
  std::int64_t level = 0;  // wide enough for any run of tabs
  std::string_view text;
};

// Headings rank above every bullet, whatever its indent: "#" is level
// kHeadingLevel + 1, "##" kHeadingLevel + 2, and so on.
constexpr std::int64_t kHeadingLevel = -1000;

OutlineLine classify(std::string_view raw) {
  std::int64_t indent = 0;
  std::size_t i = 0;
  for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) indent += raw[i] == '\t' ? 4 : 1;
  std::string_view rest = raw.substr(i);
  if (trim(rest).empty()) return {};
  if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ')
    return {OutlineLine::Item, indent, trim(rest.substr(2))};
  std::size_t hashes = rest.find_first_not_of('#');
  if (hashes >= 1 && hashes <= 6 && hashes < rest.size() && rest[hashes] == ' ')
    return {OutlineLine::Item, kHeadingLevel + std::int64_t(hashes), trim(rest.substr(hashes + 1))};
  return {OutlineLine::Text, 0, trim(rest)};
}

// Editors on some systems start UTF-8 files with a byte-order mark; it is
// not part of the first line.
std::string_view withoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool hasItem(std::string_view text) {
  LineCursor lines(text);
  for (std::string_view line; lines.next(line);)
    if (classify(line).kind == OutlineLine::Item) return true;
  return false;
}

}  // namespace

std::string Map::exportOutline() const {
  std::string out;
  if (!title.empty()) out += "# " + title + "\n\n";
  Graph graph(*this);
  std::vector<char> visited(nodes.size(), 0);
  for (NodeId root : roots()) {
    std::vector<std::pair<std::size_t, std::size_t>> stack{{indexOf(root), 0}};
    while (!stack.empty()) {
      auto [at, depth] = stack.back();
      stack.pop_back();
      if (visited[at]) continue;
      visited[at] = 1;
      putItem(out, nodes[at], depth);
      const std::vector<std::size_t>& kids = graph.children[at];
      for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back({*k, depth + 1});
    }
  }
  return out;
}

bool Map::importOutline(const std::string& text, std::string& err) {
  const std::string_view outline = withoutByteOrderMark(text);
  std::string_view first;
  if (!LineCursor(outline).next(first)) {
    err = "nothing to import";
    return false;
  }
  // A first pass finds out whether anything is to be built, so a failed
  // import leaves the map as it was without holding every line.
  if (!hasItem(outline)) {
    err = "no bullets or headings found";
    return false;
  }
  std::vector<std::pair<std::int64_t, NodeId>> stack;
  NodeId last = 0;
  LineCursor lines(outline);
  for (std::string_view raw; lines.next(raw);) {
    const OutlineLine line = classify(raw);
    if (line.kind == OutlineLine::Item) {
      while (!stack.empty() && stack.back().first >= line.level) stack.pop_back();
      last = add(0, 0, std::string(line.text), defaults::kNodeWidth);
      // The node is new, so the link cannot be there already: connect's
      // search of every link for a duplicate would make the import quadratic.
      if (!stack.empty()) edges.push_back(Edge{stack.back().second, last, "", true, false});
      stack.push_back({line.level, last});
    } else if (line.kind == OutlineLine::Text && last) {
      Node& n = *find(last);
      if (!n.body.empty()) n.body += "\n";
      n.body += line.text;
    }
  }
  for (Node& n : nodes) n.h = estimateHeight(n);
  tidy(*this, roots(), defaults::kTidyGapX, defaults::kTidyGapY);
  spreadRoots(kRootGap);
  dirty = true;
  return true;
}

}  // namespace velku
