// The file dialogs and what their answers do, and opening documents and
// links with the desktop's handler.
//   [dialogs]    the actions' dialogs, the callback, the answer event
//   [actions]    what each chosen file is used for
//   [documents]  embedding a file, the cache copy, links, the question before running
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "app/app.h"
#include "app/files.h"
#include "files/file.h"
#include "map/layout.h"
#include "papers/bib.h"

namespace velku {

namespace {

constexpr std::uint64_t kMaxDocument = std::uint64_t(64) << 20;  // larger files are better linked

const SDL_DialogFileFilter kMapFilters[] = {{"velku map", "vkmap"}, {"all files", "*"}};
const SDL_DialogFileFilter kOutlineFilters[] = {{"markdown or text", "md;markdown;txt"}, {"all files", "*"}};
const SDL_DialogFileFilter kImportFilters[] = {
    {"markdown or text", "md;markdown;txt"}, {"BibTeX", "bib"}, {"all files", "*"}};
const SDL_DialogFileFilter kPdfFilters[] = {{"pdf", "pdf"}, {"all files", "*"}};
const SDL_DialogFileFilter kAnyFilters[] = {{"all files", "*"}};

struct DialogKind {
  std::string_view action;
  bool save;  // a save dialog; else an open dialog for one file
  const SDL_DialogFileFilter* filters;
  int count;
  const char* extension;  // a save dialog's type, given to a name typed without one
};

template <std::size_t N>
constexpr DialogKind kind(std::string_view action, bool save, const SDL_DialogFileFilter (&filters)[N],
                          const char* extension = "") {
  return {action, save, filters, int(N), extension};
}

const DialogKind kDialogs[] = {
    kind("open", false, kMapFilters),        kind("save", true, kMapFilters, ".vkmap"),
    kind("pdf", true, kPdfFilters, ".pdf"),  kind("attach", false, kAnyFilters),
    kind("import", false, kImportFilters),  kind("outline", true, kOutlineFilters, ".md"),
    kind("extract", true, kAnyFilters),      kind("savewithout", true, kMapFilters, ".vkmap"),
};

const DialogKind* dialogKind(std::string_view action) {
  const auto* k = std::find_if(std::begin(kDialogs), std::end(kDialogs),
                               [&](const DialogKind& d) { return d.action == action; });
  return k == std::end(kDialogs) ? nullptr : k;
}

// A name typed without an extension in a save dialog showing its own type
// (the first filter, or one the desktop does not tell) gets that type's.
std::string withExtension(const std::string& action, const std::string& file, int filter) {
  const DialogKind* k = dialogKind(action);
  if (!k || !*k->extension || filter > 0) return file;
  if (baseName(file).find('.') != std::string::npos) return file;
  return file + k->extension;
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool writeCacheCopy(const std::string& file, const SharedBytes& bytes) {
  std::error_code ec;
  // A fresh file every time: never an older copy, nor a link or a shared
  // hard link that would carry the bytes out of the folder.
  std::filesystem::remove(file, ec);
  std::string err;
  return writeFileSafely(file, bytes, err) && ::chmod(file.c_str(), 0600) == 0;
}

// The standard form, "file://" and the absolute path, with every byte
// outside the unreserved set and "/" escaped.
std::string fileUrl(const std::string& file) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(file, ec).string();
  if (ec) absolute = file;
  std::string url = "file://";
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : absolute) {
    if (unreserved(c) || c == '/') {
      url.push_back(char(c));
    } else {
      url.push_back('%');
      url.push_back(hex[c >> 4]);
      url.push_back(hex[c & 15]);
    }
  }
  return url;
}

// Every dialog request from its asking until its answer is handled. SDL and
// the event queue hold only pointers to them, so a dialog still open, or an
// answer still queued, when the program ends leaves its request here
// instead of losing it.
std::mutex& requestsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::set<DialogRequest*>& openRequests() {
  static auto* open = new std::set<DialogRequest*>;
  return *open;
}

void hold(DialogRequest* request) {
  std::lock_guard<std::mutex> guard(requestsLock());
  openRequests().insert(request);
}

void letGo(DialogRequest* request) {
  std::lock_guard<std::mutex> guard(requestsLock());
  openRequests().erase(request);
}

}  // namespace

// [dialogs] ------------------------------------------------------------------

