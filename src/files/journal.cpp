// Rollback journals of writes in place.
//
//   [folder]   where journals live: journalFolder, makeFolder
//   [format]   the header: what file, which sizes, the checksum
//   [copying]  old bytes between the file and its journal
//   [restore]  putting an interrupted write's old file back
//   [journal]  Journal: begin, rollback, finish
//
// A journal is made under a name of its own, locked, and only then linked
// to its file's name (device and inode number), so two writers never share
// one. It is complete once its header is written after the old bytes and
// the whole is flushed to disk; nothing is overwritten before that. So a
// journal that is incomplete belongs to a write that never touched the
// file, and a complete one that nobody holds locked belongs to a write that
// was cut off: its old bytes go back. The lock dies with its process.
#include "files/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/crc32.h"
#include "files/fail.h"

namespace velku {
namespace {

// [folder] -------------------------------------------------------------------

// A folder of this user's own that no one else can write into: anything
// else at a fixed name under /tmp may have been planted there.
bool privateFolder(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 022) == 0;
}

// Creates folder and the folders above it that are missing, private to the
// user where they are new.
bool makeFolder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readyFolder(const std::string& folder) {
  if (folder.empty() || !makeFolder(folder)) return false;
  // The stand-in under /tmp must be this user's alone, and so must the
  // folder above it.
  if (!folder.starts_with("/tmp/")) return true;
  return privateFolder(folder) && privateFolder(folder.substr(0, folder.rfind('/')));
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::string journalName(const struct stat& target) {
  char name[64];
  std::snprintf(name, sizeof name, "/%llx-%llx.journal", static_cast<unsigned long long>(target.st_dev),
                static_cast<unsigned long long>(target.st_ino));
  return journalFolder() + name;
}

// [format] -------------------------------------------------------------------

// 64 bytes, little-endian: the magic, the file's device, inode number and
// birth time, its size before and after the write, and CRC-32s of the old
// bytes and of the header itself.
constexpr char kMagic[8] = {'v', 'k', 'j', 'o', 'u', 'r', 'n', '1'};
constexpr std::size_t kHeaderSize = 64;

struct Header {
  std::uint64_t device = 0, inode = 0, oldSize = 0, newSize = 0;
  std::int64_t bornSec = 0;
  std::uint32_t bornNsec = 0, dataCrc = 0;
};

// The birth time tells a file from a later one that took its inode number;
// 0 where the file system keeps none.
void birthOf(int fd, Header& h) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    h.bornSec = sx.stx_btime.tv_sec;
    h.bornNsec = sx.stx_btime.tv_nsec;
  }
}

void put(unsigned char* at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t get(const unsigned char* at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t(at[i]) << (8 * i);
  return v;
}

void encode(const Header& h, unsigned char (&out)[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kMagic, sizeof kMagic);
  put(out + 8, h.device, 8);
  put(out + 16, h.inode, 8);
  put(out + 24, h.oldSize, 8);
  put(out + 32, h.newSize, 8);
  put(out + 40, std::uint64_t(h.bornSec), 8);
  put(out + 48, h.bornNsec, 4);
  put(out + 52, h.dataCrc, 4);
  put(out + 56, crc32(out, 56), 4);
}

bool decode(const unsigned char (&in)[kHeaderSize], Header& h) {
  if (std::memcmp(in, kMagic, sizeof kMagic) != 0 || get(in + 56, 4) != crc32(in, 56)) return false;
  h.device = get(in + 8, 8);
  h.inode = get(in + 16, 8);
  h.oldSize = get(in + 24, 8);
  h.newSize = get(in + 32, 8);
  h.bornSec = std::int64_t(get(in + 40, 8));
  h.bornNsec = std::uint32_t(get(in + 48, 4));
  h.dataCrc = std::uint32_t(get(in + 52, 4));
  return true;
}

bool readHeader(int fd, Header& h) {
  unsigned char raw[kHeaderSize];
  return ::pread(fd, raw, kHeaderSize, 0) == ssize_t(kHeaderSize) && decode(raw, h);
}

// [copying] ------------------------------------------------------------------

bool writeAllAt(int fd, const char* data, std::size_t n, std::uint64_t at) {
  while (n > 0) {
    const ssize_t done = ::pwrite(fd, data, n, off_t(at));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    n -= std::size_t(done);
    at += std::uint64_t(done);
  }
  return true;
}

// Copies size bytes from offset from of one file to offset to of another
// (to == nullptr only reads them), continuing crc over them.
bool copyRange(int in, std::uint64_t from, int out, std::uint64_t to, std::uint64_t size, std::uint32_t& crc) {
  constexpr std::size_t kChunk = std::size_t(1) << 20;
  std::string buffer(kChunk, '\0');
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunk, size - done));
    const ssize_t got = ::pread(in, buffer.data(), want, off_t(from + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    crc = crc32Update(crc, buffer.data(), std::size_t(got));
    if (out >= 0 && !writeAllAt(out, buffer.data(), std::size_t(got), to + done)) return false;
    done += std::uint64_t(got);
  }
  return true;
}

