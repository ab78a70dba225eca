// Creating nodes (free, as a sibling, as a child) and the bulk actions on
// the selection: delete, recolour, collapse, tidy.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/app.h"
#include "map/layout.h"

namespace velku {

namespace {

// "1 node" or "N nodes".
std::string nodeCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " node" : " nodes"); }

// The focused node once an open edit is committed (its text may change the
// node's height), or null after saying that one is needed.
const Node* focusedNode(App& app) {
  app.commitEdit();
  const Node* f = app.map.find(app.focus);
  if (!f) app.setFlash("select a node first");
  return f;
}

}  // namespace

void App::createNode(float x, float y, NodeId parent, const std::string& label, bool clear) {
  commitEdit();
  beginStep(false);
  NodeId id = map.add(x, y, std::string(), cfg.node_width);
  if (parent != 0) (void)map.connect(parent, id, std::string());
  Node& n = *map.find(id);
  measure(n);
  if (clear) n.y = clearSpotBelow(n.x, n.y, n.w, n.h, id);
  select(id);
  endStep(label, false);
  scrollIntoView(n);
  beginEdit(id, false);
  editFresh = true;
}

namespace {

bool overlaps(const Node& n, float x, float y, float w, float h) {
  return x < n.x + n.w && n.x < x + w && y < n.y + n.h && n.y < y + h;
}

}  // namespace

// Each visible node in the way sends the box down to the first step below
// that node's bottom edge; every node can be passed only once, since the
// box only moves down.
float App::clearSpotBelow(float x, float y, float w, float h, NodeId self) {
  const float step = cfg.tidy_gap_y >= 1 ? cfg.tidy_gap_y : 1;
  const std::vector<bool> hidden = map.hiddenMask();
  for (std::size_t round = 0; round <= map.nodes.size(); ++round) {
    const Node* inTheWay = nullptr;
    for (std::size_t i = 0; i < map.nodes.size() && !inTheWay; ++i)
      if (!hidden[i] && map.nodes[i].id != self && overlaps(map.nodes[i], x, y, w, h)) inTheWay = &map.nodes[i];
    if (!inTheWay) return y;
    y += std::max(1.f, std::ceil((inTheWay->y + inTheWay->h - y) / step)) * step;
  }
  return y;
}

void App::addSibling() {
  const Node* f = focusedNode(*this);
  if (!f) return;
  std::vector<NodeId> parents = map.parentsOf(focus);
  createNode(f->x, f->y + f->h + cfg.tidy_gap_y, parents.empty() ? 0 : parents.front(), "new sibling", true);
}

void App::addChild() {
  const Node* f = focusedNode(*this);
  if (!f) return;
  float y = f->y;
  for (NodeId id : map.childrenOf(focus))
    if (const Node* c = map.find(id)) y = std::max(y, c->y + c->h + cfg.tidy_gap_y);
  createNode(f->x + f->w + cfg.tidy_gap_x, y, focus, "new child", true);
}

void App::deleteSelection() {
  if (selection.empty()) {
    setFlash("nothing selected");
    return;
  }
  commitEdit();
  bool withDocs = std::any_of(selection.begin(), selection.end(), [&](NodeId id) {
    const Node* n = map.find(id);
    return n && !n->docs.empty();
  });
  beginStep(withDocs);
  // The work goes on where the deleted branch hung: the first parent of
  // the first deleted node that is still there takes the focus.
  const std::vector<NodeId> parents = map.parentsOf(selection.front());
  map.eraseAll(selection);
  endLostLink();
  std::string label = nodeCount(selection.size()) + " deleted";
  const auto kept = std::find_if(parents.begin(), parents.end(), [&](NodeId id) { return map.find(id); });
  select(kept == parents.end() ? 0 : *kept);
  endStep(label, withDocs);
}

// A link gesture ends with its start node: its release has nothing to
// link from.
void App::endLostLink() {
  if (drag != DragMode::Link || map.find(linkFrom)) return;
  drag = DragMode::None;
  linkFrom = 0;
}

void App::cycleAccent() {
  if (selection.empty()) {
    setFlash("nothing selected");
    return;
  }
  beginStep(false);
  const Node* f = map.find(focus);
  Accent next = f ? static_cast<Accent>((static_cast<int>(f->accent) + 1) % 6) : Accent::Oxblood;
  for (NodeId id : selection)
    if (Node* n = map.find(id)) n->accent = next;
  std::string label = std::string("accent ") + accentName(next);
  endStep(label, false);
  setFlash(label);
}

void App::toggleCollapse() {
  if (selection.empty()) {
    setFlash("nothing selected");
    return;
  }
  beginStep(false);
  // One pass over the links, not one per selected node.
  std::unordered_set<NodeId> withChildren;
  for (const Edge& e : map.edges) withChildren.insert(e.from);
  bool collapsed = false;
  for (NodeId id : selection) {
    Node* n = map.find(id);
    if (!n || !withChildren.contains(id)) continue;
    n->collapsed = !n->collapsed;
    collapsed = collapsed || n->collapsed;
  }
  endStep("collapse", false);
  setFlash(collapsed ? "collapsed" : "expanded");
}

void App::tidyFrom() {
  std::vector<NodeId> roots = selection.empty() ? map.roots() : selection;
  if (roots.empty()) {
    setFlash("nothing to tidy");
    return;
  }
  // The layout marks the map changed for every node it places, also when
  // each lands where it stood; a tidy that moved nothing leaves the flag.
  const bool wasDirty = map.dirty;
  beginStep(false);
  std::size_t placed = tidy(map, roots, cfg.tidy_gap_x, cfg.tidy_gap_y);
  if (selection.empty()) map.spreadRoots(kRootGap);
  if (!endStep("tidy", false)) map.dirty = wasDirty;
  setFlash(std::to_string(placed) + " nodes tidied");
}

}  // namespace velku
