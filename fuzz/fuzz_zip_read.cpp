// Reads arbitrary bytes as an archive, from memory and from a file. Both
// forms must agree; whatever is read must survive being written and read
// back unchanged; a failure must say why.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zip/zip.h"

namespace {

using namespace velku::zip;

// An in-memory file that holds the input, so the file form can read it.
const std::string& fileWith(const unsigned char* data, std::size_t size) {
  static const int fd = memfd_create("fuzz_zip_read", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size))) std::abort();
  return path;
}

bool same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].data != b[i].data || a[i].crc != b[i].crc) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::vector<Entry> entries, fromFile;
  std::string err, fileErr;
  const std::string& path = fileWith(data, size);
  const bool ok = read(std::string_view(reinterpret_cast<const char*>(data), size), path, entries, err);
  if (read(path, fromFile, fileErr) != ok || fileErr != err || !same(fromFile, entries)) std::abort();
  if (!ok) {
    if (err.empty()) std::abort();
    return 0;
  }
  std::string archive;
  if (!build("again", entries, archive, err)) std::abort();
  std::vector<Entry> again;
  if (!read(archive, "again", again, err) || again.size() != entries.size()) std::abort();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (again[i].name != entries[i].name || again[i].data != entries[i].data || !crcMatches(again[i])) std::abort();
  return 0;
}
