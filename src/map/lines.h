// Small text helpers shared by the map's text form and the outline.
#pragma once

#include <string>
#include <vector>

namespace velku {

// Lines ended by line feeds, empty ones included; carriage returns are
// dropped; a last line without a line feed counts only when not empty.
std::vector<std::string> splitLines(const std::string& s);

// Removes spaces, tabs and carriage returns from both ends.
std::string trim(const std::string& s);

}  // namespace velku