bool lockWaiting(int fd) {
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

// The old bytes of the journal fd go back into the file target.
bool putBack(int journal, const Header& h, int target) {
  std::uint32_t crc = 0;
  return copyRange(journal, kHeaderSize, target, 0, h.oldSize, crc) && ::ftruncate(target, off_t(h.oldSize)) == 0 &&
         ::fsync(target) == 0;
}

// [restore] ------------------------------------------------------------------

// Whether a complete journal was made for this very file: the same inode
// number could since have gone to another one, which the birth time and
// the sizes a cut-off write can leave tell apart.
bool journalOf(const Header& h, int target, const struct stat& st) {
  Header now;
  birthOf(target, now);
  const std::uint64_t size = std::uint64_t(st.st_size);
  return h.device == std::uint64_t(st.st_dev) && h.inode == std::uint64_t(st.st_ino) &&
         (h.bornSec == 0 || now.bornSec == 0 || (h.bornSec == now.bornSec && h.bornNsec == now.bornNsec)) &&
         size >= std::min(h.oldSize, h.newSize) && size <= std::max(h.oldSize, h.newSize);
}

void removeJournal(const std::string& name) {
  ::unlink(name.c_str());
  syncFolder(journalFolder());
}

enum class Found { Nothing, Restored, Failed };

// Looks at the journal of the open file target, waiting for a write that
// holds it, and puts the old bytes back if its write was cut off.
Found restoreInto(int target, const struct stat& st) {
  const std::string name = journalName(st);
  const int journal = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (journal < 0) return Found::Nothing;
  Found found = Found::Nothing;
  struct stat held {};
  Header h;
  if (!lockWaiting(journal) || ::fstat(journal, &held) != 0) {
    found = Found::Failed;
  } else if (held.st_nlink == 0) {
    // The write finished while we waited and removed its journal.
  } else if (!readHeader(journal, h) || !journalOf(h, target, st)) {
    removeJournal(name);  // never complete, so the file was never touched; or a stale one
  } else {
    std::uint32_t crc = 0;
    const bool whole = copyRange(journal, kHeaderSize, -1, 0, h.oldSize, crc) && crc == h.dataCrc;
    found = whole && putBack(journal, h, target) ? Found::Restored : Found::Failed;
    if (found == Found::Restored) removeJournal(name);
  }
  ::close(journal);
  return found;
}

}  // namespace

std::string journalFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data) return std::string(data) + "/oskavel/velku-mapper/journal";
  if (home) return std::string(home) + "/.local/share/oskavel/velku-mapper/journal";
  return "/tmp/velku-mapper-" + std::to_string(::geteuid()) + "/journal";
}

bool recoverInterruptedWrite(const std::string& path, bool& restored, std::string& err) {
  restored = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (::access(journalName(st).c_str(), F_OK) != 0) return true;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  struct stat opened {};
  Found found = Found::Failed;
  if (fd >= 0 && ::fstat(fd, &opened) == 0) found = restoreInto(fd, opened);
  if (fd >= 0) ::close(fd);
  if (found == Found::Failed) return fail(err, "cannot restore " + path + " after an interrupted write");
  restored = found == Found::Restored;
  return true;
}

// [journal] ------------------------------------------------------------------

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// A fresh, locked file in the journal folder under a name of its own.
int freshLockedFile(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random))
      random = std::uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull + std::uint64_t(attempt);
    char tail[40];
    std::snprintf(tail, sizeof tail, "/.%016llx.tmp", static_cast<unsigned long long>(random));
    name = folder + tail;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (fd >= 0) {
      ::close(fd);
      ::unlink(name.c_str());
    }
    if (fd < 0 && errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool Journal::begin(int fd, const struct stat& st, std::uint64_t newSize, std::string& err) {
  const std::string folder = journalFolder();
  if (!readyFolder(folder)) return fail(err, "cannot make the journal folder " + folder);
  const std::string name = journalName(st);
  std::string fresh;
  // Claims the journal's name; a journal already there is first waited
  // for, or put back if its write was cut off.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    const int own = freshLockedFile(folder, fresh);
    if (own < 0) return fail(err, "cannot write a journal in " + folder);
    const bool claimed = ::link(fresh.c_str(), name.c_str()) == 0;
    const int why = errno;
    ::unlink(fresh.c_str());
    if (claimed) {
      fd_ = own;
      break;
    }
    ::close(own);
    if (why != EEXIST || attempt >= 100 || restoreInto(fd, st) == Found::Failed)
      return fail(err, "cannot write a journal in " + folder);
  }
  path_ = name;
  Header h;
  h.device = std::uint64_t(st.st_dev);
  h.inode = std::uint64_t(st.st_ino);
  h.oldSize = std::uint64_t(st.st_size);
  h.newSize = newSize;
  birthOf(fd, h);
  unsigned char raw[kHeaderSize];
  bool ok = copyRange(fd, 0, fd_, kHeaderSize, h.oldSize, h.dataCrc);
  encode(h, raw);
  ok = ok && writeAllAt(fd_, reinterpret_cast<const char*>(raw), kHeaderSize, 0) && ::fsync(fd_) == 0;
  syncFolder(folder);
  if (!ok) {
    finish();
    return fail(err, "cannot write a journal in " + folder);
  }
  return true;
}

bool Journal::rollback(int fd) {
  Header h;
  return fd_ >= 0 && readHeader(fd_, h) && putBack(fd_, h, fd);
}

void Journal::finish() {
  if (fd_ < 0) return;
  removeJournal(path_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace velku
