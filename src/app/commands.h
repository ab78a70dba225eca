// The words of the ":" command line, in the order they are matched, for
// the help screen and for anything that lists them.
#pragma once

#include <string>
#include <vector>

namespace velku {

struct CommandWord {
  const char* word;
  const char* help;  // what it does; empty for a synonym of the word before
};

const std::vector<CommandWord>& commandWords();

// The names "set" knows, in its table's order.
std::vector<std::string> settingNames();

class App;
// The state of a switch of "set" (dots, bodies, ...); false for a name
// that is no switch.
bool switchState(App& app, const std::string& name, bool& on);

}  // namespace velku
