// The interactive application: one App owns the open map, the settings, the
// text engine, the window and renderer and every piece of interface state.
// Its methods live in files by concern:
//   app_state.cpp     construction, shutdown, flash, main loop, initFonts
//   app_input.cpp     event dispatch, pointer gestures, wheel, dropped files
//   app_keys.cpp      the key map (as tables), text input, search, copy
//   app_canvas.cpp    the frame: grid, links, nodes, glyph batch, zoom and fit
//   app_layout.cpp    node layouts and text wrapping
//   app_overlays.cpp  status line, editor box, help screen, startup mark
//   app_menu.cpp      the menu table, the bar, the open panel and their pointer rules
//   app_files.cpp     opening, saving, the unsaved-changes question, printing
//   app_select.cpp    selection, arrow-key navigation, nudging, search matches
//   app_editor.cpp    the in-place editor: begin, commit, cancel
//   app_actions.cpp   creating, deleting, recolouring, collapsing and tidying nodes
//   app_undo.cpp      undo steps, snapshots, undo and redo, the reset for a new map
//   app_commands.cpp  the ":" command words and the "set" switches, as tables
//   app_dialogs.cpp   file dialogs, documents and links
//   app_papers.cpp    documents' text: the reading worker, ":grep" and its results panel
//   app_preview.cpp   a document read in place: pages rendered off the main thread, or its text
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/modes.h"
#include "app/papers_view.h"
#include "app/preview_view.h"
#include "app/shared_text.h"
#include "map/map.h"
#include "text/config.h"
#include "text/text_engine.h"

namespace velku {

// A node's title and body wrapped for the canvas, and the height they need.
struct Layout {
  std::vector<std::string> titleLines;
  std::vector<std::string> bodyLines;  // empty when bodies are hidden
  float height = 0;                    // world units
  std::string key;                     // the inputs these lines came from
};

enum class DragMode : std::int32_t { None = 0, Move = 1, Pan = 2, Band = 3, Link = 4 };

struct DragItem {
  NodeId id = 0;
  float x = 0, y = 0;  // where the node stood when the move began
};

// One glyph of the startup mark's drifting field.
struct RuneParticle {
  std::uint32_t glyph = 0;  // glyph index in the rune face
  bool across = false;      // drifts left to right; otherwise falls
  float lane = 0;           // fixed place across the drift, 0..1
  float phase = 0;          // start of drift and sway, 0..1
  float speed = 0;          // window crossings per second
  float sway = 0;           // sideways amplitude, pixels
  float swayRate = 0;       // sway cycles per second
  float size = 1;           // picture scale
  float angle = 0;          // rotation at time 0, radians
  float spin = 0;           // radians per second
  float alpha = 0;          // base opacity
};

// The zoom the user may choose, from far out to close up.
inline constexpr float kMinZoom = 0.2f, kMaxZoom = 5.f;

class App {
 public:
  // A map text kept by the history. Texts are never changed once kept, so
  // a step's "before" that equals the previous step's "after" (the usual
  // case) is the same text, kept once; and a text that differs from the one
  // before it in a few lines shares the rest of its pieces with it.
  using Snapshot = std::shared_ptr<const SharedText>;

  struct Step {
    Snapshot before, after;  // map text around the change
    bool withDocs = false;
    std::vector<Doc> docsBefore, docsAfter;
    std::string label;
  };

  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ===== document =====
  Map map;                          // the open map
  std::string path;                 // its file; empty when never saved
  Config cfg;                       // the settings
  TextEngine text;                  // shaping, glyph cache, atlas

  // ===== window =====
  SDL_Window* window = nullptr;     // the one window
  SDL_Renderer* renderer = nullptr; // its renderer
  std::string prefPath;             // preferences folder with separator, or empty

  // ===== view =====
  int viewW = 1280, viewH = 800;    // render output in pixels, read every frame
  float displayScale = 1;           // the window's display scale
  float zoom = 1;                   // the user's zoom
  float scale = 1;                  // pixels per world unit: displayScale x zoom
  float pixelRatio = 1;             // render pixels per window coordinate
  float menuBarH = 0, statusBarH = 0;  // band heights in pixels, set every frame
  float panX = 0, panY = 0;         // world point at the canvas's top left

