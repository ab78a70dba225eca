// Nodes on the clipboard. Copying puts the selection's text on the system
// clipboard, as it always did, and keeps the copied branches beside it: a
// paste that finds that same text there pastes the branches (documents and
// links among them included); any other text is read as an outline, or as
// one node per line, so a paste from another program or another running
// copy of this one gives nodes too.
//
//   [copy]   copySelection, cutSelection
//   [paste]  pasteNodes, pasteText and the one paste they share
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/app.h"
#include "map/layout.h"

namespace velku {

namespace {

std::string clipboardText() {
  char* clip = SDL_GetClipboardText();
  std::string out = clip ? clip : "";
  SDL_free(clip);
  return out;
}

// Every selected node and every node it reaches through links, with the
// links among them and the documents they list, ids as in map.
Map branchesOf(const Map& map, const std::vector<NodeId>& roots) {
  std::unordered_map<NodeId, std::vector<NodeId>> children;
  for (const Edge& e : map.edges) children[e.from].push_back(e.to);
  std::unordered_set<NodeId> in;
  std::vector<NodeId> stack;
  for (NodeId id : roots)
    if (map.find(id) && in.insert(id).second) stack.push_back(id);
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    for (NodeId c : children[id])
      if (in.insert(c).second) stack.push_back(c);
  }
  Map out;
  std::unordered_set<std::string> names;
  for (const Node& n : map.nodes) {
    if (!in.count(n.id)) continue;
    out.nodes.push_back(n);
    names.insert(n.docs.begin(), n.docs.end());
  }
  for (const Edge& e : map.edges)
    if (in.count(e.from) && in.count(e.to)) out.edges.push_back(e);
  for (const Doc& d : map.docs)
    if (names.count(d.name)) out.docs.push_back(d);
  out.reindex();
  return out;
}

// Text as nodes: an outline becomes its tree; text with no bullet or
// heading gives one node per line that is not blank.
Map nodesOfText(const std::string& text, float width) {
  Map out;
  std::string err;
  if (out.importOutline(text, err)) return out;
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) (void)out.add(0, 0, line, width);
    at = end + 1;
  }
  return out;
}

}  // namespace

// [copy] ---------------------------------------------------------------------

void App::copySelection() {
  if (selection.empty()) return setFlash("nothing selected");
  std::string out;
  for (NodeId id : selection) {
    const Node* n = map.find(id);
    if (!n) continue;
    out += (n->title.empty() ? std::string("(untitled)") : n->title) + "\n";
    if (!n->body.empty()) out += n->body + "\n";
  }
  SDL_SetClipboardText(out.c_str());
  clipText = out;
  clipNodes = branchesOf(map, selection);
  setFlash("copied " + std::to_string(selection.size()) + (selection.size() == 1 ? " node" : " nodes"));
}

// The deletion's step is the cut's: one step, named for what the user did.
void App::cutSelection() {
  if (selection.empty()) return setFlash("nothing selected");
  copySelection();
  const std::size_t count = selection.size(), steps = undoStack.size();
  deleteSelection();
  if (undoStack.size() > steps) undoStack.back().label = "cut";
  setFlash("cut " + std::to_string(count) + (count == 1 ? " node" : " nodes"));
}

// [paste] --------------------------------------------------------------------

void App::pasteNodes() {
  const std::string clip = clipboardText();
  if (!clipNodes.nodes.empty() && clip == clipText) return pasteMap(clipNodes, false);
  if (clip.empty()) return setFlash("the clipboard holds no text");
  pasteMap(nodesOfText(clip, cfg.node_width), true);
}

void App::pasteText() {
  std::string clip = clipboardText();
  while (!clip.empty() && (clip.back() == '\n' || clip.back() == '\r')) clip.pop_back();
  if (clip.empty()) return setFlash("the clipboard holds no text");
  Map one;
  (void)one.add(0, 0, clip, cfg.node_width);
  pasteMap(one, true);
}

// The nodes of from join the map with ids of their own, as children of the
// focused node (right of it, below the children it has) or in the middle
// of the canvas. Heights come from this map's layouts first, so that a
// block laid out afresh (relayout) has no node over another.
void App::pasteMap(Map from, bool relayout) {
  settleStep();
  const bool withDocs = !from.docs.empty();
  beginStep(withDocs);
  std::unordered_map<NodeId, NodeId> ids;
  std::vector<NodeId> added;
  added.reserve(from.nodes.size());
  for (Node& n : from.nodes) {
    const NodeId id = map.add(n.x, n.y, n.title, n.w);
    Node& m = *map.find(id);
    m.body = n.body;
    m.accent = n.accent;
    m.collapsed = n.collapsed;
    m.link = n.link;
    for (const std::string& name : n.docs)
      if (const Doc* d = from.doc(name)) (void)map.attach(id, d->name, std::string(d->bytes.view()));
    measure(m);
    n.h = m.h;
    ids[n.id] = id;
    added.push_back(id);
  }
  for (const Edge& e : from.edges) {
    if (!map.connect(ids[e.from], ids[e.to], e.label)) continue;
    Edge* made = map.findEdge(ids[e.from], ids[e.to]);
    made->arrow = e.arrow;
    made->dashed = e.dashed;
  }
  const std::vector<NodeId> roots = from.roots();
  if (relayout) {
    tidy(from, roots, cfg.tidy_gap_x, cfg.tidy_gap_y);
    from.spreadRoots(kRootGap);
  }
  float left = 0, top = 0, right = 0, bottom = 0;
  from.bounds(left, top, right, bottom);
  float x = panX + viewW / 2 / scale - (right - left) / 2;
  float y = panY + canvasHeight() / 2 / scale - (bottom - top) / 2;
  const Node* parent = map.find(focus);
  if (parent) {
    x = parent->x + parent->w + cfg.tidy_gap_x;
    y = parent->y;
    for (NodeId c : map.childrenOf(focus))
      if (const Node* child = map.find(c)) y = std::max(y, child->y + child->h + cfg.tidy_gap_y);
  }
  for (const Node& n : from.nodes) {
    Node& m = *map.find(ids[n.id]);
    m.x = n.x - left + x;
    m.y = n.y - top + y;
  }
  if (parent)
    for (NodeId r : roots) (void)map.connect(focus, ids[r], "");
  selection = added;
  focus = roots.empty() ? 0 : ids[roots.front()];
  endStep("paste", withDocs);
  setFlash("pasted " + std::to_string(added.size()) + (added.size() == 1 ? " node" : " nodes"));
}

}  // namespace velku
