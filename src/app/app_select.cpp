// Choosing the selection and the focus, moving the focus with the arrow
// keys, nudging the selected nodes, and walking the search matches.
#include <algorithm>
#include <cmath>

#include "app/app.h"

namespace velku {

void App::select(NodeId id) {
  selection.clear();
  if (id != 0) selection.push_back(id);
  focus = id;
}

float App::canvasHeight() const { return std::max(1.f, viewH - statusBarH - menuBarH); }

namespace {

float centreX(const Node& n) { return n.x + n.w / 2; }
float centreY(const Node& n) { return n.y + n.h / 2; }

// The best of the candidates in the direction (dx, dy): least sideways
// distance (weighted 2.5) plus distance along; ties keep the earlier one.
struct Aim {
  const Node& from;
  int dx, dy;
  NodeId best = 0;
  float bestScore = 1e30f;

  void consider(const Node& n) {
    float vx = centreX(n) - centreX(from), vy = centreY(n) - centreY(from);
    float along = vx * dx + vy * dy;
    if (along <= 1) return;
    float score = std::fabs(vx * dy - vy * dx) * 2.5f + along;
    if (score < bestScore) {
      bestScore = score;
      best = n.id;
    }
  }
};

}  // namespace

void App::navigate(int dx, int dy) {
  const Node* from = map.find(focus);
  if (!from) {
    if (!map.nodes.empty()) select(map.nodes.front().id);
    return;
  }
  Aim aim{*from, dx, dy};
  std::vector<NodeId> near = map.childrenOf(focus);
  for (NodeId id : map.parentsOf(focus)) near.push_back(id);
  for (NodeId id : near) {
    const Node* n = map.find(id);
    if (n && id != focus && !map.hiddenByCollapse(id)) aim.consider(*n);
  }
  if (aim.best == 0) {
    std::vector<bool> hidden = map.hiddenMask();
    for (std::size_t i = 0; i < map.nodes.size(); ++i)
      if (map.nodes[i].id != focus && !hidden[i]) aim.consider(map.nodes[i]);
  }
  if (aim.best == 0) return;
  select(aim.best);
  scrollIntoView(*map.find(aim.best));
}

// Brings the node inside the canvas with a 30-pixel margin, moving the view
// as little as it can.
void App::scrollIntoView(const Node& n) { scrollIntoView(n.x, n.y, n.w, n.h); }

// A box taller or wider than the canvas shows its top or left edge: where
// its text begins.
void App::scrollIntoView(float x, float y, float w, float h) {
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) return;
  const float m = 30 / scale, cw = viewW / scale, ch = canvasHeight() / scale;
  if (x + w > panX + cw - m) panX = x + w - (cw - m);
  if (x < panX + m) panX = x - m;
  if (y + h > panY + ch - m) panY = y + h - (ch - m);
  if (y < panY + m) panY = y - m;
}

void App::nudge(int dx, int dy) {
  if (selection.empty()) return;
  beginStep(false);
  float step = (SDL_GetModState() & SDL_KMOD_ALT) ? 1 : 10;
  for (NodeId id : selection)
    if (Node* n = map.find(id)) {
      n->x += dx * step;
      n->y += dy * step;
    }
  endStep("nudge", false);
}

namespace {

// Clears the collapsed flag of the first collapsed node up the first-parent
// chain of id. The walk is bounded: first parents can form a cycle that does
// not pass through id itself.
bool openFirstCollapsedAbove(Map& map, NodeId id) {
  NodeId cur = id;
  for (std::size_t step = 0; step < map.nodes.size(); ++step) {
    std::vector<NodeId> parents = map.parentsOf(cur);
    if (parents.empty()) return false;
    Node* parent = map.find(parents.front());
    if (!parent) return false;
    if (parent->collapsed) {
      parent->collapsed = false;
      return true;
    }
    cur = parent->id;
  }
  return false;
}

}  // namespace

// The flags opened here are a view matter: no step, and the map is not
// marked changed.
void App::jumpToMatch(int delta) {
  if (matches.empty()) return;
  long long n = static_cast<long long>(matches.size());
  matchIndex = static_cast<size_t>((n + (delta + static_cast<long long>(matchIndex)) % n) % n);
  NodeId id = matches[matchIndex];
  if (!map.find(id)) return;  // deleted since the search
  for (int i = 0; i < 64 && map.hiddenByCollapse(id); ++i)
    if (!openFirstCollapsedAbove(map, id)) break;
  select(id);
  const Node& node = *map.find(id);
  panX = centreX(node) - viewW / scale / 2;
  panY = centreY(node) - canvasHeight() / scale / 2;
}

}  // namespace velku
