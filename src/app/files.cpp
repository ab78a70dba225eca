#include "app/files.h"

#include <cstdlib>

#include "app/report.h"
#include "map/map.h"
#include "zip/file.h"

namespace velku {

bool slurpFile(const std::string& path, std::string& bytes) {
  std::string err;
  return readWholeFile(path, bytes, err);
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& path) {
  std::string base = baseName(path);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string fileNameOf(const std::string& docName) { return safeName(baseName(docName)); }

std::string privateTempFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velku-mapper-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  return folder;
}

int extractDocuments(const Map& map, const std::string& folder, const std::string& mapPath,
                     const std::function<void(const std::string&)>& failed) {
  int written = 0;
  std::string err;
  for (const Doc& d : map.docs) {
    const std::string target = folder + "/" + fileNameOf(d.name);
    if (!mapPath.empty() && sameFile(target, mapPath)) failed(mapRefusal(mapPath));
    else if (d.bytes.fetch(err) && writeFileAtomic(target, d.bytes, err)) ++written;
    else failed(err);
  }
  return written;
}

}  // namespace velku