  // ===== selection =====
  std::vector<NodeId> selection;    // in selection order
  NodeId focus = 0;                 // node the keys act on; 0 for none

  // ===== in-place editor =====
  bool editing = false;             // the editor is open
  bool editBody = false;            // on the body (else the title)
  NodeId editId = 0;                // node being edited
  std::string editBuf;              // its text
  size_t editCursor = 0;            // byte offset at a character boundary
  bool editFresh = false;           // the node was made for this edit (createNode)

  // ===== pointer gesture =====
  DragMode drag = DragMode::None;   // gesture in progress
  float dragX0 = 0, dragY0 = 0;     // start (world; last pixel for Pan)
  float dragX1 = 0, dragY1 = 0;     // moving corner of a band, world
  NodeId linkFrom = 0;              // start of a link gesture
  std::vector<DragItem> dragList;   // positions when a move began
  bool dragMoved = false;           // the move passed its threshold

  // ===== command line and search =====
  bool cmdOpen = false;             // the command line is open
  char cmdPrefix = ':';             // ':' command, '/' search
  std::string cmdText;              // typed text
  size_t cmdCursor = 0;             // its cursor
  std::string cmdHint;              // shown after the text in parentheses
  std::string findText;             // last search; empty when none is active
  std::vector<NodeId> matches;      // nodes that matched, map order
  size_t matchIndex = 0;            // current match

  // ===== menus, help, status =====
  int menuOpen = -1;                // open menu, -1 for none
  int menuHover = -1;               // hovered item, -1 for none
  bool showHelp = false;            // help screen over the canvas
  bool swallowText = false;         // drop the next text-input event
  std::string flash;                // status message
  std::uint64_t flashAt = 0;        // SDL_GetTicks when it was set
  bool flashShown = false;          // the last frame showed the message
  std::uint64_t flashShownAt = 0;   // flashAt of the message it showed
  bool framed = false;              // a frame has been drawn since the start
  std::vector<int> boxAnswers;      // button ids that the next message boxes answer
                                    // with, without showing them (tests)

  // ===== documents' text =====
  PapersView papers;                // the search index, its worker and the results panel
  PreviewView preview;              // a document shown in place of the map

  // ===== history =====
  std::vector<Step> undoStack;      // oldest first
  std::vector<Step> redoStack;
  std::string pendingText;          // map text when the open step began
  std::vector<Doc> pendingDocs;     // documents when the open step began
  bool pendingWithDocs = false;     // pendingDocs holds the store (it may be empty)
  bool stepOpen = false;            // an undo step is open

  // ===== caches =====
  std::vector<std::pair<std::size_t, std::size_t>> edgeEnds;  // drawEdges: where each link's
                                    // ends were found in the node list last frame
  std::vector<SDL_Vertex> verts;    // glyph quads of the current batch
  std::vector<int> indices;
  bool knownPixels = false;         // GPU renderer, SDL's default lines, no scaling: the
                                    // canvas knows which pixels each shape covers (set every frame)
  std::vector<SDL_FRect> lineRects; // scratch of drawLines: one segment's runs
  std::vector<SDL_FPoint> linePixels;  // and its pixels
  std::vector<SDL_FRect> roundRows; // scratch of fillRound
  std::unordered_map<NodeId, Layout> layouts;  // wrapped text per node
  std::string layoutShaping;        // the title and body faces the layouts were made with
  std::vector<RuneParticle> runeGlyphs;        // the startup mark's field
  bool runesRunic = false;          // the field is true runes
  size_t runeCount = 0;             // glyphs in the rune set
  std::uint64_t splashStart = 0, splashEnd = 0;  // startup mark; end 0: none
  bool running = true;              // the main loop goes on while true

