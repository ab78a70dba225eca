// Whole-file reading, the one safe way of writing a file, and the lock that
// keeps two runs of the program from interleaving a read, change and write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velku {

// Where the memory limits are read from.
struct MemorySources {
  std::string cgroups = "/proc/self/cgroup";    // the process's control groups
  std::string meminfo = "/proc/meminfo";        // MemAvailable, SwapFree
  std::string cgroupRoot = "/sys/fs/cgroup";    // where the groups are mounted
};

// What this process may hold in memory at most: what the machine has
// available (memory that can be had without pushing others out, plus free
// swap), or less where a resource limit or the memory limit of a control
// group says so (version 1 or 2, the groups above included).
std::uint64_t memoryBudget(const MemorySources& from);
std::uint64_t memoryBudget();

// "<label>: too large to load (N GB)" for a load that would need bytes.
std::string tooLargeMessage(const std::string& label, std::uint64_t bytes);

// Reads a file whole: a regular file, a pipe or anything else that is not a
// folder and comes to an end within the memory budget. On failure sets err
// to "cannot read " and the path (or the too-large message) and returns
// false.
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes, std::string& err);

// Writes bytes to path and harms nothing else:
// - a regular file is replaced through a fresh temporary file beside it
//   (created exclusively, never through a link), given the old file's
//   permissions and owner, flushed to disk and renamed over it, so the old
//   file survives any failure; a signal that ends the process meanwhile
//   (SIGINT, SIGTERM, SIGHUP) removes the temporary file first;
// - a symbolic link stays and the file it leads to is replaced, except a
//   link in a sticky folder anyone may write into, owned neither by the
//   folder's owner nor by this user: that is refused with "cannot write
//   <path>: link in a shared folder";
// - a file with other hard links, a file in a folder where no temporary
//   file can be made, and one whose replacement the folder does not allow
//   (another user's file in a sticky folder) are overwritten where they
//   are, with their old bytes kept in a journal (files/journal.h) until the
//   new ones are on disk;
// - a device or a pipe is written through its own path;
// - a regular file without write permission is refused.
// A write into a file that an earlier write left cut off first puts that
// file's old bytes back. Nothing the call did not create is ever removed.
// On failure sets err to "cannot write " and the path (or the message of a
// journal that cannot be made or put back) and returns false.
[[nodiscard]] bool writeFileSafely(const std::string& path, const std::string& bytes, std::string& err);

// The same for a file made of several pieces, written one after another
// without first being joined in memory.
[[nodiscard]] bool writeFileSafely(const std::string& path, std::span<const std::string_view> pieces,
                                   std::string& err);

// What tells one file from another and one state of it from the next: a
// file replaced or rewritten since has another identity.
struct FileIdentity {
  std::uint64_t device = 0;  // st_dev
  std::uint64_t inode = 0;   // st_ino
  std::uint64_t size = 0;    // bytes
  std::int64_t mtimeNs = 0;  // last change of the content, nanoseconds since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file path leads to (through links); false when there
// is none.
[[nodiscard]] bool identifyFile(const std::string& path, FileIdentity& id);

// Whether the two paths name one existing file (through links included).
bool sameFile(const std::string& a, const std::string& b);

// All of bytes to fd, through short writes and interruptions; false on an
// error (errno says which).
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);

// Registers settle, called with a file's device and inode number before the
// file is overwritten in place, so that whoever still means to read parts
// of it (an archive's members left in the file) reads them first. One is
// kept; a later call replaces it.
void beforeOverwrite(void (*settle)(std::uint64_t device, std::uint64_t inode));

// An advisory lock (flock) on the file a path names, held until the object
// goes. Saves replace the file, so after the lock is granted the path must
// still name the locked file; if another run replaced it meanwhile, the
// new file is locked instead.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits for the lock. A path that names no regular file needs none: the
  // result is true and nothing is held.
  [[nodiscard]] bool lock(const std::string& path, std::string& err);

 private:
  int fd_ = -1;
};

}  // namespace velku
