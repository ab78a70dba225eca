// The words of the ":" command line, in the order they are matched, for
// the help screen and for anything that lists them.
#pragma once

#include <vector>

namespace velku {

struct CommandWord {
  const char* word;
  const char* help;  // what it does; empty for a synonym of the word before
};

const std::vector<CommandWord>& commandWords();

}  // namespace velku
