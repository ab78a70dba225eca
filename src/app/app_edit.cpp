// Closing the in-place editor (keeping or dropping its text), dropping an
// open step, and the ":" command words that work so far.
#include "app/app.h"

namespace velku {

// Abandons the open step: its flag and what it gathered are cleared, so nothing of it gets
// recorded.
void App::dropStep() {
  stepOpen = false;
  pendingText.clear();
  pendingDocs.clear();
}

void App::commitEdit() {
  if (!editing) return;
  editing = false;
  SDL_StopTextInput(window);
  if (Node* n = map.find(editId)) {
    std::string& field = editBody ? n->body : n->title;
    // Only a changed text marks the map dirty, so opening and closing the editor on a node leaves
    // the map clean.
    if (field != editBuf) {
      field = editBuf;
      map.dirty = true;
    }
    // The height is taken from the layout again even when the text did not change.
    n->h = layoutOf(*n).height;
  }
  dropStep();
}

void App::cancelEdit() {
  if (!editing) return;
  editing = false;
  SDL_StopTextInput(window);
  dropStep();
}

void App::exCommand(const std::string& line) {
  // Leading blanks are skipped; the word runs to the next space and the rest is the argument, so "
  // w a.vkmap" gives "w" and "a.vkmap".
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  std::string rest = line.substr(start);
  size_t blank = rest.find(' ');
  std::string word = rest.substr(0, blank);
  std::string arg = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  if (word == "q" || word == "quit") {
    if (confirmDiscard()) running = false;
  } else if (word == "q!" || word == "quit!") {
    // The "!" forms quit without the unsaved-changes question.
    running = false;
  } else if ((word == "w" || word == "save") && (!arg.empty() || !path.empty())) {
    (void)doSave(arg.empty() ? path : arg);
  } else if ((word == "e" || word == "open") && !arg.empty()) {
    if (confirmDiscard()) doOpen(arg);
  } else if (word == "fit") {
    fitAll();
  } else {
    // A "w" with no argument on a map without a path, or an "e" with no argument, ends here too.
    setFlash("no such command: " + word + " (:help)");
  }
}

}  // namespace velku
