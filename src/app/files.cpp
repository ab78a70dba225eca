#include "app/files.h"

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

}  // namespace velku