void App::askForFile(const std::string& action, const std::string& then) {
  const DialogKind* k = dialogKind(action);
  if (!k) return setFlash(action + ": no such dialog");
  (void)dialogEvent();  // registered here on the main thread, before any callback can ask
  auto* request = new DialogRequest{action, action == "attach" ? focus : 0, {}, then, -1};
  hold(request);
  const std::string proposed = proposedFile(action);
  if (k->save)
    SDL_ShowSaveFileDialog(dialogDone, request, window, k->filters, k->count,
                           proposed.empty() ? nullptr : proposed.c_str());
  else
    SDL_ShowOpenFileDialog(dialogDone, request, window, k->filters, k->count, nullptr, false);
}

// The map's own file for "save"; else the map's name (its file's stem, or
// its title) with the dialog's type, beside the map or in the working
// folder. A title's folder separators do not make it a path.
std::string App::proposedFile(const std::string& action) const {
  const DialogKind* k = dialogKind(action);
  if (!k || !*k->extension) return {};
  if (action == "save" && !path.empty()) return path;
  std::string name = path.empty() ? map.title : stem(path);
  std::replace(name.begin(), name.end(), '/', '-');
  std::replace(name.begin(), name.end(), '\\', '-');
  if (name.empty() || name == "." || name == "..") name = "untitled";
  std::error_code ec;
  std::filesystem::path folder = path.empty() ? std::filesystem::current_path(ec)
                                              : std::filesystem::absolute(path, ec).parent_path();
  return (folder / (name + k->extension)).string();
}

Uint32 App::dialogEvent() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// SDL may call this on a thread of its own: the answer goes to the main
// thread through the event queue, which keeps the order of the answers. A
// cancelled dialog answers too (with no file): the window takes the
// keyboard back either way.
void SDLCALL App::dialogDone(void* request, const char* const* files, int filter) {
  auto* owned = static_cast<DialogRequest*>(request);
  hold(owned);
  if (files && files[0]) owned->file = files[0];
  owned->filter = filter;
  SDL_Event e{};
  e.type = dialogEvent();
  e.user.data1 = owned;
  if (SDL_PushEvent(&e)) return;
  letGo(owned);
  delete owned;
}

// The dialog had the keyboard; without a window manager to hand it back,
// typing would go nowhere until the window is clicked.
void App::onDialogAnswer(const SDL_UserEvent& e) {
  const std::unique_ptr<DialogRequest> answer(static_cast<DialogRequest*>(e.data1));
  letGo(answer.get());
  if (window) SDL_RaiseWindow(window);
  keepTextInput();
  if (!answer || answer->file.empty()) return;
  const std::string file = withExtension(answer->action, answer->file, answer->filter);
  // A save asked for by the unsaved-changes question goes on with what was
  // asked for only once the map is safe.
  if (answer->action == "save" && !answer->then.empty()) {
    if (doSave(file)) exCommand(answer->then);
    return;
  }
  onFileChosen(answer->action, file, answer->node);
}

// [actions] ------------------------------------------------------------------

void App::onFileChosen(const std::string& action, const std::string& file, NodeId node) {
  if (action == "open") {
    if (confirmDiscard("e " + file)) doOpen(file);
  } else if (action == "save") {
    (void)doSave(file);
  } else if (action == "savewithout") {
    saveWithout(file);
  } else if (action == "pdf") {
    exportPdf(file);
  } else if (action == "attach") {
    if (node) attachFile(node, file);
  } else if (action == "import") {
    importFrom(file);
  } else if (action == "outline") {
    std::string err;
    if (!writeFileSafely(file, map.exportOutline(), err)) return setFlash("cannot write " + file);
    setFlash("wrote " + baseName(file));
  } else if (action == "extract") {
    extractTo(file);
  }
}

namespace {

// What a reference list's import attached and skipped, for the flash.
std::string bibSummary(const BibImport& bib) {
  std::string s = ", " + std::to_string(bib.attached) + " files attached, " + std::to_string(bib.notAttached) + " not";
  if (!bib.warnings.empty())
    s += ", " + std::to_string(bib.warnings.size()) + " entries skipped (" + bib.warnings[0] + ")";
  return s;
}

}  // namespace

// The import is one step of its own: an editor or move still open is
// finished first, so a failed import abandons nothing but itself.
void App::importFrom(const std::string& file) {
  std::string content, err;
  if (!readWholeFile(file, content, err)) return setFlash("cannot read " + file);
  const bool bibtex = looksLikeBibtex(file, content);
  settleStep();
  beginStep(bibtex);
  BibImport bib;
  if (bibtex ? !importBibtex(map, file, stem(file), content, bib, err) : !map.importOutline(content, err)) {
    dropStep();
    return setFlash(err);
  }
  refreshHeights();
  tidy(map, map.roots(), cfg.tidy_gap_x, cfg.tidy_gap_y);
  map.spreadRoots(kRootGap);
  endStep(bibtex ? "import references" : "import outline", bibtex);
  fitAll();
  std::string message = "imported " + std::to_string(map.nodes.size()) + " nodes";
  if (bibtex) message += bibSummary(bib);
  setFlash(message);
}

