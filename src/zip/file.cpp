// Whole-file reads and the safe write every file writer goes through.
#include "zip/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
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
bool fillTemp(const std::string& temp, const std::string& bytes, bool& opened) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  opened = fd >= 0;
  if (!opened) return false;
  const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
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
  // Past a file size limit the default action of SIGXFSZ ends the process
  // in the middle of the write; ignored, write() reports EFBIG and the
  // save fails cleanly instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // A fixed name beside the target: it lives on the same file system, so
  // the rename is atomic, and a leftover of an interrupted run is reused.
  const std::string temp = path + ".tmp";
  bool opened = false;
  if (fillTemp(temp, bytes, opened) && ::rename(temp.c_str(), path.c_str()) == 0) {
    syncFolder(folderOf(path));
    return true;
  }
  if (opened) ::unlink(temp.c_str());
  return fail(err, "cannot write ", path);
}

}  // namespace velku