  // app_state.cpp
  void shutdown();
  void setFlash(std::string message);
  bool flashFresh() const;  // the status message is still to be shown
  void run();
  bool frameDue(bool handledEvents) const;  // something on screen may have changed
  [[nodiscard]] bool initFonts(std::string& err);
  void buildRunes(const std::vector<std::uint32_t>& set);
  void refreshHeights();  // every node's h from its layout; leaves dirty alone

  // app_input.cpp
  void handle(const SDL_Event& e);
  void displayCheck();
  void keepTextInput();  // text input on while the window has the keyboard
  SDL_FPoint toWorld(float px, float py) const;  // a pixel of the window to the world
  SDL_FPoint toScreen(float x, float y) const;   // a world point to its pixel

  // app_keys.cpp
  void onKey(SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mods, bool down);
  void onText(const char* typed);
  void runSearch(const std::string& typed);  // the "/" line's Return
  void copySelection();
  void selectAll();  // every node not hidden by a collapsed ancestor

  // app_canvas.cpp
  void render();     // drawFrame, then present
  void drawFrame();  // the whole frame into the back buffer
  void measureView();  // output size, pixel ratio and band heights, as a frame sees them
  void drawNode(const Node& n);
  void drawEdges(const std::vector<bool>& hidden);
  void drawGlyphs(FaceSlot slot, const ShapedLine& line, float x, float baseline, Color c,
                  float alpha);
  void drawText(FaceSlot slot, std::string_view s, float x, float baseline, Color c,
                float alpha = 1);
  void flushGlyphs();
  void fillRect(float x, float y, float w, float h, Color c);
  void drawLines(const SDL_FPoint* points, int count);  // as SDL_RenderLines draws them
  void fillRound(float x, float y, float w, float h, float r, Color c, float alpha);
  // fillRound leaving out the pixels whose centres lie in hole.
  void fillRoundAround(float x, float y, float w, float h, float r, Color c, float alpha,
                       const SDL_Rect& hole);
  void strokeRound(float x, float y, float w, float h, float r, Color c, float t, float alpha);
  void setZoom(float z, float ax, float ay);
  void fitAll();
  void centreOnOrigin();  // the world origin in the middle of the canvas

  // app_layout.cpp
  const Layout& layoutOf(const Node& n);
  void measure(Node& n);  // the node's h from its layout
  std::vector<std::string> wrapText(FaceSlot slot, std::string_view s, float maxW);
  float textWidth(FaceSlot slot, std::string_view s);

  // app_overlays.cpp
  void drawStatus();
  float drawEditor(float x, float y, float w, FaceSlot slot);
  void drawHelp();
  void drawSplash();

  // app_menu.cpp
  void menuTitleRect(int menu, float& x, float& w);  // a title's text in the bar
  void menuPanelRect(int menu, float& x, float& y, float& w, float& h);  // its open panel
  void drawMenuBar();
  void drawMenuPanel();  // the open menu, over the status line
  bool menuPress(float px, float py);  // a press with a menu open or on the bar; true when it is used up
  void menuMotion(float px, float py); // the pointer moved while a menu is open

  // app_files.cpp
  void doOpen(const std::string& file);
  bool doSave(const std::string& file);
  bool confirmDiscard();
  void exportPdf(const std::string& file);  // prints the map; the result in the status line

  // app_select.cpp
  void select(NodeId id);
  void navigate(int dx, int dy);
  void nudge(int dx, int dy);
  void jumpToMatch(int delta);
  float canvasHeight() const;  // pixels between the menu bar and the status line, at least 1
  void scrollIntoView(const Node& n);

  // app_editor.cpp
  void beginEdit(NodeId id, bool body);
  void commitEdit();
  void cancelEdit();

  // app_actions.cpp
  void createNode(float x, float y, NodeId parent, const std::string& label);
  void addSibling();
  void addChild();
  void deleteSelection();
  void cycleAccent();
  void toggleCollapse();
  void tidyFrom();

