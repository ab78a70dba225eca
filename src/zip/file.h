// Whole-file reading and the one safe way of writing a file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velku {

// Reads a regular file whole. On failure sets err to "cannot read " and the
// path and returns false.
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes, std::string& err);

// Writes bytes to path through a temporary file in the same folder, flushed
// to disk and renamed over the target, so the old file survives any failure
// and no temporary file is left behind. On failure sets err to
// "cannot write " and the path and returns false.
[[nodiscard]] bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string& err);

// The same for a file made of several pieces, written one after another
// without first being joined in memory.
[[nodiscard]] bool writeFileAtomic(const std::string& path, std::span<const std::string_view> pieces,
                                   std::string& err);

}  // namespace velku
