// Opening a map into the window, saving the open map, the question asked
// before unsaved changes are thrown away, and printing the map to PDF.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "app/app.h"
#include "app/files.h"
#include "app/report.h"
#include "export/pdf.h"
#include "files/file.h"
#include "files/journal.h"

namespace velku {

namespace {

// Every node's h from its layout; gives the largest growth over the stored h.
float takeLayoutHeights(App& app, Map& map) {
  float growth = 0;
  for (Node& n : map.nodes) {
    float h = app.layoutOf(n).height;
    growth = std::max(growth, h - n.h);
    n.h = h;
  }
  return growth;
}

// A text too long for the memory left (a title of many megabytes) fails
// like a map too large to load, before the open map is given up. The
// layouts are made in a table of their own, laidOut: the open map's stay
// as they are, and the new map's first frame uses these instead of
// wrapping every text again.
bool layOutWithin(App& app, Map& map, float& growth, std::unordered_map<NodeId, Layout>& laidOut) {
  std::unordered_map<NodeId, Layout> open;
  open.swap(app.layouts);
  bool ok = false;
  try {
    growth = map.nodes.empty() ? 0 : takeLayoutHeights(app, map);
    ok = true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  laidOut.swap(app.layouts);
  app.layouts.swap(open);
  if (!ok) laidOut.clear();
  return ok;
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

// Whether the view shows the map: some visible node in it, and of the map's
// box either a quarter of the window or a quarter of the box. A view saved
// on another screen, or one left far off, shows nothing or a sliver.
bool viewShowsTheMap(App& app, const Map& map, float scale, double vl, double vt) {
  app.measureView();
  const double vr = vl + app.viewW / scale, vb = vt + app.canvasHeight() / scale;
  const std::vector<bool> hidden = map.hiddenMask();
  bool any = false;
  for (std::size_t i = 0; i < map.nodes.size() && !any; ++i) {
    const Node& n = map.nodes[i];
    any = !hidden[i] && n.x < vr && n.x + n.w > vl && n.y < vb && n.y + n.h > vt;
  }
  if (!any) return false;
  double l = 0, t = 0, r = 0, b = 0;
  map.bounds(l, t, r, b);
  const double shown = std::max(0.0, std::min(r, vr) - std::max(l, vl)) * std::max(0.0, std::min(b, vb) - std::max(t, vt));
  return shown * 4 >= (vr - vl) * (vb - vt) || shown * 4 >= (r - l) * (b - t);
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

// What the status line says of documents that did not match their CRC at
// open: they are kept as they are, and a save keeps their CRC.
std::string damageNote(const Map& map) {
  const auto n = std::count_if(map.docs.begin(), map.docs.end(), [](const Doc& d) { return d.damagedCrc.has_value(); });
  if (n == 0) return {};
  return n == 1 ? "1 document does not match its checksum" : std::to_string(n) + " documents do not match their checksum";
}

bool App::readMap(const std::string& file, Map& loaded) {
  std::string err;
  if (loadWithin(loaded, file, err)) return true;
  setFlash(err);
  return false;
}

bool App::adoptMap(Map&& loaded, const std::string& file, const std::string& before) {
  // Where the map opens: the view it was saved with when that shows it,
  // judged by the heights it was saved with, else the whole map fitted. Its
  // texts are then wrapped once, at that view's scale: a title of megabytes
  // takes seconds to wrap.
  float z = std::clamp(loaded.zoom, kMinZoom, kMaxZoom), px = loaded.viewX, py = loaded.viewY;
  const bool fitted = loaded.zoom <= 0.05f || !viewShowsTheMap(*this, loaded, displayScale * z, px, py);
  if (fitted) fittedView(loaded, z, px, py);
  const float zoomBefore = zoom;
  std::string ignored;
  const auto useZoom = [&](float to) {
    zoom = to;
    scale = displayScale * zoom;
    (void)initFonts(ignored);
  };
  useZoom(z);
  float growth = 0;
  std::unordered_map<NodeId, Layout> laidOut;
  if (!layOutWithin(*this, loaded, growth, laidOut)) {
    useZoom(zoomBefore);
    setFlash("out of memory opening " + file);
    return false;
  }
  resetMapState();
  layouts = std::move(laidOut);
  map = std::move(loaded);
  path = file;
  if (map.title.empty()) map.title = stem(file);
  panX = px;
  panY = py;
  if (fitted) {
    // Heights other than the saved ones move the box the view fits.
    fittedView(map, z, px, py);
    if (z != zoom) {
      fitAll();
    } else {
      panX = px;
      panY = py;
    }
  }
  if (map.nodes.empty() && map.zoom <= 0.05f) {
    map.dirty = false;
    setFlash(before + "opened " + baseName(file) + " -- 0 nodes");
    return true;
  }
  map.dirty = false;
  if (const std::string damage = damageNote(map); !damage.empty()) {
    setFlash(before + damage);
    return true;
  }
  if (growth > 4) {
    setFlash(before + baseName(file) + " was laid out without fonts -- ctrl T to tidy");
    return true;
  }
  setFlash(before + "opened " + baseName(file) + " -- " + std::to_string(map.nodes.size()) + " nodes");
  return true;
}

bool App::doOpen(const std::string& file) {
  // A save in place that was cut off is undone before the file is read.
  bool restored = false;
  std::string err;
  if (!recoverInterruptedWrite(file, restored, err)) {
    setFlash(err);
    return false;
  }
  Map loaded;
  if (!readMap(file, loaded) ||
      !adoptMap(std::move(loaded), file, restored ? "put back as it was before an interrupted save: " : ""))
    return false;
  diskStamp = stampOf(file);
  diskToldOf = diskStamp;
  if (recoveryOn) offerRecovery();
  return true;
}

bool App::doSave(const std::string& file) {
  commitEdit();
  if (!mayOverwrite(file)) return false;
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
  removeRecovery();
  path = file;
  diskStamp = stampOf(file);
  diskToldOf = diskStamp;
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

// Three answers where the question used to have two: "save" keeps the work
// and goes on, so nobody has to cancel, save and start over. Return and
// Escape keep editing: a reflex must not throw work away.
bool App::confirmDiscard(const std::string& then) {
  settleStep();  // an edit or a move still open counts as a change
  if (!map.dirty) return true;
  std::string message = (path.empty() ? std::string("This map") : baseName(path)) +
                        " has unsaved changes.";
  const int answer = askBox(message, {{1, "keep editing", true, true}, {2, "save"}, {0, "discard changes"}}, 1);
  if (answer == 0) {
    removeRecovery();
    return true;
  }
  if (answer != 2) return false;
  if (path.empty()) {
    askForFile("save", then);
    return false;
  }
  return doSave(path);
}

int App::askBox(const std::string& message, const std::vector<BoxButton>& buttons, int fallback) {
  if (!boxAnswers.empty()) {
    const int answer = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return answer;
  }
  std::vector<SDL_MessageBoxButtonData> data;
  for (const BoxButton& b : buttons) {
    SDL_MessageBoxButtonFlags flags = 0;
    if (b.returnKey) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.escapeKey) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, b.id, b.label});
  }
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = window;
  box.title = "velku mapper";
  box.message = message.c_str();
  box.numbuttons = int(data.size());
  box.buttons = data.data();
  int chosen = -1;
  if (!SDL_ShowMessageBox(&box, &chosen) || chosen < 0) return fallback;
  return chosen;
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
