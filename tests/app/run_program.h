// Runs the built program with arguments and collects what it printed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support.h"

namespace velku::test {

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

std::ostream& operator<<(std::ostream& os, const Outcome& r);

// Runs build/velku-mapper with args, from the given working directory
// (the current one when empty), with extra "NAME=value" environment entries.
Outcome runProgram(const std::vector<std::string>& args, const std::string& cwd = {},
               const std::vector<std::string>& env = {});

}  // namespace velku::test
