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
#include <string_view>

#include "app/app.h"
#include "app/files.h"
#include "map/layout.h"
#include "zip/file.h"

namespace velku {

namespace {

constexpr std::uint64_t kMaxDocument = std::uint64_t(64) << 20;  // larger files are better linked

const SDL_DialogFileFilter kMapFilters[] = {{"velku map", "vkmap"}, {"all files", "*"}};
const SDL_DialogFileFilter kOutlineFilters[] = {{"markdown or text", "md;markdown;txt"}, {"all files", "*"}};
const SDL_DialogFileFilter kPdfFilters[] = {{"pdf", "pdf"}, {"all files", "*"}};
const SDL_DialogFileFilter kAnyFilters[] = {{"all files", "*"}};

struct DialogKind {
  std::string_view action;
  bool save;  // a save dialog; else an open dialog for one file
  const SDL_DialogFileFilter* filters;
  int count;
};

template <std::size_t N>
constexpr DialogKind kind(std::string_view action, bool save, const SDL_DialogFileFilter (&filters)[N]) {
  return {action, save, filters, int(N)};
}

const DialogKind kDialogs[] = {
    kind("open", false, kMapFilters),        kind("save", true, kMapFilters),
    kind("pdf", true, kPdfFilters),          kind("attach", false, kAnyFilters),
    kind("import", false, kOutlineFilters),  kind("outline", true, kOutlineFilters),
    kind("extract", true, kAnyFilters),      kind("savewithout", true, kMapFilters),
};

// Types the desktop runs rather than shows; compared without case.
constexpr std::array<std::string_view, 33> kRunnable = {
    "desktop", "sh",  "bash", "zsh", "csh",  "ksh", "fish",    "run",     "bin",   "appimage", "jar",
    "exe",     "msi", "com",  "scr", "bat",  "cmd", "ps1",     "vbs",     "vbe",   "wsf",      "wsh",
    "py",      "pyw", "pl",   "rb",  "php",  "lua", "command", "tool",    "appref-ms", "cpl", "msc"};

bool hasRunnableType(const std::string& name) {
  const std::string base = baseName(name);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = base.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(kRunnable.begin(), kRunnable.end(), ext) != kRunnable.end();
}

// A regular file anyone may execute.
bool isExecutable(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file:///" link, its escapes decoded.
std::string linkPath(const std::string& link) {
  std::string out;
  for (std::size_t i = 7; i < link.size(); ++i) {
    const int hi = i + 2 < link.size() ? hexValue(link[i + 1]) : -1;
    const int lo = hi >= 0 ? hexValue(link[i + 2]) : -1;
    if (link[i] == '%' && lo >= 0) {
      out.push_back(char(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(link[i]);
    }
  }
  return out;
}

bool writeCacheCopy(const std::string& file, const SharedBytes& bytes) {
  std::error_code ec;
  // A fresh file every time: never an older copy, nor a link or a shared
  // hard link that would carry the bytes out of the folder.
  std::filesystem::remove(file, ec);
  std::string err;
  return writeFileAtomic(file, bytes, err) && ::chmod(file.c_str(), 0600) == 0;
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

}  // namespace

// [dialogs] ------------------------------------------------------------------

void App::askForFile(const std::string& action) {
  const auto* k = std::find_if(std::begin(kDialogs), std::end(kDialogs),
                               [&](const DialogKind& d) { return d.action == action; });
  if (k == std::end(kDialogs)) return setFlash(action + ": no such dialog");
  (void)dialogEvent();  // registered here on the main thread, before any callback can ask
  auto* request = new DialogRequest{action, action == "attach" ? focus : 0, {}};
  if (k->save)
    SDL_ShowSaveFileDialog(dialogDone, request, window, k->filters, k->count, nullptr);
  else
    SDL_ShowOpenFileDialog(dialogDone, request, window, k->filters, k->count, nullptr, false);
}

Uint32 App::dialogEvent() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// SDL may call this on a thread of its own: the answer goes to the main
// thread through the event queue, which keeps the order of the answers.
void SDLCALL App::dialogDone(void* request, const char* const* files, int) {
  std::unique_ptr<DialogRequest> owned(static_cast<DialogRequest*>(request));
  if (!files || !files[0]) return;  // cancelled, or the dialog failed
  owned->file = files[0];
  SDL_Event e{};
  e.type = dialogEvent();
  e.user.data1 = owned.get();
  if (SDL_PushEvent(&e)) owned.release();
}

void App::onDialogAnswer(const SDL_UserEvent& e) {
  const std::unique_ptr<DialogRequest> answer(static_cast<DialogRequest*>(e.data1));
  if (answer) onFileChosen(answer->action, answer->file, answer->node);
}

// [actions] ------------------------------------------------------------------

void App::onFileChosen(const std::string& action, const std::string& file, NodeId node) {
  if (action == "open") {
    if (confirmDiscard()) doOpen(file);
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
    if (!writeFileAtomic(file, map.exportOutline(), err)) return setFlash("cannot write " + file);
    setFlash("wrote " + baseName(file));
  } else if (action == "extract") {
    extractTo(file);
  }
}

// The import is one step of its own: an editor or move still open is
// finished first, so a failed import abandons nothing but itself.
void App::importFrom(const std::string& file) {
  std::string text, err;
  if (!readWholeFile(file, text, err)) return setFlash("cannot read " + file);
  settleStep();
  beginStep(false);
  if (!map.importOutline(text, err)) {
    dropStep();
    return setFlash(err);
  }
  refreshHeights();
  tidy(map, map.roots(), cfg.tidy_gap_x, cfg.tidy_gap_y);
  map.spreadRoots(48);
  endStep("import outline", false);
  fitAll();
  setFlash("imported " + std::to_string(map.nodes.size()) + " nodes");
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

std::string App::cacheFolder() const { return prefFile(prefPath, "open"); }

void App::openDocument() {
  const Node* n = map.find(focus);
  if (!n || n->docs.empty()) return setFlash("no document on this node");
  const Doc* d = map.doc(n->docs.front());
  if (!d) return setFlash("that document is missing from the file");
  std::string err;
  if (!d->bytes.fetch(err)) return setFlash(err);
  const std::string name = fileNameOf(d->name);
  if (hasRunnableType(name) && !confirmRun(name)) return;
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
  if (link.starts_with("file:///")) {
    const std::string file = linkPath(link);
    if ((hasRunnableType(file) || isExecutable(file)) && !confirmRun(baseName(file))) return;
  }
  if (!SDL_OpenURL(link.c_str())) return setFlash(SDL_GetError());
  setFlash("opened " + link);
}

}  // namespace velku
