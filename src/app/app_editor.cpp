// The in-place editor: opening it on a node's title or body, writing its
// text back, and dropping it (with the empty node it was opened for).
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "text/caret_stops.h"

namespace velku {

// The box's geometry as the frame draws it (drawNode): the node's width
// less its padding, in the face of the field being edited.
float App::editWrapWidth() const {
  const Node* n = map.find(editId);
  if (!n) return 8;
  return std::max(8.f, n->w * scale - 2 * cfg.node_pad * scale);
}

std::vector<std::string> App::editLines() {
  std::vector<std::string> lines = wrapText(editSlot(), editBuf, editWrapWidth());
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// The caret stop of text[from, from + line's length] whose x (the width of
// the line up to it) lies nearest x.
size_t nearestStop(App& app, std::string_view line, size_t from, float x) {
  size_t best = 0;
  float bestD = x < 0 ? -x : x;
  for (size_t stop : caretStops(line)) {
    const float d = std::fabs(app.textWidth(app.editSlot(), line.substr(0, stop)) - x);
    if (d < bestD) {
      best = stop;
      bestD = d;
    }
  }
  return from + best;
}

}  // namespace

// Past the first or last line the caret goes to the start or end of the
// text, as in most text fields.
void App::editVertical(int rows, bool extend) {
  const std::vector<std::string> lines = editLines();
  const std::vector<size_t> starts = lineStarts(editBuf, lines);
  const size_t row = lineOf(starts, editCursor);
  const size_t col = std::min(editCursor - starts[row], lines[row].size());
  if (editGoalX < 0) editGoalX = textWidth(editSlot(), std::string_view(lines[row]).substr(0, col));
  const long target = static_cast<long>(row) + rows;
  const float goal = editGoalX;
  if (target < 0) edit.moveTo(0, extend);
  else if (target >= static_cast<long>(lines.size())) edit.moveTo(editBuf.size(), extend);
  else edit.moveTo(nearestStop(*this, lines[target], starts[target], goal), extend);
  editGoalX = goal;
}

size_t App::editHit(float px, float py) {
  const FaceMetrics& m = text.metrics[static_cast<int>(editSlot())];
  const std::vector<std::string> lines = editLines();
  const float top = editY - m.ascent;
  if (editW <= 0 || px < editX - 4 || px > editX + editW + 4 || py < top ||
      py >= top + lines.size() * m.lineHeight)
    return std::string::npos;
  const size_t row = std::min(lines.size() - 1, static_cast<size_t>((py - top) / m.lineHeight));
  return nearestStop(*this, lines[row], lineStarts(editBuf, lines)[row], px - editX);
}

bool App::editPress(float px, float py, int clicks, bool extend) {
  if (!editing) return false;
  const size_t at = editHit(px, py);
  if (at == std::string::npos) return false;
  editGoalX = -1;
  if (clicks >= 2) {
    edit.selectWordAt(at);
    return true;
  }
  edit.moveTo(at, extend);
  editDragging = true;
  return true;
}

// The drag goes on outside the box: the nearest line and stop are taken.
void App::editDrag(float px, float py) {
  const FaceMetrics& m = text.metrics[static_cast<int>(editSlot())];
  const std::vector<std::string> lines = editLines();
  const float top = editY - m.ascent;
  const float y = std::clamp(py, top, top + lines.size() * m.lineHeight - 1);
  const float x = std::clamp(px, editX, editX + editW);
  const size_t at = editHit(x, y);
  if (at != std::string::npos) edit.moveTo(at, true);
}

// An editor already open is committed first, so its text is never thrown
// away by opening another.
void App::beginEdit(NodeId id, bool body) {
  if (!map.find(id)) return;
  commitEdit();
  const Node& n = *map.find(id);
  editId = id;
  editing = true;
  editBody = body;
  editFresh = false;
  edit.reset(body ? n.body : n.title);
  editGoalX = -1;
  editDragging = false;
  select(id);
  scrollIntoView(n);
  editOwnsStep = !stepOpen;
  beginStep(false);
}

// The step is opened here when none is: another action may have closed the
// editor's step while the editor stayed open, and the text must still be
// recorded.
void App::commitEdit() {
  if (!editing) return;
  editing = false;
  editFresh = false;
  if (Node* n = map.find(editId)) {
    std::string& field = editBody ? n->body : n->title;
    if (field != editBuf) beginStep(false);
    field = editBuf;
    measure(*n);
  }
  endStep(editBody ? "body" : "title", false);
}

// Only a node made for this edit is taken away again when left empty: an
// empty node that stood before the edit stays where the user put it. A step
// the editor joined (a move's) stays open for its owner to record.
void App::cancelEdit() {
  if (!editing) return;
  editing = false;
  if (editOwnsStep) dropStep();
  editOwnsStep = false;
  bool fresh = editFresh;
  editFresh = false;
  const Node* n = map.find(editId);
  if (!fresh || !n || !n->title.empty() || !n->body.empty() || !n->docs.empty()) return;
  bool linked = std::any_of(map.edges.begin(), map.edges.end(),
                            [&](const Edge& e) { return e.from == editId || e.to == editId; });
  if (linked) return;
  map.erase(editId);
  selection.clear();
  focus = 0;
}

}  // namespace velku
