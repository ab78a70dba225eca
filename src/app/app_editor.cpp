// The in-place editor: opening it on a node's title or body, writing its
// text back, and dropping it (with the empty node it was opened for).
#include <algorithm>

#include "app/app.h"

namespace velku {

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
  editBuf = body ? n.body : n.title;
  editCursor = editBuf.size();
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
