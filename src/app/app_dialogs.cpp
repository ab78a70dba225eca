// The file dialogs and what their answers do, and opening documents and
// links with the desktop's handler.
#include "app/app.h"
#include "app/files.h"

namespace velku {

// Until the native dialogs are wired, the words that need one say so
// instead of pretending the word does not exist.
void App::askForFile(const std::string& action) { setFlash(action + ": not available yet"); }

void App::openDocument() { setFlash("opendoc: not available yet"); }

void App::openLink(NodeId) { setFlash("openlink: not available yet"); }

// Documents over 64 MB are better linked than carried: every save and every
// undo step with documents would move them.
void App::attachFile(NodeId id, const std::string& file) {
  if (!map.find(id)) return setFlash("drop it on a node");
  std::string bytes;
  if (!slurpFile(file, bytes)) return setFlash("cannot read " + baseName(file));
  if (bytes.size() > (std::size_t(64) << 20)) return setFlash(baseName(file) + " is over 64 MB -- use ctrl U to link it");
  beginStep(true);
  const std::string name = map.attach(id, baseName(file), std::move(bytes));
  Node& n = *map.find(id);
  n.h = layoutOf(n).height;
  endStep("attach " + name, true);
  setFlash("embedded " + name);
}

}  // namespace velku
