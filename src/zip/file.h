// Whole-file reading and the one safe way of writing a file.
#pragma once

#include <string>

namespace velku {

// Reads a regular file whole. On failure sets err to "cannot read " and the
// path and returns false.
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes, std::string& err);

// Writes bytes to path through a temporary file in the same folder, flushed
// to disk and renamed over the target, so the old file survives any failure
// and no temporary file is left behind. On failure sets err to
// "cannot write " and the path and returns false.
[[nodiscard]] bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string& err);

}  // namespace velku
