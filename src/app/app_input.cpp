// Event dispatch and the pointer: presses, gestures (move, band, link,
// pan), releases, the wheel, dropped files, and the display check.
//
//   [dispatch] handle, displayCheck, keepTextInput
//   [press]    handles, double clicks, selection, the start of a gesture
//   [motion]   pan, move (with its undo step), band
//   [release]  the end of a move, a band or a link
//   [wheel]    scrolling and zooming
//   [drop]     a map opens, any other file is embedded
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/files.h"

namespace velku {

void App::displayCheck() {
  float s = SDL_GetWindowDisplayScale(window);
  if (!(s > 0) || std::fabs(s - displayScale) <= 0.01f) return;
  displayScale = s;
  scale = s * zoom;
  std::string err;
  if (!initFonts(err)) setFlash(err);
  refreshHeights();
}

// Text input stays on while the window has the keyboard: a plain letter on
// a focused node starts an edit, and the fields take what is typed without
// each having to switch it on and off.
void App::keepTextInput() {
  if (window && !SDL_TextInputActive(window)) SDL_StartTextInput(window);
}

namespace {

bool held(SDL_Keymod mods) { return SDL_GetModState() & mods; }

// [press] --------------------------------------------------------------------

// The selected node whose link handle (the middle of its right edge) lies
// within 7 pixels of the press, or 0.
NodeId handleAt(App& app, float px, float py) {
  const float reach = 7 * app.displayScale;
  for (NodeId id : app.selection) {
    const Node* n = app.map.find(id);
    if (!n) continue;
    const SDL_FPoint s = app.toScreen(n->x + n->w, n->y + n->h / 2);
    if (std::fabs(px - s.x) <= reach && std::fabs(py - s.y) <= reach) return id;
  }
  return 0;
}

void toggleMembership(App& app, NodeId id) {
  auto at = std::find(app.selection.begin(), app.selection.end(), id);
  if (at == app.selection.end()) {
    app.selection.push_back(id);
    app.focus = id;
    return;
  }
  app.selection.erase(at);
  if (app.focus == id) app.focus = app.selection.empty() ? 0 : app.selection.back();
}

void beginMove(App& app, SDL_FPoint w) {
  app.drag = DragMode::Move;
  app.dragMoved = false;
  app.dragX0 = w.x;
  app.dragY0 = w.y;
  app.dragList.clear();
  for (NodeId id : app.selection)
    if (const Node* n = app.map.find(id)) app.dragList.push_back({id, n->x, n->y});
}

void pressCanvas(App& app, float px, float py, int clicks) {
  const SDL_FPoint w = app.toWorld(px, py);
  const NodeId hit = app.map.hitVisible(w.x, w.y);
  const bool onSelection =
      !hit || hit == app.focus || std::find(app.selection.begin(), app.selection.end(), hit) != app.selection.end();
  if (!app.selection.empty() && onSelection) {
    if (const NodeId from = handleAt(app, px, py)) {
      app.commitEdit();
      app.drag = DragMode::Link;
      app.linkFrom = from;
      return;
    }
  }
  if (clicks >= 2) {
    if (hit) app.beginEdit(hit, held(SDL_KMOD_SHIFT));
    else app.createNode(w.x - app.cfg.node_width / 2, w.y - 22, 0, "new node");
    return;
  }
  // A gesture starts from what the editor holds, so the step it opens
  // never swallows the text being typed.
  app.commitEdit();
  if (!hit) {
    if (!held(SDL_KMOD_CTRL | SDL_KMOD_SHIFT)) {
      app.selection.clear();
      app.focus = 0;
    }
    app.drag = DragMode::Band;
    app.dragX0 = app.dragX1 = w.x;
    app.dragY0 = app.dragY1 = w.y;
    return;
  }
  if (held(SDL_KMOD_CTRL | SDL_KMOD_SHIFT)) toggleMembership(app, hit);
  else if (std::find(app.selection.begin(), app.selection.end(), hit) == app.selection.end()) app.select(hit);
  else app.focus = hit;
  beginMove(app, w);
}

void endBand(App& app);

// A second button (or Alt with one) pressed during a gesture starts another:
// the one in progress ends first as if released, so a move is recorded and
// its step closed before anything else can take it over.
void endGesture(App& app) {
  if (app.drag == DragMode::Move && app.dragMoved) app.endStep("move", false);
  if (app.drag == DragMode::Band) endBand(app);
  app.drag = DragMode::None;
  app.dragMoved = false;
  app.linkFrom = 0;
}

void press(App& app, const SDL_MouseButtonEvent& b) {
  const float px = b.x * app.pixelRatio, py = b.y * app.pixelRatio;
  endGesture(app);
  if (app.menuPress(px, py)) return;
  if (py > app.viewH - app.statusBarH) return;
  if (app.showHelp) {
    app.showHelp = false;
    return;
  }
  if (b.button == SDL_BUTTON_LEFT && app.editPress(px, py, b.clicks, held(SDL_KMOD_SHIFT))) return;
  if (b.button == SDL_BUTTON_MIDDLE || held(SDL_KMOD_ALT)) {
    app.drag = DragMode::Pan;
    app.dragX0 = px;
    app.dragY0 = py;
    return;
  }
  pressCanvas(app, px, py, b.clicks);
}

// [motion] -------------------------------------------------------------------

void placeDragged(App& app, float dx, float dy) {
  for (const DragItem& item : app.dragList) {
    if (Node* n = app.map.find(item.id)) {
      n->x = item.x + dx;
      n->y = item.y + dy;
    }
  }
}

// The step of a move opens once the pointer has gone more than 2 pixels,
// with the nodes back where they started, so that its "before" is the map
// before the move; until then the nodes follow without a step.
void moveTo(App& app, SDL_FPoint w) {
  const float dx = w.x - app.dragX0, dy = w.y - app.dragY0;
  if (!app.dragMoved && (std::fabs(dx) * app.scale > 2 || std::fabs(dy) * app.scale > 2)) {
    placeDragged(app, 0, 0);
    app.beginStep(false);
    app.editOwnsStep = false;  // an edit's step the move joins is the move's to record
    app.dragMoved = true;
  }
  placeDragged(app, dx, dy);
}

void motion(App& app, const SDL_MouseMotionEvent& m) {
  const float px = m.x * app.pixelRatio, py = m.y * app.pixelRatio;
  if (app.menuOpen != -1) return app.menuMotion(px, py);
  if (app.editDragging) return app.editDrag(px, py);
  const SDL_FPoint w = app.toWorld(px, py);
  switch (app.drag) {
    case DragMode::Pan:
      app.panX -= (px - app.dragX0) / app.scale;
      app.panY -= (py - app.dragY0) / app.scale;
      app.dragX0 = px;
      app.dragY0 = py;
      break;
    case DragMode::Move: moveTo(app, w); break;
    case DragMode::Band:
      app.dragX1 = w.x;
      app.dragY1 = w.y;
      break;
    default: break;
  }
}

// [release] ------------------------------------------------------------------

void endBand(App& app) {
  const std::vector<NodeId> inside = app.map.within(app.dragX0, app.dragY0, app.dragX1, app.dragY1);
  if (inside.empty()) {
    if (!app.selection.empty() && !app.focus) app.focus = app.selection.back();
    return;
  }
  for (NodeId id : inside)
    if (std::find(app.selection.begin(), app.selection.end(), id) == app.selection.end()) app.selection.push_back(id);
  if (!app.focus) app.focus = app.selection.back();
  app.setFlash(std::to_string(app.selection.size()) + " selected");
}

void endLink(App& app, const SDL_MouseButtonEvent& b) {
  const SDL_FPoint w = app.toWorld(b.x * app.pixelRatio, b.y * app.pixelRatio);
  const NodeId target = app.map.hitVisible(w.x, w.y);
  // The start node may have gone since the press (a key deleted it).
  if (target && target != app.linkFrom && app.map.find(app.linkFrom)) {
    // A step that was open before (an edit) belongs to its owner: a refused
    // link leaves it open rather than abandoning what it holds.
    const bool ownStep = !app.stepOpen;
    app.beginStep(false);
    if (app.map.connect(app.linkFrom, target, "")) {
      app.endStep("link", false);
      app.setFlash("linked");
    } else {
      if (ownStep) app.dropStep();
      app.setFlash("already linked");
    }
  }
  app.linkFrom = 0;
}

void release(App& app, const SDL_MouseButtonEvent& b) {
  app.editDragging = false;
  if (app.drag == DragMode::Link) endLink(app, b);
  endGesture(app);
}

// [wheel] --------------------------------------------------------------------

void wheel(App& app, const SDL_MouseWheelEvent& w) {
  if (app.preview.open) return app.previewWheel(w.y);
  if (held(SDL_KMOD_CTRL)) {
    app.setZoom(w.y > 0 ? app.zoom * 1.12f : app.zoom * 0.89285713f, w.mouse_x * app.pixelRatio,
                w.mouse_y * app.pixelRatio);
    return;
  }
  float dx = w.x, dy = w.y;
  if (held(SDL_KMOD_SHIFT)) std::swap(dx, dy);
  app.panX -= dx * 60 / app.scale;
  app.panY -= dy * 60 / app.scale;
}

// [drop] ---------------------------------------------------------------------

// A file dropped on empty canvas becomes a new node carrying it.
void dropOnCanvas(App& app, const std::string& path, SDL_FPoint w) {
  std::string bytes;
  if (!app.readDocument(path, bytes)) return;
  app.beginStep(true);
  const NodeId id = app.map.add(w.x - app.cfg.node_width / 2, w.y - 22, stem(path), app.cfg.node_width);
  const std::string name = baseName(path);
  app.map.attach(id, name, std::move(bytes));
  Node& n = *app.map.find(id);
  app.measure(n);
  app.select(id);
  app.endStep("attach " + name, true);
  app.setFlash("embedded " + name + " on a new node");
}

void drop(App& app, const SDL_DropEvent& d) {
  if (!d.data) return;
  const std::string path = d.data;
  if (path.size() >= 7 && path.ends_with(".vkmap")) {
    if (app.confirmDiscard("e " + path)) app.doOpen(path);
    return;
  }
  const SDL_FPoint w = app.toWorld(d.x * app.pixelRatio, d.y * app.pixelRatio);
  if (const NodeId hit = app.map.hitVisible(w.x, w.y)) return app.attachFile(hit, path);
  dropOnCanvas(app, path, w);
}

}  // namespace

// [dispatch] -----------------------------------------------------------------

void App::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_EVENT_QUIT:
      if (confirmDiscard("q!")) running = false;
      break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED: displayCheck(); break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      keepTextInput();
      checkDisk();
      break;
    case SDL_EVENT_KEY_DOWN: onKey(e.key.key, e.key.scancode, e.key.mod, e.key.down); break;
    case SDL_EVENT_TEXT_INPUT: onText(e.text.text); break;
    case SDL_EVENT_MOUSE_MOTION: motion(*this, e.motion); break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: press(*this, e.button); break;
    case SDL_EVENT_MOUSE_BUTTON_UP: release(*this, e.button); break;
    case SDL_EVENT_MOUSE_WHEEL: wheel(*this, e.wheel); break;
    case SDL_EVENT_DROP_FILE: drop(*this, e.drop); break;
    default:
      if (e.type == dialogEvent()) onDialogAnswer(e.user);
      else if (e.type == paperEvent()) onPaperResult(e.user);
      else if (e.type == previewEvent()) onPreviewResult(e.user);
      break;
  }
}

SDL_FPoint App::toWorld(float px, float py) const { return {px / scale + panX, (py - menuBarH) / scale + panY}; }

SDL_FPoint App::toScreen(float x, float y) const { return {(x - panX) * scale, (y - panY) * scale + menuBarH}; }

}  // namespace velku
