// The map as an indented bullet outline, and outlines read back as nodes.
#include <algorithm>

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
  for (const std::string& line : splitLines(n.body + "\n")) out += indent + "  " + line + "\n";
}

// One outline line: an item with its level, body text, or nothing.
struct OutlineLine {
  enum Kind { Blank, Item, Text } kind = Blank;
  int level = 0;
  std::string text;
};

OutlineLine classify(const std::string& raw) {
  int indent = 0;
  std::size_t i = 0;
  for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) indent += raw[i] == '\t' ? 4 : 1;
  std::string rest = raw.substr(i);
  if (trim(rest).empty()) return {};
  if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ')
    return {OutlineLine::Item, indent, trim(rest.substr(2))};
  std::size_t hashes = rest.find_first_not_of('#');
  if (hashes >= 1 && hashes <= 6 && hashes < rest.size() && rest[hashes] == ' ')
    return {OutlineLine::Item, int(hashes) - 1000, trim(rest.substr(hashes + 1))};
  return {OutlineLine::Text, 0, trim(rest)};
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
  std::vector<std::string> lines = splitLines(text);
  if (lines.empty()) {
    err = "nothing to import";
    return false;
  }
  std::vector<OutlineLine> parsed;
  parsed.reserve(lines.size());
  for (const std::string& line : lines) parsed.push_back(classify(line));
  if (std::none_of(parsed.begin(), parsed.end(), [](const OutlineLine& l) { return l.kind == OutlineLine::Item; })) {
    err = "no bullets or headings found";
    return false;
  }
  std::vector<std::pair<int, NodeId>> stack;
  NodeId last = 0;
  for (OutlineLine& line : parsed) {
    if (line.kind == OutlineLine::Item) {
      while (!stack.empty() && stack.back().first >= line.level) stack.pop_back();
      last = add(0, 0, std::move(line.text), 208);
      if (!stack.empty()) connect(stack.back().second, last, "");
      stack.push_back({line.level, last});
    } else if (line.kind == OutlineLine::Text && last) {
      Node& n = *find(last);
      if (!n.body.empty()) n.body += "\n";
      n.body += line.text;
    }
  }
  for (Node& n : nodes) n.h = estimateHeight(n, 11, 19, 13);
  for (NodeId root : roots()) tidy(*this, root, 74, 18);
  spreadRoots(48);
  dirty = true;
  return true;
}

}  // namespace velku
