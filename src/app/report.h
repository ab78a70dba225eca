// How the command-line modes end: a message on standard error and the exit
// status that goes with it.
#pragma once

#include <cstdio>
#include <string>

namespace velku {

// A failed operation: its message, status 1.
inline int failWith(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// An operand that is not there: "missing <what>", status 2.
inline int missingOperand(const char* what) {
  std::fprintf(stderr, "missing %s\n", what);
  return 2;
}

// An output path that names the map being read: writing there would put
// something else in place of the map and its documents.
inline std::string mapRefusal(const std::string& mapPath) { return "refusing to overwrite the map " + mapPath; }

}  // namespace velku