void App::extractTo(const std::string& folder) {
  if (map.docs.empty()) return setFlash("no documents in this map");
  SDL_CreateDirectory(folder.c_str());
  int failed = 0;
  const int written = extractDocuments(map, folder, path, [&](const std::string&) { ++failed; });
  std::string message = std::to_string(written) + " documents written to " + folder;
  if (failed) message += ", " + std::to_string(failed) + " failed";
  setFlash(message);
}

// [documents] ----------------------------------------------------------------

// The size is looked at before anything is read, and again after, for a
// pipe or a file that grew meanwhile.
bool App::readDocument(const std::string& file, std::string& bytes) {
  const std::string over = baseName(file) + " is over 64 MB -- use ctrl U to link it";
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > kMaxDocument)
    return setFlash(over), false;
  if (!slurpFile(file, bytes)) return setFlash("cannot read " + baseName(file)), false;
  if (bytes.size() > kMaxDocument) return bytes.clear(), setFlash(over), false;
  return true;
}

// Documents over 64 MB are better linked than carried: every save and every
// undo step with documents would move them.
void App::attachFile(NodeId id, const std::string& file) {
  if (!map.find(id)) return setFlash("drop it on a node");
  std::string bytes;
  if (!readDocument(file, bytes)) return;
  beginStep(true);
  const std::string name = map.attach(id, baseName(file), std::move(bytes));
  Node& n = *map.find(id);
  measure(n);
  endStep("attach " + name, true);
  setFlash("embedded " + name);
}

// Both Return and Escape choose to stay: going on must be a choice. A box
// that cannot be shown stays too.
bool App::askToGoOn(const std::string& message, const char* stay, const char* go) {
  if (!boxAnswers.empty()) {
    const int answer = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return answer == 0;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, stay},
      {0, 0, go},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = window;
  box.title = "velku mapper";
  box.message = message.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int chosen = -1;
  return SDL_ShowMessageBox(&box, &chosen) && chosen == 0;
}

bool App::confirmRun(const std::string& name) {
  return askToGoOn(name + " may run a program when it is opened.\nOpen it anyway?", "cancel", "open");
}

// Without a preferences folder, documents are opened from a private
// temporary folder, never from the working folder.
std::string App::cacheFolder() const { return prefPath.empty() ? privateTempFolder() : prefFile(prefPath, "open"); }

void App::openDocument() {
  const Node* n = map.find(focus);
  if (!n || n->docs.empty()) return setFlash("no document on this node");
  const Doc* d = map.doc(n->docs.front());
  if (!d) return setFlash("that document is missing from the file");
  std::string err;
  if (!d->bytes.fetch(err)) return setFlash(err);
  const std::string name = fileNameOf(d->name);
  // Decided by what the bytes are, not by the name alone.
  if (!knownDocument(name, d->bytes.view()) && !confirmRun(name)) return;
  const std::string folder = cacheFolder();
  SDL_CreateDirectory(folder.c_str());
  const std::string copy = folder + "/" + name;
  if (!writeCacheCopy(copy, d->bytes)) return setFlash("cannot write to the cache");
  if (!SDL_OpenURL(fileUrl(copy).c_str())) return setFlash(SDL_GetError());
  setFlash("opened " + d->name);
}

void App::openLink(NodeId id) {
  const Node* n = map.find(id);
  if (!n || n->link.empty()) return setFlash("no link on this node");
  const std::string& link = n->link;
  constexpr std::string_view kAllowed[] = {"http://", "https://", "mailto:", "file:///"};
  if (std::none_of(std::begin(kAllowed), std::end(kAllowed), [&](std::string_view p) { return link.starts_with(p); }))
    return setFlash("refusing to open " + link.substr(0, 40) + " -- only http, https, mailto and file links");
  if (hasControlCharacter(link)) return setFlash("refusing to open a link with a control character");
  if (link.starts_with("file:///")) {
    // Decided on what the opener will open, not on the link's text.
    std::string file;
    if (!openerPath(link, file)) return setFlash("refusing to open a link with a control character");
    if (!opensWithoutAsking(file) && !confirmRun(baseName(file))) return;
  }
  if (!SDL_OpenURL(link.c_str())) return setFlash(SDL_GetError());
  setFlash("opened " + link);
}

}  // namespace velku
