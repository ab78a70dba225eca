// The ":" command interpreter and the "set" switches, laid out as ordered
// tables so that a key, a menu row and a typed line reach the same word.
//
//   [helpers]   parsing a line, steps, the focused node, the selected link
//   [files]     quit, save, open, new, print, outline and the dialog words
//   [nodes]     node, edit, accent, raise, detach, width, ...
//   [links]     connect, link, disconnect, label, dash
//   [view]      fit, center, zoom, find, title, help
//   [edit]      undo, redo, paste
//   [tables]    commandWords, the settings of "set"
//   [entry]     exCommand, doSet, openCommandLine
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/commands.h"
#include "map/layout.h"
#include "papers/annot.h"
#include "text/config.h"

namespace velku {

namespace {

// [helpers] ------------------------------------------------------------------

// Runs change inside one undo step (joining one that is open) and closes
// it with label.
template <class Change>
void inStep(App& app, const std::string& label, Change change, bool withDocs = false) {
  // The change runs between beginStep and endStep so that its edits land in that step; withDocs
  // goes to both calls so the two ends agree on whether documents are part of the step.
  app.beginStep(withDocs);
  change();
  app.endStep(label, withDocs);
}

// Yields whatever map.find returns for the focus id, so each caller checks for null before
// touching the node.
Node* focused(App& app) { return app.map.find(app.focus); }

// A number as strtof reads it; what is not finite reads as 0, so that it
// is refused like any other bad value instead of reaching a conversion.
float readNumber(const std::string& text, bool& finite) {
  // With no end pointer, trailing text is ignored: "120px" reads 120, while "" or "abc" reads 0
  // and still counts as finite; "inf" or "nan" comes back as 0 with finite false.
  const float v = std::strtof(text.c_str(), nullptr);
  finite = std::isfinite(v);
  return finite ? v : 0;
}

// The link between the two selected nodes, or null after saying why not.
Edge* selectedLink(App& app) {
  // Exactly two are required because the link is looked up between the focus and the one other
  // selected node.
  if (app.selection.size() != 2) {
    app.setFlash("select exactly two linked nodes");
    return nullptr;
  }
  // The other end is whichever of the two entries is not the focus: with selection {7, 3} and
  // focus 3, other is 7.
  const NodeId other = app.selection[0] == app.focus ? app.selection[1] : app.selection[0];
  // A link is looked for in both directions, focus to other and then other to focus, so either way
  // round it was made is found.
  Edge* e = app.map.findEdge(app.focus, other);
  if (!e) e = app.map.findEdge(other, app.focus);
  if (!e) app.setFlash("those two are not linked");
  return e;
}

// The dialog words ask for a file through the dialogs of the window.
void ask(App& app, const char* action) { app.askForFile(action); }

// [files] --------------------------------------------------------------------

void quit(App& app, const std::string&) {
  // running is cleared only when confirmDiscard returns true.
  if (app.confirmDiscard("q!")) app.running = false;
}

// Leaving without asking throws the changes away, their recovery file too.
void quitNow(App& app, const std::string&) {
  // The recovery file is removed before the loop is told to stop, so nothing of the session is
  // left to offer back on the next start.
  app.removeRecovery();
  app.running = false;
}

void save(App& app, const std::string& arg) {
  // An explicit path wins, then the map's own path, and only a map with neither opens the dialog;
  // the save's result is not looked at here.
  if (!arg.empty()) (void)app.doSave(arg);
  else if (!app.path.empty()) (void)app.doSave(app.path);
  else ask(app, "save");
}

void saveAs(App& app, const std::string&) { ask(app, "save"); }

void saveAndQuit(App& app, const std::string&) {
  // Without a path the dialog opens and the app stays running; with one, running is cleared only
  // when doSave succeeds, so a failed save never quits.
  if (app.path.empty()) return ask(app, "save");
  if (app.doSave(app.path)) app.running = false;
}

void open(App& app, const std::string& arg) {
  // With no path the dialog opens at once, without confirmDiscard being asked first.
  if (arg.empty()) return ask(app, "open");
  if (app.confirmDiscard("e " + arg)) app.doOpen(arg);
}

void newMap(App& app, const std::string&) {
  if (app.confirmDiscard("new")) app.newMap();
}

void print(App& app, const std::string& arg) {
  // An empty argument asks for the target through the dialog; a path exports straight to it.
  if (arg.empty()) return ask(app, "pdf");
  app.exportPdf(arg);
}

void outline(App& app, const std::string& arg) {
  if (arg.empty()) return ask(app, "outline");
  // A typed path takes the same route as a path chosen in the dialog, through onFileChosen with
  // the "outline" action.
  app.onFileChosen("outline", arg);
}

// With a path, that file is imported at once (an outline or a reference
// list); without one, the dialog asks for it.
void import(App& app, const std::string& arg) {
  if (arg.empty()) return ask(app, "import");
  app.importFrom(arg);
}

void attach(App& app, const std::string&) {
  // The dialog opens only when a node has focus.
  if (!app.focus) return app.setFlash("select a node first");
  ask(app, "attach");
}

void openDoc(App& app, const std::string&) { app.openDocument(); }

void extract(App& app, const std::string&) { ask(app, "extract"); }

// The PDFs among the focused node's documents, their bytes fetched.
std::vector<const Doc*> pdfsOf(App& app, const Node& n) {
  std::vector<const Doc*> pdfs;
  for (const std::string& name : n.docs) {
    // A name is kept only if the map knows the document, its bytes fetch, and isPdf accepts it; a
    // failed fetch's error is dropped and that document skipped.
    const Doc* d = app.map.doc(name);
    std::string err;
    if (d && d->bytes.fetch(err) && isPdf(*d)) pdfs.push_back(d);
  }
  return pdfs;
}

// Highlights and notes of the focused node's PDFs become its children, in
// one step; those already there (same title and page) are not made again.
void notes(App& app, const std::string&) {
  if (!app.focus) return app.setFlash("select a node first");
  // Focus can name an id the map no longer finds, so the null case returns quietly.
  const Node* n = focused(app);
  if (!n) return;
  const std::vector<const Doc*> pdfs = pdfsOf(app, *n);
  if (pdfs.empty()) return app.setFlash("no PDF on this node");
  std::vector<PdfNote> all;
  std::string names, err;
  for (const Doc* d : pdfs) {
    std::vector<PdfNote> found;
    // The first PDF that fails to read stops the command with its error before any undo step
    // opens, so nothing is added.
    if (!readPdfNotes(d->name, d->bytes.view(), found, err)) return app.setFlash(err);
    all.insert(all.end(), found.begin(), found.end());
    names += (names.empty() ? "" : ", ") + d->name;
  }
  if (all.empty()) return app.setFlash("no notes in " + names);
  std::size_t added = 0;
  inStep(app, "notes", [&] {
    // Only when addNotes reports new nodes are all the focus's children measured and the subtree
    // tidied with the configured gaps.
    added = addNotes(app.map, app.focus, all);
    if (!added) return;
    for (NodeId child : app.map.childrenOf(app.focus)) app.measure(*app.map.find(child));
    velku::tidy(app.map, app.focus, app.cfg.tidy_gap_x, app.cfg.tidy_gap_y);
  });
  // added is read after the step, so a run that found only existing notes reports none new.
  app.setFlash(added ? std::to_string(added) + " notes from " + names : "no new notes in " + names);
}
void grep(App& app, const std::string& arg) { app.grep(arg); }
void damaged(App& app, const std::string&) { app.listDamaged(); }
void preview(App& app, const std::string&) { app.openPreview(app.focus, "", 0); }

// [nodes] --------------------------------------------------------------------

void node(App& app, const std::string&) {
  // Places the node at the map point under the middle of the canvas: with panX 100, viewW 800 and
  // scale 2, x is 100 + 400 / 2 = 300.
  app.createNode(app.panX + app.viewW / 2.f / app.scale, app.panY + app.canvasHeight() / 2 / app.scale, 0,
                 "new node", true);
}

void child(App& app, const std::string&) { app.addChild(); }
void sibling(App& app, const std::string&) { app.addSibling(); }
void remove(App& app, const std::string&) { app.deleteSelection(); }
void collapse(App& app, const std::string&) { app.toggleCollapse(); }
void tidy(App& app, const std::string&) { app.tidyFrom(); }

// "edit" and "text" set the title, "body" the body.
void edit(App& app, const std::string& arg, bool body) {
  if (!app.focus) return app.setFlash("select a node first");
  // No text opens the in-place editor on the title or the body instead of setting anything.
  if (arg.empty()) return app.beginEdit(app.focus, body);
  inStep(app, body ? "body" : "title", [&] {
    Node* n = focused(app);
    if (!n) return;
    // "-" empties only the body; a title given as "-" is taken literally.
    if (body) n->body = arg == "-" ? std::string() : arg;
    else n->title = arg;
    app.measure(*n);
  });
  app.setFlash(body ? "body set" : "titled");
}

void editTitle(App& app, const std::string& arg) { edit(app, arg, false); }
void editBody(App& app, const std::string& arg) { edit(app, arg, true); }

void accent(App& app, const std::string& arg) {
  if (arg.empty()) return app.cycleAccent();
  // Walks every accent from the first up to Dim and compares its name, so a new accent placed
  // before Dim is found here without change.
  for (int a = 0; a <= int(Accent::Dim); ++a) {
    if (arg != accentName(Accent(a))) continue;
    inStep(app, "accent", [&] {
      // Applies to every selected node found in the map, not only the focus.
      for (NodeId id : app.selection)
        if (Node* n = app.map.find(id)) n->accent = Accent(a);
    });
    return app.setFlash("accent " + arg);
  }
  app.setFlash("no such accent: " + arg + " (none, oxblood, gold, ember, vellum, dim)");
}

void raise(App& app, const std::string&) {
  inStep(app, "raise", [&] {
    // Nodes are raised in selection order, so the last one selected ends up in front.
    for (NodeId id : app.selection) app.map.raise(id);
  });
  app.setFlash("brought to front");
}

void lower(App& app, const std::string&) {
  inStep(app, "lower", [&] {
    for (NodeId id : app.selection) app.map.lower(id);
  });
  app.setFlash("sent to back");
}

void detach(App& app, const std::string&) {
  Node* n = focused(app);
  // The last document is taken, and its name is copied before the step because detaching changes
  // the node's docs list.
  if (!n || n->docs.empty()) return app.setFlash("no document on this node");
  const std::string name = n->docs.back();
  inStep(
      app, "detach",
      [&] {
        (void)app.map.detach(app.focus, name);
        // The node is looked up again after detaching, and measured only if it is still there.
        if (Node* still = focused(app)) app.measure(*still);
      },
      true);
  app.setFlash("detached " + name);
}

void width(App& app, const std::string& arg) {
  bool finite = false;
  const float w = readNumber(arg, finite);
  // Written as !(w >= 60) so a zero from unreadable text is refused too: "abc" reads 0 and "59.9"
  // both fail.
  if (!(w >= 60)) return app.setFlash("width must be at least 60");
  // Held to the range the settings file holds node_width to, so a width
  // set here survives the next start as it is.
  float low = 60, high = 60;
  // If settingRange knows no range for node_width there is no upper bound here.
  if (settingRange("node_width", low, high) && w > high)
    return app.setFlash("width must be at most " + std::to_string(int(high)));
  // With nothing selected only the default for new nodes changes, outside any undo step.
  if (app.selection.empty()) {
    app.cfg.node_width = w;
    return app.setFlash("new nodes are now that wide");
  }
  inStep(app, "width", [&] {
    for (NodeId id : app.selection) {
      if (Node* n = app.map.find(id)) {
        n->w = w;
        app.measure(*n);
      }
    }
  });
  char whole[64];
  // Truncated first so that 120.7 shows as 120 rather than rounding up to 121.
  std::snprintf(whole, sizeof whole, "%.0f", std::trunc(w));
  app.setFlash(std::to_string(app.selection.size()) + " resized to " + whole);
}

// [links] --------------------------------------------------------------------

void connect(App& app, const std::string&) {
  // The focus is the hub: every other selected node gets a link from it.
  if (app.selection.size() < 2) return app.setFlash("select two or more nodes: the first links to the rest");
  std::size_t made = 0;
  inStep(app, "link", [&] {
    // The focus itself is skipped, and made counts only the connect calls that report a new link.
    for (NodeId id : app.selection)
      if (id != app.focus && app.map.connect(app.focus, id, "")) ++made;
  });
  app.setFlash(made ? std::to_string(made) + " linked" : "already linked");
}

void link(App& app, const std::string& arg) {
  if (!app.focus) return app.setFlash("select a node first");
  if (arg.empty()) {
    const Node* n = focused(app);
    return app.openCommandLine(':', "link " + (n ? n->link : std::string()),
                               "a url, or a path to a file left where it is");
  }
  inStep(app, "link", [&] {
    if (Node* n = focused(app)) {
      n->link = arg == "-" ? std::string() : arg;
      app.measure(*n);
    }
  });
  app.setFlash(arg == "-" ? "link cleared" : "link set");
}

void disconnect(App& app, const std::string&) {
  if (app.selection.size() < 2) return app.setFlash("select the two nodes to unlink");
  std::size_t removed = 0;
  inStep(app, "unlink", [&] {
    // Every ordered pair is tried, so a link is found whichever way it runs, and each successful
    // disconnect adds to the count.
    for (NodeId a : app.selection)
      for (NodeId b : app.selection)
        if (a != b && app.map.disconnect(a, b)) ++removed;
  });
  app.setFlash(removed ? std::to_string(removed) + " unlinked" : "no link between those");
}

void label(App& app, const std::string& arg) {
  Edge* e = selectedLink(app);
  if (!e) return;
  // With no text the line reopens holding the current label so it can be edited in place.
  if (arg.empty()) return app.openCommandLine(':', "label " + e->label, "the words on the link");
  // "-" clears the label; any other text replaces it.
  inStep(app, "label", [&] { e->label = arg == "-" ? std::string() : arg; });
  app.setFlash(arg == "-" ? "label cleared" : "labelled");
}

void dash(App& app, const std::string&) {
  Edge* e = selectedLink(app);
  if (!e) return;
  // The old state is read before the step so the message matches what the flip produced.
  const bool was = e->dashed;
  inStep(app, "dash", [&] { e->dashed = !was; });
  app.setFlash(was ? "solid" : "dashed");
}

void openLink(App& app, const std::string&) { app.openLink(app.focus); }

// [view] ---------------------------------------------------------------------

void fit(App& app, const std::string&) { app.fitAll(); }

void center(App& app, const std::string&) {
  const Node* n = focused(app);
  if (!n) return;
  // The inverse of where node() places new nodes: pan is set so the node's centre falls in the
  // middle of the canvas.
  app.panX = n->x + n->w / 2 - app.viewW / 2.f / app.scale;
  app.panY = n->y + n->h / 2 - app.canvasHeight() / 2 / app.scale;
}

// Each step multiplies or divides the zoom by 1.15, so one zoomin followed by one zoomout returns
// to about the same zoom.
void zoomIn(App& app, const std::string&) { app.setZoom(app.zoom * 1.15f, -1, -1); }
void zoomOut(App& app, const std::string&) { app.setZoom(app.zoom / 1.15f, -1, -1); }
// The '/' prefix opens a search line; completeLine does nothing unless the prefix is ':'.
void find(App& app, const std::string& arg) { app.openCommandLine('/', arg, ""); }

void title(App& app, const std::string& arg) {
  // An empty argument only shows the title; setting it marks the map dirty directly, outside any
  // undo step.
  if (arg.empty()) return app.setFlash("map title: " + app.map.title);
  app.map.title = arg;
  app.map.dirty = true;
  app.setFlash("titled");
}

void help(App& app, const std::string&) { app.showHelp = !app.showHelp; }
void set(App& app, const std::string& arg) { app.doSet(arg); }

// [edit] ----------------------------------------------------------------------

void undo(App& app, const std::string&) { app.doUndo(); }
void redo(App& app, const std::string&) { app.doRedo(); }
void paste(App& app, const std::string&) { app.pasteText(); }

// [tables] -------------------------------------------------------------------

using Run = void (*)(App&, const std::string&);

// Pairs the word and its help text shown to completion and help with the handler that exCommand
// calls.
struct Command {
  CommandWord word;
  Run run;
};

// In the order the words are matched; synonyms are rows of their own.
const Command kCommands[] = {
    {{"q", "leave, asking about unsaved changes"}, quit},
    {{"quit", ""}, quit},
    {{"q!", "leave without asking"}, quitNow},
    {{"quit!", ""}, quitNow},
    {{"w", "save, or save to the path given"}, save},
    {{"save", ""}, save},
    {{"saveas", "save under another name"}, saveAs},
    {{"wq", "save and leave"}, saveAndQuit},
    {{"e", "open the map at the path given"}, open},
    {{"open", ""}, open},
    {{"new", "start an empty map"}, newMap},
    {{"pdf", "print to the path given"}, print},
    {{"print", ""}, print},
    {{"outline", "write the map as an outline"}, outline},
    {{"import", "add an outline's or a .bib file's nodes to the map"}, import},
    {{"attach", "embed a file on the node"}, attach},
    {{"opendoc", "open the node's first document"}, openDoc},
    {{"detach", "remove the node's last document"}, detach},
    {{"extract", "write every document into a folder"}, extract},
    {{"notes", "the node's PDF highlights and notes as children"}, notes},
    {{"grep", "search inside the documents"}, grep},
    {{"preview", "read the node's first document in the window"}, preview},
    {{"damaged", "list the documents that do not match their checksum"}, damaged},
    {{"node", "a new node in the middle"}, node},
    {{"child", "a new child of the node"}, child},
    {{"sibling", "a new sibling of the node"}, sibling},
    {{"edit", "edit the title, or set it to the text given"}, editTitle},
    {{"text", ""}, editTitle},
    {{"body", "edit the body, or set it (- empties it)"}, editBody},
    {{"delete", "delete the selected nodes"}, remove},
    {{"accent", "next accent, or the one named"}, accent},
    {{"collapse", "fold or unfold the node's children"}, collapse},
    {{"raise", "bring the selection to the front"}, raise},
    {{"lower", "send the selection to the back"}, lower},
    {{"connect", "link the node to the rest of the selection"}, connect},
    {{"link", "the node's web or file link (- clears it)"}, link},
    {{"disconnect", "remove the links among the selection"}, disconnect},
    {{"unlink", ""}, disconnect},
    {{"openlink", "open the node's link"}, openLink},
    {{"label", "the words on the link between two nodes"}, label},
    {{"dash", "dash or undash that link"}, dash},
    {{"tidy", "lay the tree out"}, tidy},
    {{"fit", "the whole map in view"}, fit},
    {{"center", "the node in the middle"}, center},
    {{"centre", ""}, center},
    {{"zoomin", "closer"}, zoomIn},
    {{"zoomout", "further"}, zoomOut},
    {{"find", "search titles, bodies, links and documents"}, find},
    {{"title", "show or set the map's title"}, title},
    {{"help", "the keys and these words"}, help},
    {{"set", "dots, bodies, curved, zen, zoom=, gapx=, gapy=, a4, landscape"}, set},
    {{"width", "the width of the selection, or of new nodes"}, width},
    {{"undo", "take back the last change"}, undo},
    {{"redo", "make it again"}, redo},
    {{"paste", "the clipboard's text as one new node"}, paste},
};

// The switches and values of "set".
struct Setting {
  const char* name;
  bool* flag;  // a switch, or null for a number
  // Used when flag is null; receives the parsed number after any range check.
  void (*number)(App&, float);
  const char* fileKey = nullptr;  // a number held to this settings key's range
};

// Built on each call because the switch rows point into this app's cfg.
Setting settingOf(App& app, const std::string& name) {
  const Setting table[] = {
      {"dots", &app.cfg.dots, nullptr},
      {"bodies", &app.cfg.show_bodies, nullptr},
      {"curved", &app.cfg.curved_edges, nullptr},
      {"zen", &app.cfg.zen, nullptr},
      {"zoom", nullptr, [](App& a, float v) { a.setZoom(v / 100, -1, -1); }},
      {"gapx", nullptr, [](App& a, float v) { a.cfg.tidy_gap_x = v; }, "tidy_gap_x"},
      {"gapy", nullptr, [](App& a, float v) { a.cfg.tidy_gap_y = v; }, "tidy_gap_y"},
      {"a4", &app.cfg.pdf_a4, nullptr},
      {"landscape", &app.cfg.pdf_landscape, nullptr},
  };
  for (const Setting& s : table)
    if (name == s.name) return s;
  // A null name marks an unknown setting, which doSet checks before anything else.
  return {nullptr, nullptr, nullptr};
}

// The names Tab offers after "set"; they are kept apart from the table in settingOf and are meant
// to list the same names.
constexpr const char* kSettingNames[] = {"dots", "bodies", "curved", "zen", "zoom", "gapx", "gapy", "a4", "landscape"};

// An empty value counts as on, so "set dots" turns dots on; "0", "no" or anything else turns it
// off.
bool truthy(const std::string& v) { return v == "1" || v == "yes" || v == "true" || v == "on" || v.empty(); }

}  // namespace

const std::vector<CommandWord>& commandWords() {
  // Built once on first use, in table order, so completion offers words in the order they are
  // matched.
  static const std::vector<CommandWord> words = [] {
    std::vector<CommandWord> out;
    for (const Command& c : kCommands) out.push_back(c.word);
    return out;
  }();
  return words;
}

std::vector<std::string> settingNames() { return {std::begin(kSettingNames), std::end(kSettingNames)}; }

// Returns false for number settings and unknown names, leaving on untouched.
bool switchState(App& app, const std::string& name, bool& on) {
  const Setting s = settingOf(app, name);
  // A number setting has a null flag and so reports false here, just as an unknown name does.
  if (!s.flag) return false;
  on = *s.flag;
  return true;
}

// [entry] --------------------------------------------------------------------

void App::exCommand(const std::string& line) {
  // Leading spaces are skipped; the word runs to the next space and the argument is everything
  // after that one space, kept as typed: "  w  a.map" gives word "w" and argument " a.map".
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  const std::size_t blank = line.find(' ', start);
  // When there is no space, blank - start is huge and substr takes the rest of the line.
  const std::string word = line.substr(start, blank - start);
  const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  for (const Command& c : kCommands) {
    // The first row whose word matches runs; none falls through to the message below.
    if (word == c.word.word) return c.run(*this, arg);
  }
  setFlash("no such command: " + word + " (:help)");
}

void App::doSet(const std::string& arg) {
  if (arg.empty()) return setFlash("set what? dots, bodies, curved, zen, zoom");
  std::string key = arg, value;
  bool toggle = false, off = false;
  // "=" is looked for first, so "zoom=150" splits into key and value; a trailing "!" counts only
  // when there is no "=".
  if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
    key = arg.substr(0, eq);
    value = arg.substr(eq + 1);
  } else if (arg.back() == '!') {
    key = arg.substr(0, arg.size() - 1);
    toggle = true;
  }
  // "nodots!" toggles dots: the toggle wins over the switch off, the
  // name is still the one after "no".
  std::string name = key;
  // "nodots" gives name "dots" with off set; a bare "no" leaves an empty name, which matches no
  // setting.
  if (key.size() >= 2 && key.starts_with("no")) {
    name = key.substr(2);
    off = !toggle;
  }
  const Setting s = settingOf(*this, name);
  if (!s.name) return setFlash("no such setting: " + name);
  if (s.flag) {
    *s.flag = toggle ? !*s.flag : !off && truthy(value);
  } else {
    bool finite = false;
    // An empty value reads as 0 and counts as finite; for zoom the number is a percentage, so
    // "zoom=150" reaches setZoom as 1.5.
    const float v = readNumber(value, finite);
    float low = 0, high = 0;
    // Only rows with a file key, gapx and gapy, are range-checked; zoom takes any finite value.
    const bool ranged = s.fileKey && settingRange(s.fileKey, low, high);
    // A value the settings file would cut back on the next start is refused
    // now, so that a tidy never places nodes at distances no file keeps.
    if (!finite || (ranged && (v < low || v > high))) return setFlash("not a number: " + value);
    s.number(*this, v);
  }
  // Showing or hiding bodies changes node heights, so cached layouts are dropped and heights
  // measured again.
  if (s.flag == &cfg.show_bodies) {
    layouts.clear();
    refreshHeights();
  }
  setFlash("set " + name);
}

void App::openCommandLine(char prefix, const std::string& initial, const std::string& hint) {
  cmdPrefix = prefix;
  cmdOpen = true;
  cmd.reset(initial);
  cmdHint = hint;
  // Clearing the choices makes the next Tab compute candidates afresh instead of cycling old ones.
  cmdChoices.clear();
  // Up then starts from the newest history line.
  cmdHistoryAt = cmdHistory.size();
}

}  // namespace velku
