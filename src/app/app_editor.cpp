// The in-place editor: opening it on a node's title or body, writing its
// text back, and dropping it (with the empty node it was opened for).
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "text/caret_geometry.h"
#include "text/caret_stops.h"

namespace velku {

// The box's geometry as the frame draws it (drawNode): the node's width
// less its padding, in the face of the field being edited.
float App::editWrapWidth() const {
  const Node* n = map.find(editId);
  if (!n) return 8;
  return std::max(8.f, n->w * scale - 2 * cfg.node_pad * scale);
}

// The box as the last frame drew it; before the first frame, at the width
// the node gives it.
const EditorLayout& App::editLayout() { return editorLines(editSlot(), editW > 0 ? editW : editWrapWidth()); }

// A right-to-left paragraph's lines end at the box's right edge, as on the
// card; every x is taken from the glyphs as drawn.
App::EditRow App::editRow(const EditorLayout& layout, size_t row, bool withStops) {
  const ParagraphLine& line = layout.lines[std::min(row, layout.lines.size() - 1)];
  EditRow r;
  r.shaped = &text.shape(layout.slot, line.text, line.direction, line.levels);
  r.left = lineStart(line, lineWidth(*r.shaped), 0, layout.width);
  if (withStops) {
    r.stops = caretStops(line.text);
    r.xs = caretXs(line, *r.shaped, r.stops);
  }
  return r;
}

namespace {

// The caret stop of line row whose x from the box's left edge lies
// nearest x, as a byte offset into the whole text.
size_t nearestStop(App& app, size_t row, float x) {
  const EditorLayout& layout = app.editLayout();
  const App::EditRow r = app.editRow(layout, row, true);
  size_t best = 0;
  float bestD = -1;
  for (size_t i = 0; i < r.stops.size(); ++i) {
    const float d = std::fabs(r.left + r.xs[i] - x);
    if (bestD < 0 || d < bestD) {
      best = r.stops[i];
      bestD = d;
    }
  }
  return layout.starts[row] + best;
}

}  // namespace

float App::editCaretX() {
  const EditorLayout& layout = editLayout();
  const size_t row = lineOf(layout.starts, editCursor);
  const size_t col = std::min(editCursor - layout.starts[row], layout.lines[row].text.size());
  EditRow r = editRow(layout, row, false);
  return r.left + caretXs(layout.lines[row], *r.shaped, {col})[0];
}

// Past the first or last line the caret goes to the start or end of the
// text, as in most text fields.
void App::editVertical(int rows, bool extend) {
  const EditorLayout& layout = editLayout();
  const size_t count = layout.lines.size();
  const size_t row = lineOf(layout.starts, editCursor);
  if (editGoalX < 0) editGoalX = editCaretX();
  const long target = static_cast<long>(row) + rows;
  const float goal = editGoalX;
  if (target < 0) edit.moveTo(0, extend);
  else if (target >= static_cast<long>(count)) edit.moveTo(editBuf.size(), extend);
  else edit.moveTo(nearestStop(*this, static_cast<size_t>(target), goal), extend);
  editGoalX = goal;
}

size_t App::editHit(float px, float py) {
  const FaceMetrics& m = text.metrics[static_cast<int>(editSlot())];
  const size_t count = editLayout().lines.size();
  const float top = editY - m.ascent;
  if (editW <= 0 || px < editX - 4 || px > editX + editW + 4 || py < top || py >= top + count * m.lineHeight)
    return std::string::npos;
  const size_t row = std::min(count - 1, static_cast<size_t>((py - top) / m.lineHeight));
  return nearestStop(*this, row, px - editX);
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
  const size_t count = editLayout().lines.size();
  const float top = editY - m.ascent;
  const float y = std::clamp(py, top, top + count * m.lineHeight - 1);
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
  editW = 0;  // not drawn yet: the box wraps at the node's width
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
