// What keeps work from being lost outside the editor's own steps: recovery
// files written while a map has unsaved changes and offered again after a
// crash, and the map's file compared with what it was when opened or saved.
//
//   [stamps]    a file's identity and time
//   [recovery]  where a map's changes are kept, writing them, offering them
//   [disk]      the map's file changed by someone else
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

#include "app/app.h"
#include "app/files.h"
#include "files/file.h"
#include "text/config.h"

namespace velku {

// [stamps] -------------------------------------------------------------------

FileStamp stampOf(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  FileStamp s;
  s.device = std::uint64_t(st.st_dev);
  s.inode = std::uint64_t(st.st_ino);
  s.size = std::uint64_t(st.st_size);
  s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.exists = true;
  return s;
}

namespace {

constexpr std::uint64_t kRecoveryMs = 30000;  // at most one recovery write in this time

// FNV-1a: the same path gives the same recovery file on every start.
std::uint64_t pathHash(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t v) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
  return out;
}

// "2026-12-13 10:42", local time.
std::string localTime(std::int64_t ns) {
  const std::time_t t = std::time_t(ns / 1000000000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &tm);
  return out;
}

// The newest recovery file of a map without a file, or empty.
std::string newestUnnamed(const std::string& folder) {
  std::error_code ec;
  std::string best;
  std::int64_t bestTime = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("unnamed-") || !name.ends_with(".vkmap")) continue;
    const FileStamp s = stampOf(entry.path().string());
    if (s.exists && (best.empty() || s.mtimeNs > bestTime)) {
      best = entry.path().string();
      bestTime = s.mtimeNs;
    }
  }
  return best;
}

}  // namespace

// [recovery] -----------------------------------------------------------------

// In the preferences folder, never beside the map: a synced folder must not
// carry half-done states to other machines. None without that folder.
std::string App::recoveryFileFor(const std::string& mapPath) {
  if (prefPath.empty()) return {};
  const std::string folder = prefFile(prefPath, "recover");
  if (mapPath.empty()) {
    if (unnamedRecovery.empty())
      unnamedRecovery = folder + "/unnamed-" + std::to_string(::getpid()) + ".vkmap";
    return unnamedRecovery;
  }
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(mapPath, ec).lexically_normal().string();
  if (ec) absolute = mapPath;
  return folder + "/" + stem(mapPath) + "-" + hex(pathHash(absolute)) + ".vkmap";
}

namespace {

// What the last recovery write held, told apart cheaply: the newest kept
// text, the lengths of the two lists, the title and an open editor's text.
std::string stateKey(const App& app) {
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(
      app.undoStack.empty() ? nullptr : app.undoStack.back().after.get()));
  key += ' ' + std::to_string(app.undoStack.size()) + ' ' + std::to_string(app.redoStack.size());
  key += ' ' + std::to_string(std::hash<std::string>{}(app.map.title));
  if (app.editing) key += ' ' + std::to_string(std::hash<std::string>{}(app.editBuf)) + (app.editBody ? "b" : "t");
  return key;
}

bool editorHoldsChanges(const App& app) {
  if (!app.editing) return false;
  const Node* n = app.map.find(app.editId);
  return n && (app.editBody ? n->body : n->title) != app.editBuf;
}

}  // namespace

// A map of its own for the worker: the documents' bytes are shared and never
// change, and those still in the map file are read under their own lock.
struct RecoveryJob {
  Map map;
  std::string file, key, err;
  bool ok = false;
  std::atomic<bool> done{false};
};

App::~App() {
  if (recoveryThread.joinable()) recoveryThread.join();
}

// Written only while the loop is idle, at most every 30 seconds: the map as
// it stands, with the text being typed and the view, through the same
// writer as a save, so a kill in the middle leaves the older file whole.
// The write runs on a worker thread, so a large map never holds the window.
void App::recoveryTick() {
  if (recoveryJob) {
    if (!recoveryJob->done) return;
    finishRecovery();
  }
  if (!recoveryOn || !(map.dirty || editorHoldsChanges(*this))) return;
  const std::uint64_t now = SDL_GetTicks();
  if (recoveryAt != 0 && now - recoveryAt < kRecoveryMs) return;
  std::string key = stateKey(*this);
  if (key == recoveryKey) return;
  const std::string file = recoveryFileFor(path);
  if (file.empty()) return;
  auto job = std::make_shared<RecoveryJob>();
  job->map = map;
  if (Node* n = job->map.find(editId); n && editing) (editBody ? n->body : n->title) = editBuf;
  job->map.viewX = panX;
  job->map.viewY = panY;
  job->map.zoom = zoom;
  job->file = file;
  job->key = std::move(key);
  SDL_CreateDirectory(prefFile(prefPath, "recover").c_str());
  recoveryAt = now;
  recoveryJob = job;
  recoveryThread = std::thread([job] {
    job->ok = job->map.save(job->file, job->err);
    job->done = true;
  });
}

