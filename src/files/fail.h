// The last step of every check that refuses its input: the message goes to
// the caller's err and the check returns false, so a refusal is one line.
#pragma once

#include <string>
#include <utility>

namespace velku {

inline bool fail(std::string& err, std::string message) {
  err = std::move(message);
  return false;
}

}  // namespace velku
