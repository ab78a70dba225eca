// The history: opening and closing undo steps, putting a snapshot back,
// undo and redo, settling a step a gesture holds open, and the reset that
// comes before another map replaces the open one (opening, a new map).
#include <algorithm>

#include "app/app.h"

namespace velku {

namespace {

constexpr std::size_t kMaxSteps = 400;

}  // namespace

// A documents action may join a step opened without them (a file dropped on
// a node while the editor is open). The store is taken then: only documents
// actions change it, and each asks before its change, so it is still the
// store the step began with, and undo cannot empty it.
void App::beginStep(bool withDocs) {
  if (stepOpen) {
    if (withDocs && !pendingWithDocs) {
      pendingDocs = map.docs;
      pendingWithDocs = true;
    }
    return;
  }
  pendingText = map.serialize();
  if (withDocs) pendingDocs = map.docs;
  pendingWithDocs = withDocs;
  pendingSelection = selection;
  pendingFocus = focus;
  stepOpen = true;
}

namespace {

// The text as a kept snapshot: the one already kept when it is the same,
// else one that shares what it can with it.
App::Snapshot keep(const std::string& text, const App::Snapshot& same) {
  if (same && *same == text) return same;
  return std::make_shared<const SharedText>(text, same.get());
}

}  // namespace

bool App::endStep(const std::string& label, bool withDocs) {
  if (!stepOpen) return false;
  Step step;
  step.before = keep(pendingText, undoStack.empty() ? nullptr : undoStack.back().after);
  step.after = keep(map.serialize(), step.before);
  step.label = label;
  step.selectionBefore = std::move(pendingSelection);
  step.focusBefore = pendingFocus;
  step.selectionAfter = selection;
  step.focusAfter = focus;
  step.withDocs = withDocs || pendingWithDocs;
  if (step.withDocs) {
    // Nothing changes the store without asking for it at the start, so a
    // step that never took it has the store it began with.
    if (pendingWithDocs)
      step.docsBefore = std::move(pendingDocs);
    else
      step.docsBefore = map.docs;
    step.docsAfter = map.docs;
  }
  dropStep();
  if (!step.withDocs && step.before == step.after) return false;  // the same text: nothing changed
  undoStack.push_back(std::move(step));
  if (undoStack.size() > kMaxSteps) undoStack.erase(undoStack.begin());
  redoStack.clear();
  map.dirty = true;
  return true;
}

void App::dropStep() {
  stepOpen = false;
  pendingWithDocs = false;
  pendingText.clear();
  pendingDocs.clear();
  pendingSelection.clear();
  pendingFocus = 0;
}

namespace {

// The box around the nodes the restore added or changed (place, size or
// text); false when it changed none that are still there.
bool changedBox(const Map& before, const Map& after, float& l, float& t, float& r, float& b) {
  bool any = false;
  for (const Node& n : after.nodes) {
    const Node* old = before.find(n.id);
    if (old && old->x == n.x && old->y == n.y && old->w == n.w && old->h == n.h && old->title == n.title &&
        old->body == n.body && old->collapsed == n.collapsed && old->accent == n.accent)
      continue;
    l = any ? std::min(l, n.x) : n.x;
    t = any ? std::min(t, n.y) : n.y;
    r = any ? std::max(r, n.x + n.w) : n.x + n.w;
    b = any ? std::max(b, n.y + n.h) : n.y + n.h;
    any = true;
  }
  return any;
}

}  // namespace

// The snapshot is read into a map of its own first: should it not read, the
// open map stays exactly as it was and the caller leaves the history alone.
bool App::applySnapshot(const std::string& snapshot, const std::vector<Doc>* docs) {
  Map restored;
  std::string err;
  if (!restored.parse(snapshot, err)) {
    setFlash("undo failed: " + err);
    return false;
  }
  restored.viewX = map.viewX;
  restored.viewY = map.viewY;
  restored.zoom = map.zoom;
  restored.title = std::move(map.title);
  restored.docs = docs ? *docs : std::move(map.docs);
  restored.dirty = true;
  float l = 0, t = 0, r = 0, b = 0;
  const bool changed = changedBox(map, restored, l, t, r, b);
  map = std::move(restored);
  std::erase_if(selection, [&](NodeId id) { return !map.find(id); });
  if (!map.find(focus)) focus = selection.empty() ? 0 : selection.front();
  endLostLink();
  // A layout is keyed by everything it is made from, so the nodes the step
  // did not touch keep theirs; only those of nodes now gone are dropped.
  std::erase_if(layouts, [&](const auto& entry) { return !map.find(entry.first); });
  refreshHeights();
  if (changed) scrollIntoView(l, t, r - l, b - t);
  return true;
}

namespace {

// The selection the step had on that side, without the nodes the restore
// left out; a focus that is gone gives way to the first selected node.
void restoreSelection(App& app, const std::vector<NodeId>& selection, NodeId focus) {
  app.selection.clear();
  for (NodeId id : selection)
    if (app.map.find(id)) app.selection.push_back(id);
  app.focus = app.map.find(focus) ? focus : app.selection.empty() ? 0 : app.selection.front();
}

// Puts back the newest step of one list (its before for an undo, its after
// for a redo) and moves it onto the other; one that does not read stays.
void replay(App& app, bool undo) {
  app.settleStep();
  std::vector<App::Step>& from = undo ? app.undoStack : app.redoStack;
  std::vector<App::Step>& to = undo ? app.redoStack : app.undoStack;
  if (from.empty()) {
    app.setFlash(undo ? "nothing to undo" : "nothing to redo");
    return;
  }
  App::Step& step = from.back();
  const std::string text = (undo ? step.before : step.after)->str();
  const std::vector<Doc>& docs = undo ? step.docsBefore : step.docsAfter;
  if (!app.applySnapshot(text, step.withDocs ? &docs : nullptr)) return;
  restoreSelection(app, undo ? step.selectionBefore : step.selectionAfter, undo ? step.focusBefore : step.focusAfter);
  app.setFlash((undo ? "undid " : "redid ") + step.label);
  to.push_back(std::move(step));
  from.pop_back();
}

}  // namespace

void App::doUndo() { replay(*this, true); }

void App::doRedo() { replay(*this, false); }

// Undo in the middle of an edit or a move would put back a state the open
// step does not start from, and its later close would then record a change
// across the jump. So the edit is kept and the move recorded first; the move
// ends there, since its start positions belong to the map before the jump.
void App::settleStep() {
  commitEdit();
  if (drag != DragMode::Move) return;
  if (dragMoved) endStep("move", false);
  dragMoved = false;
  drag = DragMode::None;
}

// Everything that belongs to the open map: the editor's text must not land
// in a node of the next map that has the same id, and an open step must not
// record the old map's text as its before.
void App::resetMapState() {
  editing = false;
  editFresh = false;
  editOwnsStep = false;
  editBuf.clear();
  editCursor = 0;
  dropStep();
  drag = DragMode::None;
  dragMoved = false;
  dragList.clear();
  linkFrom = 0;
  selection.clear();
  focus = 0;
  findText.clear();
  matches.clear();
  matchIndex = 0;
  undoStack.clear();
  redoStack.clear();
  layouts.clear();
}

void App::newMap() {
  resetMapState();
  map.clear();
  path.clear();
  centreOnOrigin();
  setFlash("new map");
}

}  // namespace velku
