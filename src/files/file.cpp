// Whole-file reads, the safe write every file writer goes through, and the
// lock around a read, change and write back.
//
//   [memory]   memoryBudget, tooLargeMessage
//   [reading]  readAll, readWholeFile
//   [pieces]   writeAll, Gatherer, writePieces
//   [targets]  what a path leads to: resolveLinks, sameFile
//   [replace]  a fresh temporary file renamed over the target
//   [in place] writing through the target's own path, with a journal
//   [lock]     FileLock
#include "files/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>

#include "files/fail.h"
#include "files/journal.h"
#include "files/write_signals.h"

namespace velku {
namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// [memory] -------------------------------------------------------------------

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A number alone in a file (a control group's limit); kNoLimit when the
// file is missing or says "max".
std::uint64_t limitIn(const std::string& file) {
  std::ifstream in(file);
  unsigned long long v = 0;
  return in >> v ? std::uint64_t(v) : kNoLimit;
}

// The smallest limit of a control group and every group above it: the
// file named limit in each of their folders under root.
std::uint64_t groupLimit(const std::string& root, std::string group, const char* limit) {
  std::uint64_t least = kNoLimit;
  while (!group.empty()) {
    least = std::min(least, limitIn(root + group + "/" + limit));
    const auto slash = group.rfind('/');
    group.resize(slash == std::string::npos ? 0 : slash);
  }
  return std::min(least, limitIn(root + "/" + limit));
}

// The memory limits of the control groups the process runs in, under
// version 2 ("0::/group", memory.max) and version 1 (a hierarchy with the
// memory controller, memory.limit_in_bytes), parents included.
std::uint64_t controlGroupLimit(const MemorySources& from) {
  std::ifstream self(from.cgroups);
  std::uint64_t least = kNoLimit;
  std::string line;
  while (std::getline(self, line)) {
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string group = line.substr(second + 1) == "/" ? "" : line.substr(second + 1);
    if (line.starts_with("0::"))
      least = std::min(least, groupLimit(from.cgroupRoot, group, "memory.max"));
    else if (controllers.find(",memory,") != std::string::npos)
      least = std::min(least, groupLimit(from.cgroupRoot + "/memory", group, "memory.limit_in_bytes"));
  }
  return least;
}

// What the machine can still give without pushing others out: the memory
// available (MemAvailable) and the free swap, in bytes; kNoLimit when the
// file does not say.
std::uint64_t availableMemory(const MemorySources& from) {
  std::ifstream in(from.meminfo);
  std::string key;
  unsigned long long kib = 0;
  std::uint64_t available = 0;
  bool known = false;
  while (in >> key >> kib) {
    if (key == "MemAvailable:" || key == "SwapFree:") available += std::uint64_t(kib) * 1024;
    known = known || key == "MemAvailable:";
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return known ? available : kNoLimit;
}

}  // namespace

std::uint64_t memoryBudget(const MemorySources& from) {
  std::uint64_t budget = availableMemory(from);
  if (budget == kNoLimit) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) budget = std::uint64_t(pages) * std::uint64_t(pageSize);
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit r{};
    if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY) budget = std::min<std::uint64_t>(budget, r.rlim_cur);
  }
  return std::min(budget, controlGroupLimit(from));
}

std::uint64_t memoryBudget() { return memoryBudget(MemorySources{}); }

std::string tooLargeMessage(const std::string& label, std::uint64_t bytes) {
  char size[32];
  std::snprintf(size, sizeof size, "%.1f", double(bytes) / 1e9);
  return label + ": too large to load (" + size + " GB)";
}

namespace {

// [reading] ------------------------------------------------------------------

// Reads until end of file; the size taken before is only a first guess,
// since the file may change while it is read, and a pipe has none.
bool readAll(int fd, std::size_t guess, std::string& bytes, const std::string& path, std::string& err) {
  const std::uint64_t budget = memoryBudget();
  bytes.resize(std::max<std::size_t>(guess + 1, 64 << 10));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() >= budget / 2) return (err = tooLargeMessage(path, bytes.size() * 2)), false;
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(err, "cannot read " + path);
    if (n == 0) break;
    got += std::size_t(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(err, "cannot read " + path);
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  if (!ok) {
    fail(err, "cannot read " + path);
  } else if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > memoryBudget()) {
    err = tooLargeMessage(path, std::uint64_t(st.st_size));
    ok = false;
  } else {
    ok = readAll(fd, S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0, bytes, path, err);
  }
  ::close(fd);
  return ok;
}

// [pieces] -------------------------------------------------------------------

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

