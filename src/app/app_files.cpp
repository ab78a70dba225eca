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

// What the status line says of documents that did not match their CRC at
// open: they are kept as they are, and a save keeps their CRC.
std::string damageNote(const Map& map) {
  const auto n = std::count_if(map.docs.begin(), map.docs.end(), [](const Doc& d) { return d.damagedCrc.has_value(); });
  if (n == 0) return {};
  return n == 1 ? "1 document does not match its checksum" : std::to_string(n) + " documents do not match their checksum";
}

// The documents whose bytes can no longer be had: still in a map file that
// changed behind the program's back since it was opened.
std::vector<std::string> unreadableDocs(const Map& map) {
  std::vector<std::string> names;
  std::string ignored;
  for (const Doc& d : map.docs)
    if (!d.bytes.fetch(ignored)) names.push_back(d.name);
  return names;
}

std::string listOf(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > 5) out += " and " + std::to_string(names.size() - 5) + " more";
  return out;
}

}  // namespace

bool App::doOpen(const std::string& file) {
  Map loaded;
  std::string err;
  if (!loadWithin(loaded, file, err)) {
    setFlash(err);
    return false;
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
      setFlash("opened " + baseName(file) + " -- 0 nodes");
      return true;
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
  if (const std::string damage = damageNote(map); !damage.empty()) {
    setFlash(damage);
    return true;
  }
  if (growth > 4) {
    setFlash(baseName(file) + " was laid out without fonts -- ctrl T to tidy");
    return true;
  }
  setFlash("opened " + baseName(file) + " -- " + std::to_string(map.nodes.size()) + " nodes");
  return true;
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
    if (const auto lost = unreadableDocs(map); !lost.empty()) offerSaveWithout(lost);
    return false;
  }
  path = file;
  setFlash("saved " + baseName(file));
  return true;
}

// A save that cannot read some documents never leaves the user stuck: it
// names them and offers to save the rest of the map to another file.
void App::offerSaveWithout(const std::vector<std::string>& lost) {
  const std::string names = listOf(lost);
  setFlash("cannot read " + names + " -- the map file changed since it was opened");
  const std::string question = "These documents cannot be read any more: " + names +
                               ". The map file changed since it was opened.\n\nSave the map without them to "
                               "another file?";
  if (askToGoOn(question, "keep editing", "save without them")) askForFile("savewithout");
}

void App::saveWithout(const std::string& file) {
  if (!path.empty() && sameFile(file, path))
    return setFlash("choose another file: " + baseName(path) + " changed since it was opened");
  const auto lost = unreadableDocs(map);
  settleStep();
  beginStep(true);
  for (const std::string& name : lost) {
    std::erase_if(map.docs, [&](const Doc& d) { return d.name == name; });
    for (Node& n : map.nodes) std::erase(n.docs, name);
  }
  endStep("drop unreadable documents", true);
  if (doSave(file) && !lost.empty()) setFlash("saved " + baseName(file) + " without " + listOf(lost));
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
