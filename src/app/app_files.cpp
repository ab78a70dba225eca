// Opening a map into the window, saving the open map, the question asked
// before unsaved changes are thrown away, and printing the map to PDF.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "app/app.h"
#include "app/files.h"
#include "app/report.h"
#include "export/pdf.h"
#include "zip/file.h"
#include "zip/journal.h"

namespace velku {

namespace {

// Every node's h from its layout; gives the largest growth over the stored h.
float takeLayoutHeights(App& app) {
  float growth = 0;
  for (Node& n : app.map.nodes) {
    float h = app.layoutOf(n).height;
    growth = std::max(growth, h - n.h);
    n.h = h;
  }
  return growth;
}

// A map too large for the memory left fails like any other bad file; the
// map that is open stays.
bool loadWithin(Map& map, const std::string& file, std::string& err) {
  try {
    return map.load(file, err);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  map = Map();
  err = "out of memory opening " + file;
  return false;
}

}  // namespace

void App::doOpen(const std::string& file) {
  Map loaded;
  std::string err;
  // A save in place that was cut off is undone before the file is read.
  bool restored = false;
  if (!recoverInterruptedWrite(file, restored, err)) return setFlash(err);
  const std::string before = restored ? "put back as it was before an interrupted save: " : "";
  if (!loadWithin(loaded, file, err)) {
    setFlash(err);
    return;
  }
  resetMapState();
  map = std::move(loaded);
  path = file;
  if (map.title.empty()) map.title = stem(file);
  float growth = map.nodes.empty() ? 0 : takeLayoutHeights(*this);
  if (map.zoom <= 0.05f) {
    fitAll();
    if (map.nodes.empty()) {
      map.dirty = false;
      setFlash(before + "opened " + baseName(file) + " -- 0 nodes");
      return;
    }
  } else {
    zoom = std::clamp(map.zoom, kMinZoom, kMaxZoom);
    scale = displayScale * zoom;
    std::string ignored;
    (void)initFonts(ignored);
    panX = map.viewX;
    panY = map.viewY;
    refreshHeights();
  }
  map.dirty = false;
  if (growth > 4) {
    setFlash(before + baseName(file) + " was laid out without fonts -- ctrl T to tidy");
    return;
  }
  setFlash(before + "opened " + baseName(file) + " -- " + std::to_string(map.nodes.size()) + " nodes");
}

bool App::doSave(const std::string& file) {
  commitEdit();
  map.viewX = panX;
  map.viewY = panY;
  map.zoom = zoom;
  if (map.title.empty()) map.title = stem(file);
  std::string err;
  // The same lock as the batch modes take, so an --attach running meanwhile
  // is not interleaved with this save.
  FileLock lock;
  if (!lock.lock(file, err) || !map.save(file, err)) {
    setFlash(err);
    return false;
  }
  path = file;
  setFlash("saved " + baseName(file));
  return true;
}

bool App::confirmDiscard() {
  commitEdit();
  if (!map.dirty) return true;
  std::string message = (path.empty() ? std::string("This map") : baseName(path)) +
                        " has unsaved changes.";
  // Escape keeps editing like Return: a reflex must not throw work away.
  return askToGoOn(message, "keep editing", "discard changes");
}

// The map as it stands is printed; an open editor's text is not taken in,
// since printing leaves the map and its history as they are.
void App::exportPdf(const std::string& file) {
  std::string title = map.title;
  if (title.empty()) title = stem(path.empty() ? std::string("velku map") : path);
  std::string err;
  if (!path.empty() && sameFile(file, path)) {
    setFlash(mapRefusal(path));
    return;
  }
  if (!exportMapPdf(file, map, pdfOptionsFrom(cfg, title), err)) {
    setFlash(err);
    return;
  }
  setFlash("printed " + baseName(file));
}

}  // namespace velku