namespace {

// Small pieces (headers) are gathered into large writes; large ones
// (documents) go to the file straight from where they are. Every few
// megabytes the disk is asked to start on what has been written, so it
// works while the rest is still being handed over and the closing fsync
// has little left to wait for.
class Gatherer {
 public:
  explicit Gatherer(int fd) : fd_(fd) {}
  bool put(std::string_view piece) {
    if (buffer_.size() + piece.size() <= kGather) {
      buffer_ += piece;
      return true;
    }
    if (!flush()) return false;
    if (piece.size() >= kGather) return send(piece);
    buffer_ = piece;
    return true;
  }
  bool flush() {
    const bool ok = send(buffer_);
    buffer_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kGather = std::size_t(1) << 20;
  static constexpr std::uint64_t kStartWriteback = std::uint64_t(8) << 20;

  bool send(std::string_view bytes) {
    if (!writeAll(fd_, bytes)) return false;
    written_ += bytes.size();
#ifdef __linux__
    if (written_ - started_ >= kStartWriteback) {
      (void)::sync_file_range(fd_, off_t(started_), off_t(written_ - started_), SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
#endif
    return true;
  }

  int fd_;
  std::string buffer_;
  std::uint64_t written_ = 0, started_ = 0;
};

bool writePieces(int fd, std::span<const std::string_view> pieces) {
  Gatherer out(fd);
  for (std::string_view piece : pieces)
    if (!out.put(piece)) return false;
  return out.flush();
}

std::uint64_t totalSize(std::span<const std::string_view> pieces) {
  std::uint64_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  return total;
}

// [targets] ------------------------------------------------------------------

// A link in a folder that anyone may write into but only owners may delete
// from (such as /tmp) may have been planted by anyone. As the kernel does
// for the links it follows, one is only followed when its owner is the
// folder's owner or this process's user.
bool plantedLink(const std::string& link, const struct stat& linkSt) {
  struct stat folder {};
  if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && linkSt.st_uid != folder.st_uid && linkSt.st_uid != ::geteuid();
}

// The path a chain of symbolic links leads to, followed one link at a time
// so that a link to a file not made yet still leads somewhere: the save
// creates that file and the link stays. Stops at the first name that is not
// a link (or does not exist); false after too many links or at a link that
// plantedLink refuses.
bool resolveLinks(const std::string& path, std::string& real, std::string& err) {
  real = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(real.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (plantedLink(real, st)) return fail(err, "cannot write " + path + ": link in a shared folder");
    std::string to(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(real.c_str(), to.data(), to.size());
    if (n <= 0 || std::size_t(n) >= to.size()) return false;
    to.resize(std::size_t(n));
    real = to.front() == '/' ? to : folderOf(real) + "/" + to;
  }
  return false;
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// [replace] ------------------------------------------------------------------

// A hidden name beside the target that always fits the file-name limit:
// the start of the target's name (cut at a character boundary) and a
// random part, so that no other file's name is ever taken.
std::string tempName(const std::string& name) {
  constexpr std::size_t kKeep = 200;
  std::size_t keep = std::min(name.size(), kKeep);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::uint32_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random))
    random = std::uint32_t(::getpid()) * 2654435761u + std::uint32_t(reinterpret_cast<std::uintptr_t>(&random));
  char tail[16];
  std::snprintf(tail, sizeof tail, ".%08x.tmp", random);
  return "." + name.substr(0, keep) + tail;
}

// Creates a temporary file of our own beside target; -1 when the folder
// takes none.
int createTemp(const std::string& target, mode_t mode, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folderOf(target) + "/" + tempName(nameOf(target));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the new file the old one's owner where the process may, and its
// permission bits. When the group cannot be kept, the group bits fall to
// what everyone else may do, so no other group gains access.
void takeOwnerAndMode(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 07777;
  struct stat now {};
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fstat(fd, &now) == 0 && now.st_gid != old.st_gid)
    mode = (mode & ~mode_t(070)) | ((mode & 07) << 3);
  if (::fchmod(fd, mode) != 0) (void)::fchmod(fd, mode & 0777);
}

bool syncAndClose(int fd) {
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Writes and syncs the file of fd, then closes it.
bool fillAndClose(int fd, std::span<const std::string_view> pieces) {
  const bool ok = writePieces(fd, pieces);
  return syncAndClose(fd) && ok;
}

// A rename is only durable once the folder that holds the name is synced.
// Some file systems cannot sync a folder; the data itself is already on
// disk then, so that is not treated as a failed write.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// NoTemp: the folder takes no new file. Refused: the rename was not
// allowed, as in a sticky folder for a file of another user.
enum class Replaced { Done, Failed, NoTemp, Refused };

// Writes a temporary file beside target and renames it over target. The
// temporary file is ours (made exclusively), so it alone is removed when
// anything goes wrong, or when a signal ends the process meanwhile. old is
// the file being replaced, if there is one.
Replaced replaceThroughTemp(const std::string& target, const struct stat* old,
                            std::span<const std::string_view> pieces) {
  std::string temp;
  std::optional<DoomedTemp> doomed;
  int fd = -1;
  {
    const HoldEndingSignals held;  // until the new file is registered
    // A new file gets the usual mode under the umask; a replacement starts
    // private and takes the old file's mode before any byte is written.
    fd = createTemp(target, old ? 0600 : 0666, temp);
    if (fd >= 0) doomed.emplace(temp);
  }
  if (fd < 0) return Replaced::NoTemp;
  if (old) takeOwnerAndMode(fd, *old);
  if (!fillAndClose(fd, pieces)) {
    ::unlink(temp.c_str());
    return Replaced::Failed;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::unlink(temp.c_str());
    return why == EPERM || why == EACCES ? Replaced::Refused : Replaced::Failed;
  }
  syncFolder(folderOf(target));
  return Replaced::Done;
}

// [in place] -----------------------------------------------------------------

// Writes through the path itself to what is not a regular file: a device
// or a pipe.
bool writeToDevice(const std::string& path, std::span<const std::string_view> pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool ok = writePieces(fd, pieces);
  return ::close(fd) == 0 && ok;
}

std::atomic<void (*)(std::uint64_t, std::uint64_t)> overwriteHook{nullptr};

// Overwrites a regular file where it is, as for a file that must keep its
// hard links. The old bytes go into a journal first, so a write cut off at
// any moment can be undone; a failed write is undone at once. The file is
// given its full size before the first byte is overwritten, so a full disk
// fails early, and cut to the new size after.
bool overwrite(int fd, const struct stat& st, std::span<const std::string_view> pieces, std::string& err) {
  // Documents of an open map that are still to be read from this file are
  // read before their bytes are overwritten.
  if (auto settle = overwriteHook.load()) settle(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
  const auto size = off_t(totalSize(pieces));
  Journal journal;
  if (!journal.begin(fd, st, std::uint64_t(size), err)) return false;
  const int room = size > st.st_size ? ::posix_fallocate(fd, 0, size) : 0;
  const bool ok = (room == 0 || room == EOPNOTSUPP || room == EINVAL) && writePieces(fd, pieces) &&
                  ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  if (ok || journal.rollback(fd)) journal.finish();
  return ok;
}

bool overwriteFile(const std::string& path, std::span<const std::string_view> pieces, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && overwrite(fd, st, pieces, err);
  return ::close(fd) == 0 && ok;
}

bool writable(const std::string& path, const struct stat& st) {
  // Root may write anywhere; a file nobody may write is still meant to stay.
  return ::access(path.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
}

// Writes to what path leads to; st is what stat said of it (exists tells
// whether it did). Sets err only where "cannot write" and the path would
// not say enough.
bool writeTo(const std::string& path, bool exists, const struct stat& st, std::span<const std::string_view> pieces,
             std::string& err) {
  if (exists && S_ISDIR(st.st_mode)) return false;
  std::string real;
  if (!resolveLinks(path, real, err)) return false;
  if (exists && !S_ISREG(st.st_mode)) return writeToDevice(path, pieces);
  if (exists && !writable(path, st)) return false;
  struct stat realSt {};
  // Names that do not lead back to the same file (such as /proc/self/fd
  // entries of a deleted file) are not replaced: the file is written as it
  // is reached.
  if (exists && (::stat(real.c_str(), &realSt) != 0 || !sameInode(realSt, st))) return writeToDevice(path, pieces);
  if (exists && st.st_nlink > 1) return overwriteFile(real, pieces, err);
  switch (replaceThroughTemp(real, exists ? &st : nullptr, pieces)) {
    case Replaced::Done: return true;
    case Replaced::Failed: return false;
    case Replaced::NoTemp:
    case Replaced::Refused: return exists && overwriteFile(real, pieces, err);
  }
  return false;
}

}  // namespace

void beforeOverwrite(void (*settle)(std::uint64_t device, std::uint64_t inode)) { overwriteHook.store(settle); }

bool writeFileSafely(const std::string& path, const std::string& bytes, std::string& err) {
  const std::string_view whole[] = {bytes};
  return writeFileSafely(path, whole, err);
}

bool writeFileSafely(const std::string& path, std::span<const std::string_view> pieces, std::string& err) {
  const WriteSignals signals;
  bool restored = false;
  if (!recoverInterruptedWrite(path, restored, err)) return false;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(err, "cannot write " + path);
  std::string why;
  if (!writeTo(path, exists, st, pieces, why)) return fail(err, why.empty() ? "cannot write " + path : why);
  return true;
}

bool identifyFile(const std::string& path, FileIdentity& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
                    std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sameInode(sa, sb);
}

// [lock] ---------------------------------------------------------------------

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLock::lock(const std::string& path, std::string& err) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat held {}, named {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return true;
    }
    int r;
    while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) return fail(err, "cannot lock " + path);
    if (::stat(path.c_str(), &named) == 0 && sameInode(held, named)) return true;
  }
  return fail(err, "cannot lock " + path);
}

}  // namespace velku
