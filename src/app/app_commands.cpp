// The ":" command interpreter: the words that work so far (quitting,
// saving, opening, a new map, fitting the view).
#include "app/app.h"

namespace velku {

void App::exCommand(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  std::string rest = line.substr(start);
  size_t blank = rest.find(' ');
  std::string word = rest.substr(0, blank);
  std::string arg = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  if (word == "q" || word == "quit") {
    if (confirmDiscard()) running = false;
  } else if (word == "q!" || word == "quit!") {
    running = false;
  } else if ((word == "w" || word == "save") && (!arg.empty() || !path.empty())) {
    (void)doSave(arg.empty() ? path : arg);
  } else if ((word == "e" || word == "open") && !arg.empty()) {
    if (confirmDiscard()) doOpen(arg);
  } else if (word == "new") {
    if (confirmDiscard()) newMap();
  } else if (word == "fit") {
    fitAll();
  } else {
    setFlash("no such command: " + word + " (:help)");
  }
}

}  // namespace velku