  // app_undo.cpp
  void beginStep(bool withDocs);
  void endStep(const std::string& label, bool withDocs);
  void dropStep();  // abandons the open step; nothing is recorded
  [[nodiscard]] bool applySnapshot(const std::string& snapshot, const std::vector<Doc>* docs);
  void doUndo();
  void doRedo();
  void settleStep();  // closes the editor or move that holds a step open, as if finished
  void resetMapState();  // before another map replaces the open one
  void newMap();         // an empty, untitled map centred on the world origin

  // app_commands.cpp
  void exCommand(const std::string& line);
  void doSet(const std::string& arg);  // the argument of "set"
  void openCommandLine(char prefix, const std::string& text, const std::string& hint);

  // app_dialogs.cpp
  void askForFile(const std::string& action);  // the dialog for an action word
  // The dialogs' callback, on any thread: touches nothing of the App and
  // hands a chosen file to the main thread as a dialogEvent.
  static void SDLCALL dialogDone(void* request, const char* const* files, int filter);
  static Uint32 dialogEvent();                  // the event type of dialog answers
  void onDialogAnswer(const SDL_UserEvent& e);  // a dialogEvent: its request is taken over
  // Carries out an action word with the chosen file; node is the node an
  // "attach" dialog was opened for.
  void onFileChosen(const std::string& action, const std::string& file, NodeId node = 0);
  void importFrom(const std::string& file);    // adds an outline's nodes, as one step
  void extractTo(const std::string& folder);   // writes every document into the folder
  // A file to embed, refused over 64 MB before it is read; false after
  // flashing why.
  [[nodiscard]] bool readDocument(const std::string& file, std::string& bytes);
  void attachFile(NodeId id, const std::string& file);  // embeds a file on the node
  // A warning box with two buttons, stay (id 1) and go (id 0): true when go
  // is chosen. A scripted answer in boxAnswers is taken first, when one waits.
  bool askToGoOn(const std::string& message, const char* stay, const char* go);
  bool confirmRun(const std::string& name);    // the question before a file that may run a program
  std::string cacheFolder() const;             // where opened documents are copied
  void openDocument();                         // the focused node's first document
  void openLink(NodeId id);                    // the node's link

  // app_papers.cpp
  void syncPapers();        // starts reading the documents the index lacks; cheap when none
  void stopPapers();        // ends the worker and waits for it (before shutdown)
  static Uint32 paperEvent();                  // the event type of the worker's results
  void onPaperResult(const SDL_UserEvent& e);  // a paperEvent: one document read
  std::string paperProgress() const;           // "reading documents 3 of 20", or empty
  void grep(const std::string& words);         // searches the documents and opens the panel
  void grepKey(SDL_Keycode key, SDL_Keymod mods);  // a key while the panel is open
  void grepChoose(bool read);                  // Return (with Shift: the preview) on the current row
  void drawGrep();

  // app_preview.cpp
  // Shows the node's document (its first when name is empty) from page.
  void openPreview(NodeId id, const std::string& name, int page);
  void closePreview();
  static Uint32 previewEvent();                  // the event type of the preview's worker
  void onPreviewResult(const SDL_UserEvent& e);  // a previewEvent: the document opened, or a page
  void previewKey(SDL_Keycode key, SDL_Keymod mods);
  void previewWheel(float dy);
  void drawPreview();
};

// What a file dialog was opened for and, once it answers, the file chosen.
struct DialogRequest {
  std::string action;  // the action word
  NodeId node = 0;     // "attach": the node that had the focus when the dialog opened
  std::string file;    // the chosen file, set by App::dialogDone
};

// window_start.cpp: SDL, the window and renderer; false with SDL's message.
[[nodiscard]] bool startWindow(App& app, std::string& err);

// shot.cpp: the screenshot mode after the window start; the exit status.
int shotMode(App& app, const WindowOptions& options);
// The pieces of a --do script, in order, with the empty ones kept.
std::vector<std::string> scriptPieces(const std::string& script);
// Runs a --do script, echoing each step on standard error.
void runScript(App& app, const std::string& script);

}  // namespace velku
