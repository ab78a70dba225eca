// The reader's byte sources: a view of memory, and a file read with pread
// straight into the strings that keep the bytes.
#include "zip/source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/crc32.h"
#include "files/fail.h"
#include "files/file.h"
#include "zip/zip.h"

namespace velku::zip {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kChunk = std::size_t(256) << 10;  // fits the cache between zeroing and overwriting
constexpr std::size_t kPiece = std::size_t(1) << 20;    // what a streamed CRC reads at a time

class FileSource final : public Source {
 public:
  FileSource(int fd, const struct stat& st, std::string path)
      : fd_(fd), size_(std::uint64_t(st.st_size)), opened_(st), path_(std::move(path)) {}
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
  bool crcOf(std::uint64_t off, std::uint64_t n, std::uint32_t& crc, std::string& err);
  bool reads(std::uint64_t dev, std::uint64_t ino) const override {
    return opened_.st_dev == dev_t(dev) && opened_.st_ino == ino_t(ino);
  }

 private:
  bool readAt(char* to, std::size_t n, std::uint64_t off);

  int fd_;
  std::uint64_t size_;
  struct stat opened_;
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

// One buffer, reused and never zeroed, small enough that the CRC reads
// what pread just wrote from the cache: a streamed check then costs little
// more than reading the file.
bool FileSource::crcOf(std::uint64_t off, std::uint64_t n, std::uint32_t& crc, std::string& err) {
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  crc = 0;
  for (std::uint64_t done = 0; done < n;) {
    const std::size_t k = std::size_t(std::min<std::uint64_t>(kChunk, n - done));
    if (!readAt(buffer.get(), k, off + done)) return fail(err, "cannot read " + path_);
    crc = crc32Update(crc, buffer.get(), k);
    done += k;
  }
  return true;
}

// The deferred members still to be read, so that a file about to be written
// in place can have them read first.
struct Waiting {
  std::mutex mutex;
  std::vector<std::weak_ptr<const Deferred>> list;
  std::size_t pruneAt = 64;
};

Waiting& waiting() {
  static Waiting w;
  return w;
}

}  // namespace

Deferred::Deferred(std::shared_ptr<Source> src, std::uint64_t off, std::size_t n, std::uint32_t crc, std::string name,
                   std::string label)
    : off_(off),
      size_(n),
      crc_(crc),
      name_(std::move(name)),
      label_(std::move(label)),
      src_(std::move(src)),
      expect_(crc) {}

std::shared_ptr<const Deferred> Deferred::make(std::shared_ptr<Source> src, std::uint64_t off, std::size_t n,
                                               std::uint32_t crc, std::string name, std::string label) {
  // A write in place into the file reads the members left in it first.
  static const bool hooked = (beforeOverwrite(&Deferred::settleFile), true);
  (void)hooked;
  std::shared_ptr<const Deferred> d(new Deferred(std::move(src), off, n, crc, std::move(name), std::move(label)));
  Waiting& w = waiting();
  const std::lock_guard<std::mutex> hold(w.mutex);
  if (w.list.size() >= w.pruneAt) {
    std::erase_if(w.list, [](const std::weak_ptr<const Deferred>& p) { return p.expired(); });
    w.pruneAt = std::max<std::size_t>(64, 2 * w.list.size());
  }
  w.list.push_back(d);
  return d;
}

void Deferred::settle() const {
  if (done_) return;
  done_ = true;
  if (!src_->copy(off_, size_, bytes_, error_)) {
    error_ = "cannot read " + name_ + " from " + label_;
  } else if (crc32(bytes_.data(), bytes_.size()) != expect_) {
    bytes_ = std::string();
    error_ = "cannot read " + name_ + " from " + label_ + ": the file changed since it was opened";
  }
  src_.reset();
}

bool Deferred::take(std::string_view& out, std::uint32_t& actual, std::string& err) const {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!done_) {
    done_ = true;
    if (!src_->copy(off_, size_, bytes_, error_)) error_ = "cannot read " + name_ + " from " + label_;
    src_.reset();
  }
  if (!error_.empty()) return fail(err, error_);
  out = bytes_;
  actual = expect_ = crc32(bytes_.data(), bytes_.size());
  return true;
}

bool Deferred::checkCrc(std::uint32_t& actual, std::string& err) const {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (done_) {
    if (!error_.empty()) return fail(err, error_);
    actual = crc32(bytes_.data(), bytes_.size());
    return true;
  }
  if (!crcOf(*src_, off_, size_, actual, err)) return fail(err, "cannot read " + name_ + " from " + label_);
  expect_ = actual;
  return true;
}

bool Deferred::fetch(std::string_view& out, std::string& err) const {
  const std::lock_guard<std::mutex> hold(mutex_);
  settle();
  if (!error_.empty()) {
    err = error_;
    return false;
  }
  out = bytes_;
  return true;
}

void Deferred::settleFile(std::uint64_t dev, std::uint64_t ino) {
  std::vector<std::shared_ptr<const Deferred>> due;
  {
    Waiting& w = waiting();
    const std::lock_guard<std::mutex> hold(w.mutex);
    for (const std::weak_ptr<const Deferred>& p : w.list)
      if (auto d = p.lock()) due.push_back(std::move(d));
  }
  for (const auto& d : due) {
    const std::lock_guard<std::mutex> hold(d->mutex_);
    if (!d->done_ && d->src_->reads(dev, ino)) d->settle();
  }
}

bool crcOf(Source& src, std::uint64_t off, std::uint64_t n, std::uint32_t& crc, std::string& err) {
  if (auto* file = dynamic_cast<FileSource*>(&src)) return file->crcOf(off, n, crc, err);
  std::string scratch;
  std::string_view piece;
  crc = 0;
  for (std::uint64_t done = 0; done < n;) {
    const std::size_t k = std::size_t(std::min<std::uint64_t>(kPiece, n - done));
    if (!src.view(off + done, k, scratch, piece, err)) return false;
    crc = crc32Update(crc, piece.data(), piece.size());
    done += k;
  }
  return true;
}

bool MemorySource::view(std::uint64_t off, std::size_t n, std::string&, std::string_view& out, std::string&) {
  out = bytes_.substr(std::size_t(off), n);
  return true;
}

bool MemorySource::copy(std::uint64_t off, std::size_t n, std::string& out, std::string&) {
  reserveFresh(out, n);
  out.assign(bytes_.data() + off, n);
  return true;
}

std::shared_ptr<Source> openFileSource(const std::string& path, std::string& err) {
  // Without waiting: a named pipe is refused at once instead of hanging
  // until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return std::make_shared<FileSource>(fd, st, path);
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
