// The file dialogs and what their answers do, and opening documents and
// links with the desktop's handler.
#include "app/app.h"

namespace velku {

// Until the native dialogs are wired, the words that need one say so
// instead of pretending the word does not exist.
void App::askForFile(const std::string& action) { setFlash(action + ": not available yet"); }

void App::openDocument() { setFlash("opendoc: not available yet"); }

void App::openLink(NodeId) { setFlash("openlink: not available yet"); }

}  // namespace velku
