// Removing and reordering nodes, and the document store with its shared bytes.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "map/map.h"

namespace velku {

namespace {

// Removes every store entry with this name; a name that no entry has leaves the store unchanged.
void removeDocs(std::vector<Doc>& docs, const std::string& name) {
  std::erase_if(docs, [&](const Doc& d) { return d.name == name; });
}

bool hasDoc(const std::vector<Doc>& docs, const std::string& name) {
  return std::any_of(docs.begin(), docs.end(), [&](const Doc& d) { return d.name == name; });
}

// "stem (n).ext", shortened so the name stays within the 120 bytes the
// loader keeps: a longer name would come back from a save and load cut,
// equal to another document's name.
std::string numberedName(const std::string& stem, const std::string& ext, unsigned n) {
  // The same 120-byte limit that safeName keeps, so a numbered name never outgrows a plain one.
  constexpr std::size_t limit = 120;
  std::string suffix = " (" + std::to_string(n) + ")";
  // The extension is cut first and the stem gets what is left. For a 200-byte stem, ".pdf" and n =
  // 2, the suffix " (2)" takes 4 bytes, the extension keeps 4 and the stem is cut to 112, which
  // gives 120 bytes in all.
  std::string e = utf8Prefix(ext, limit - suffix.size());
  std::string s = utf8Prefix(stem, limit - suffix.size() - e.size());
  return s + suffix + e;
}

}  // namespace

std::string uniqueDocName(const std::string& safe, const std::function<bool(const std::string&)>& taken) {
  if (!taken(safe)) return safe;
  // The split is at the last full stop, so "a.tar.gz" numbers as "a.tar (2).gz". A name with no
  // full stop is all stem.
  const std::size_t dot = safe.rfind('.');
  const std::string stem = dot == std::string::npos ? safe : safe.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : safe.substr(dot);
  // Numbering starts at 2 and rises until taken refuses the candidate.
  unsigned number = 2;
  while (taken(numberedName(stem, ext, number))) ++number;
  return numberedName(stem, ext, number);
}

void Map::erase(NodeId id) {
  std::size_t i = indexOf(id);
  if (i == noPosition) return;
  // The node's documents leave the store with it, before the node itself is removed.
  for (const std::string& name : nodes[i].docs) removeDocs(docs, name);
  nodes.erase(nodes.begin() + std::ptrdiff_t(i));
  // Links in either direction are dropped. The index is rebuilt before settleNext because
  // positions after i have shifted.
  std::erase_if(edges, [&](const Edge& e) { return e.from == id || e.to == id; });
  reindex();
  settleNext();
  dirty = true;
}

// erase(id) takes the node the index names, the last with that id; a
// second erase of the same id then takes the one before it. So each id
// takes its nodes from the back.
void Map::eraseAll(const std::vector<NodeId>& ids) {
  std::unordered_map<NodeId, std::vector<std::size_t>> positions;
  // Positions are gathered in node order, so back() is the last node carrying that id.
  for (std::size_t i = 0; i < nodes.size(); ++i) positions[nodes[i].id].push_back(i);
  std::vector<bool> gone(nodes.size(), false);
  std::unordered_set<NodeId> goneIds;
  std::unordered_set<std::string> goneDocs;
  for (NodeId id : ids) {
    auto it = positions.find(id);
    // An id that no node has, or whose nodes are all used up by earlier entries, is skipped.
    if (it == positions.end() || it->second.empty()) continue;
    const std::size_t i = it->second.back();
    it->second.pop_back();
    gone[i] = true;
    goneIds.insert(id);
    goneDocs.insert(nodes[i].docs.begin(), nodes[i].docs.end());
  }
  // When nothing matched, the map is left untouched and dirty keeps its value.
  if (goneIds.empty()) return;
  std::erase_if(docs, [&](const Doc& d) { return goneDocs.contains(d.name); });
  std::size_t kept = 0;
  // The survivors are compacted in place and keep their drawing order.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (gone[i]) continue;
    if (kept != i) nodes[kept] = std::move(nodes[i]);
    ++kept;
  }
  nodes.resize(kept);
  // As with erase, a link naming a removed id goes even when another node still carries that id.
  std::erase_if(edges, [&](const Edge& e) { return goneIds.contains(e.from) || goneIds.contains(e.to); });
  reindex();
  settleNext();
  dirty = true;
}

void Map::raise(NodeId id) {
  std::size_t i = indexOf(id);
  if (i == noPosition || i + 1 == nodes.size()) return;
  // Moves the node to the end, on top of the drawing order; the others keep their order. A node
  // already last is left as it is.
  std::rotate(nodes.begin() + std::ptrdiff_t(i), nodes.begin() + std::ptrdiff_t(i) + 1, nodes.end());
  reindex();
  dirty = true;
}

void Map::lower(NodeId id) {
  std::size_t i = indexOf(id);
  if (i == noPosition || i == 0) return;
  // Moves the node to the front, below all others.
  std::rotate(nodes.begin(), nodes.begin() + std::ptrdiff_t(i), nodes.begin() + std::ptrdiff_t(i) + 1);
  reindex();
  dirty = true;
}

void Map::reinsert(const Node& node, std::uint64_t position) {
  // A position past the end appends the node.
  std::size_t at = position < nodes.size() ? std::size_t(position) : nodes.size();
  nodes.insert(nodes.begin() + std::ptrdiff_t(at), node);
  reindex();
  settleNext();
  dirty = true;
}

std::string Map::attach(NodeId id, const std::string& fileName, std::string bytes) {
  Node* n = find(id);
  // An unknown node gives an empty name and changes nothing.
  if (!n) return {};
  std::string name = uniqueDocName(safeName(fileName), [&](const std::string& s) { return hasDoc(docs, s); });
  docs.push_back(Doc{name, std::move(bytes)});
  n->docs.push_back(name);
  dirty = true;
  return name;
}

bool Map::detach(NodeId id, const std::string& name) {
  Node* n = find(id);
  if (!n) return false;
  // Only the first listing on the node is removed, but every store entry of that name goes.
  auto it = std::find(n->docs.begin(), n->docs.end(), name);
  if (it == n->docs.end()) return false;
  n->docs.erase(it);
  removeDocs(docs, name);
  dirty = true;
  return true;
}

const Doc* Map::doc(const std::string& name) const {
  for (const Doc& d : docs)
    if (d.name == name) return &d;
  return nullptr;
}

bool SharedBytes::fetch(std::string& err) const {
  std::string_view bytes;
  // Bytes held in memory need no read, so fetch succeeds at once.
  return !later_ || later_->fetch(bytes, err);
}

std::string_view SharedBytes::view() const {
  if (!later_) return view_;
  std::string_view bytes;
  std::string err;
  // A failed read is not reported here; the caller sees empty bytes.
  return later_->fetch(bytes, err) ? bytes : std::string_view();
}

std::size_t SharedBytes::size() const { return later_ ? later_->size() : view_.size(); }

std::ostream& operator<<(std::ostream& os, const SharedBytes& b) {
  constexpr std::size_t shown = 64;
  // At most 64 bytes are shown, with "..." when the bytes are longer.
  os << '"' << b.view().substr(0, shown) << (b.size() > shown ? "...\"" : "\"");
  return os << " (" << b.size() << " bytes)";
}

std::uint64_t Map::docBytes() const {
  std::uint64_t total = 0;
  for (const Doc& d : docs) total += d.bytes.size();
  return total;
}

}  // namespace velku
