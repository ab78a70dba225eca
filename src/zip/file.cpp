// Whole-file reads and the safe write every file writer goes through.
#include "zip/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>

namespace velku {
namespace {

bool fail(std::string& err, const std::string& what, const std::string& path) {
  err = what + path;
  return false;
}

// Reads until end of file; the size taken before is only a first guess,
// since the file may change while it is read.
bool readAll(int fd, std::size_t guess, std::string& bytes) {
  bytes.resize(guess + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += std::size_t(n);
  }
  bytes.resize(got);
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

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

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// Writes and syncs the temporary file. opened tells whether the file was
// made, so that only a file of ours is ever removed.
bool fillTemp(const std::string& temp, std::span<const std::string_view> pieces, bool& opened) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  opened = fd >= 0;
  if (!opened) return false;
  const bool ok = writePieces(fd, pieces) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(err, "cannot read ", path);
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, std::size_t(st.st_size), bytes);
  ::close(fd);
  if (!ok) return fail(err, "cannot read ", path);
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string& err) {
  const std::string_view whole[] = {bytes};
  return writeFileAtomic(path, whole, err);
}

bool writeFileAtomic(const std::string& path, std::span<const std::string_view> pieces, std::string& err) {
  // Past a file size limit the default action of SIGXFSZ ends the process
  // in the middle of the write; ignored, write() reports EFBIG and the
  // save fails cleanly instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // A fixed name beside the target: it lives on the same file system, so
  // the rename is atomic, and a leftover of an interrupted run is reused.
  const std::string temp = path + ".tmp";
  bool opened = false;
  if (fillTemp(temp, pieces, opened) && ::rename(temp.c_str(), path.c_str()) == 0) {
    syncFolder(folderOf(path));
    return true;
  }
  if (opened) ::unlink(temp.c_str());
  return fail(err, "cannot write ", path);
}

}  // namespace velku
