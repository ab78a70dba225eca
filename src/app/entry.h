// The two passes over the command line, apart so tests can call them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/modes.h"

namespace velku {

// Help, version or the first batch option: runs it and gives its status;
// nothing when the command line is for a window mode.
std::optional<int> firstPass(const std::vector<std::string>& args);

// The options of the window modes.
WindowOptions windowOptions(const std::vector<std::string>& args);

}  // namespace velku
