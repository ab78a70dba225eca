// Small helpers on files and paths shared by the batch modes, the printer
// and the application.
#pragma once

#include <string>

namespace velku {

// Reads a whole regular file; false when it cannot be read completely.
[[nodiscard]] bool slurpFile(const std::string& path, std::string& bytes);

// The part after the last "/" or "\" (the whole path when there is none).
std::string baseName(const std::string& path);

// baseName without its last "." and what follows it.
std::string stem(const std::string& path);

}  // namespace velku
