// The reader's byte sources: a view of memory, and a file read with pread
// straight into the strings that keep the bytes.
#include "zip/source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velku::zip {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kChunk = std::size_t(256) << 10;  // fits the cache between zeroing and overwriting

class FileSource final : public Source {
 public:
  FileSource(int fd, std::uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  bool view(std::uint64_t off, std::size_t n, std::string& scratch, std::string_view& out, std::string& err) override {
    if (!copy(off, n, scratch, err)) return false;
    out = scratch;
    return true;
  }
  bool copy(std::uint64_t off, std::size_t n, std::string& out, std::string& err) override;

 private:
  bool readAt(char* to, std::size_t n, std::uint64_t off);

  int fd_;
  std::uint64_t size_;
  std::string path_;
};

bool FileSource::readAt(char* to, std::size_t n, std::uint64_t off) {
  while (n > 0) {
    const ssize_t got = ::pread(fd_, to, n, off_t(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got, off += std::uint64_t(got), n -= std::size_t(got);
  }
  return true;
}

// The string grows a chunk at a time and each chunk is read over right
// after it is zeroed, while it is still in the cache: the zeroing that
// resize cannot skip then costs little next to the copy itself.
bool FileSource::copy(std::uint64_t off, std::size_t n, std::string& out, std::string& err) {
  reserveFresh(out, n);
  while (out.size() < n) {
    const std::size_t at = out.size(), k = std::min(kChunk, n - at);
    out.resize(at + k);
    if (!readAt(out.data() + at, k, off + at)) {
      err = "cannot read " + path_;
      return false;
    }
  }
  return true;
}

}  // namespace

bool MemorySource::view(std::uint64_t off, std::size_t n, std::string&, std::string_view& out, std::string&) {
  out = bytes_.substr(std::size_t(off), n);
  return true;
}

bool MemorySource::copy(std::uint64_t off, std::size_t n, std::string& out, std::string&) {
  reserveFresh(out, n);
  out.assign(bytes_.data() + off, n);
  return true;
}

std::unique_ptr<Source> openFileSource(const std::string& path, std::string& err) {
  // Without waiting: a named pipe is refused at once instead of hanging
  // until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return std::make_unique<FileSource>(fd, std::uint64_t(st.st_size), path);
  }
  if (fd >= 0) ::close(fd);
  err = "cannot read " + path;
  return nullptr;
}

void reserveFresh(std::string& s, std::size_t n) {
  s.clear();
  if (n <= s.capacity()) return;
  s.reserve(n);
#ifdef MADV_HUGEPAGE
  if (n < 2 * kHugePage) return;
  // Only whole huge pages inside the buffer are marked; the hint is
  // harmless where the kernel does not follow it.
  const auto first = (reinterpret_cast<std::uintptr_t>(s.data()) + kHugePage - 1) & ~(kHugePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(s.data()) + n) & ~(kHugePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace velku::zip