void App::finishRecovery() {
  if (recoveryThread.joinable()) recoveryThread.join();
  if (!recoveryJob) return;
  const std::shared_ptr<RecoveryJob> job = std::move(recoveryJob);
  recoveryJob.reset();
  if (!job->ok) return setFlash("no recovery file: " + job->err);
  recoveryKey = job->key;
  recoveryWritten = job->file;
}

// A write still running is waited for first: it must not put the file back
// after it was removed.
void App::removeRecovery() {
  finishRecovery();
  std::error_code ec;
  if (!recoveryWritten.empty()) std::filesystem::remove(recoveryWritten, ec);
  const std::string own = recoveryFileFor(path);
  if (!own.empty()) std::filesystem::remove(own, ec);
  recoveryWritten.clear();
  recoveryKey.clear();
  recoveryAt = 0;
}

// A recovery file is offered when it is newer than the map's file. One that
// cannot be read is reported and left where it is for a person to look at.
void App::offerRecovery() {
  if (prefPath.empty()) return;
  const std::string file = path.empty() ? newestUnnamed(prefFile(prefPath, "recover")) : recoveryFileFor(path);
  const FileStamp saved = stampOf(file);
  if (file.empty() || !saved.exists) return;
  if (!path.empty()) {
    const FileStamp original = stampOf(path);
    if (original.exists && saved.mtimeNs <= original.mtimeNs) return;
  }
  const std::string when = localTime(saved.mtimeNs);
  const int answer = askBox("recover unsaved changes from " + when + "?",
                            {{0, "recover", true, false}, {1, "not now", false, true}}, 1);
  if (answer != 0) return;
  Map recovered;
  if (!readMap(file, recovered)) return setFlash("cannot read the recovery file " + file + " -- it is kept");
  const std::string title = recovered.title;
  const std::string original = path;
  adoptMap(std::move(recovered), original);
  map.title = title;
  map.dirty = true;
  if (original.empty()) unnamedRecovery = file;
  recoveryWritten = file;
  setFlash("recovered unsaved changes from " + when);
}

// [disk] ---------------------------------------------------------------------

// Someone else saved the file (a synced folder, another machine). A map
// without unsaved changes follows it, keeping the view; one with changes
// says so once, and its next save asks.
void App::checkDisk() {
  if (path.empty() || !diskStamp.exists) return;
  const FileStamp now = stampOf(path);
  if (!now.exists || now == diskStamp) return;
  const std::string name = baseName(path);
  if (map.dirty || editorHoldsChanges(*this) || stepOpen) {
    if (!(now == diskToldOf)) setFlash(name + " changed on disk since it was opened");
    diskToldOf = now;
    return;
  }
  Map loaded;
  if (!readMap(path, loaded)) return;
  const float x = panX, y = panY, z = zoom;
  adoptMap(std::move(loaded), path);
  diskStamp = diskToldOf = now;
  zoom = z;
  scale = displayScale * zoom;
  std::string ignored;
  (void)initFonts(ignored);
  panX = x;
  panY = y;
  refreshHeights();
  setFlash("reloaded " + name + " -- it changed on disk");
}

bool App::mayOverwrite(const std::string& file) {
  if (path.empty() || !diskStamp.exists || !(file == path || sameFile(file, path))) return true;
  const FileStamp now = stampOf(path);
  if (!now.exists || now == diskStamp) return true;
  const int answer = askBox(baseName(path) + " changed on disk since it was opened: overwrite, save as, or cancel",
                            {{0, "overwrite"}, {1, "save as"}, {2, "cancel", true, true}}, 2);
  if (answer == 0) return true;
  if (answer == 1) askForFile("save");
  else setFlash("not saved");
  return false;
}

}  // namespace velku
