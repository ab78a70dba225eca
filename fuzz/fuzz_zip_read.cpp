// Reads arbitrary bytes as an archive. Whatever is read must survive being
// written and read back unchanged; a failure must say why.
#include <cstdlib>
#include <string>
#include <vector>

#include "zip/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace velku::zip;
  std::vector<Entry> entries;
  std::string err;
  if (!read(std::string_view(reinterpret_cast<const char*>(data), size), "input", entries, err)) {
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
