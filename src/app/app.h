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
//   app_cmdline.cpp   the command line's history and Tab completion
//   app_clipboard.cpp copying, cutting and pasting nodes
//   app_recover.cpp   recovery files, and the map's file changed on disk
//   app_papers.cpp    documents' text: the reading worker, ":grep" and its results panel
//   app_preview.cpp   a document read in place: pages rendered off the main thread, or its text
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/line_edit.h"
#include "app/modes.h"
#include "app/papers_view.h"
#include "app/pixel_canvas.h"
#include "app/preview_view.h"
#include "app/shared_text.h"
#include "map/map.h"
#include "text/config.h"
#include "text/paragraph_lines.h"
#include "text/text_engine.h"
#include "text/wrap.h"

namespace velku {

// A node's title and body wrapped for the canvas, and the height they need.
struct Layout {
  std::vector<ParagraphLine> titleLines;
  std::vector<ParagraphLine> bodyLines;  // empty when bodies are hidden
  float height = 0;                    // world units
  std::string key;                     // the inputs these lines came from
};

// The in-place editor's text wrapped for its box, kept between frames while
// the text, the face and the width stay the same.
struct EditorLayout {
  std::string text;                // the editor's text these lines came from
  std::string shaping;             // TextEngine::shapingKey of the slot
  FaceSlot slot = FaceSlot::Title;
  float width = -1;                // pixels
  std::vector<TextLine> spans;     // byte ranges of text, one per line (at least one)
  std::vector<std::size_t> starts;  // where each line starts in text
  std::vector<ParagraphLine> lines;  // their text, in their paragraph's direction
};

// The range of lines of a column (count of them, the first baseline at
// first, one line height apart) that a frame viewH pixels tall draws.
std::pair<size_t, size_t> linesInView(size_t count, float first, const FaceMetrics& m, float viewH);

// "N documents do not match their checksum" for the documents a load found
// damaged; empty when there are none.
std::string damageNote(const Map& map);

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

// What a map file was when it was opened or saved (device, inode, size and
// modification time): a save over it, and the window's return to the front,
// compare it with the file as it is now.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtimeNs = 0;
  bool exists = false;
  bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& file);  // exists false when it cannot be looked at

struct RecoveryJob;  // app_recover.cpp: a recovery file being written

// One button of a question box: its id, its label, and whether Return or
// Escape choose it.
struct BoxButton {
  int id;
  const char* label;
  bool returnKey = false, escapeKey = false;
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
    // What was selected around the change; undo and redo give it back. Not
    // part of the text form: the map file never holds a selection.
    std::vector<NodeId> selectionBefore, selectionAfter;
    NodeId focusBefore = 0, focusAfter = 0;
  };

  App() = default;
  ~App();  // waits for a recovery write still running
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
  TextField edit;                   // its text, caret, selection and typing history
  std::string& editBuf = edit.text; // its text
  size_t& editCursor = edit.caret;  // byte offset at a cluster boundary
  bool editFresh = false;           // the node was made for this edit (createNode)
  float editX = 0, editY = 0, editW = 0;  // the box as last drawn: left, first baseline, width
  float editGoalX = -1;             // Up and Down keep the caret at this x; -1 for none yet
  bool editDragging = false;        // the pointer is selecting text in the box
  bool editOwnsStep = false;        // the editor opened the step it holds; only then may
                                    // cancelling it abandon that step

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
  TextField cmd;                    // the line's text field
  std::string& cmdText = cmd.text;  // typed text
  size_t& cmdCursor = cmd.caret;    // its cursor
  std::string cmdHint;              // shown after the text in parentheses
  std::vector<std::string> cmdHistory;  // ":" lines run, oldest first
  size_t cmdHistoryAt = 0;          // the line Up and Down reached; cmdHistory.size(): the typed one
  std::string cmdDraft;             // what was typed before Up began the walk
  bool cmdHistoryRead = false;      // the history file has been read
  std::vector<std::string> cmdChoices;  // Tab's candidates, as whole lines
  size_t cmdChoice = 0;             // the one the line shows
  std::string findText;             // last search; empty when none is active
  std::vector<NodeId> matches;      // nodes that matched, map order
  size_t matchIndex = 0;            // current match

  // ===== clipboard =====
  std::string clipText;             // the text the last copy put on the system clipboard
  Map clipNodes;                    // the branches that copy took, ids as they were

  // ===== menus, help, status =====
  int menuOpen = -1;                // open menu, -1 for none
  int menuHover = -1;               // hovered item, -1 for none
  bool showHelp = false;            // help screen over the canvas
  bool swallowText = false;         // drop the next text-input event
  std::string flash;                // the flash: a message in the status line for a while
  std::uint64_t flashAt = 0;        // SDL_GetTicks when it was set
  bool flashShown = false;          // the last frame showed the message
  std::uint64_t flashShownAt = 0;   // flashAt of the message it showed
  bool framed = false;              // a frame has been drawn since the start
  std::string frameDumpPath;        // VELKU_FRAME_DUMP: the first settled frame goes
                                    // there as a PNG (tests compare video drivers)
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
  std::vector<NodeId> pendingSelection;  // the selection when the open step began
  NodeId pendingFocus = 0;          // and the focus

  // ===== safety: recovery files and the file on disk =====
  FileStamp diskStamp;              // the map's file when it was opened or last saved
  FileStamp diskToldOf;             // the change on disk the status line has reported
  bool recoveryOn = false;          // recovery files are written and offered (the window's loop)
  std::uint64_t recoveryAt = 0;     // SDL_GetTicks of the last recovery write; 0: none yet
  std::string recoveryKey;          // the state the last recovery file holds
  std::string recoveryWritten;      // the recovery file last written, to remove once saved
  std::string unnamedRecovery;      // the recovery file of a map without a file
  std::shared_ptr<RecoveryJob> recoveryJob;  // the write in progress, or its result not yet taken
  std::thread recoveryThread;       // the worker that writes it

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
  std::vector<SDL_FRect> polyRects;    // scratch of drawLines: one polyline's rectangles
  std::vector<SDL_FPoint> polyPoints;  // and its single pixels
  PixelCanvas overview;             // the canvas under the bands, drawn in memory at overview
                                    // scale (attached only while drawFrame draws it)
  SDL_Texture* overviewTextures[2] = {};  // what carries it to the screen: two in turn, so
  int overviewTurn = 0;             // filling one never waits for a frame still using the other
  std::unordered_map<NodeId, Layout> layouts;  // wrapped text per node
  std::uint64_t layoutsMade = 0;    // texts wrapped by layoutOf: the tests' proof that an open wraps once
  std::string layoutShaping;        // the title and body faces the layouts were made with
  EditorLayout editorLayout;        // the editor box's lines (editorLines)
  std::vector<RuneParticle> runeGlyphs;        // the startup mark's field
  size_t runeCount = 0;             // glyphs in the rune set
  std::uint64_t splashStart = 0, splashEnd = 0;  // startup mark; end 0: none
  bool running = true;              // the main loop goes on while true

  // app_state.cpp
  void shutdown();
  void setFlash(std::string message);
  bool flashFresh() const;  // the flash is still to be shown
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
  void strokeRect(float x, float y, float w, float h, float t, Color c);  // edges t thick, inside the box
  void drawLines(const SDL_FPoint* points, int count);  // as SDL_RenderLines draws them
  void fillRound(float x, float y, float w, float h, float r, Color c, float alpha);
  // fillRound leaving out the pixels whose centres lie in hole.
  void fillRoundAround(float x, float y, float w, float h, float r, Color c, float alpha,
                       const SDL_Rect& hole);
  void strokeRound(float x, float y, float w, float h, float r, Color c, float t, float alpha);
  void setZoom(float z, float ax, float ay);
  void fitAll();
  // The zoom and pan that show the whole of m, by its nodes' heights as
  // they stand; fitAll takes them and lays the map out again.
  void fittedView(const Map& m, float& z, float& px, float& py);
  void centreOnOrigin();  // the world origin in the middle of the canvas

  // app_layout.cpp
  const Layout& layoutOf(const Node& n);
  // Pixels of n's card holding this many title and body lines.
  float cardPixels(const Node& n, std::size_t titles, std::size_t bodies) const;
  void measure(Node& n);  // the node's h from its layout
  std::vector<std::string> wrapText(FaceSlot slot, std::string_view s, float maxW);
  // The same lines, each with its paragraph's direction.
  std::vector<ParagraphLine> wrapParagraphText(FaceSlot slot, std::string_view s, float maxW);
  const EditorLayout& editorLines(FaceSlot slot, float w);  // editBuf wrapped at w
  float textWidth(FaceSlot slot, std::string_view s);

  // app_overlays.cpp
  void drawStatus();
  float drawEditor(float x, float y, float w, FaceSlot slot);
  // editBuf wrapped as drawEditor shows it, with each line's start in it.
  float editorGrowth(const Node& n, const Layout& l);  // pixels the open editor adds to n's box
  void drawHelp();
  void drawSplash();

  // app_menu.cpp
  void menuTitleRect(int menu, float& x, float& w);  // a title's text in the bar
  void menuPanelRect(int menu, float& x, float& y, float& w, float& h);  // its open panel
  void drawMenuBar();
  void drawMenuPanel();  // the open menu, over the status line
  bool menuPress(float px, float py);  // a press with a menu open or on the bar; true when it is used up
  void menuMotion(float px, float py); // the pointer moved while a menu is open
  void menuKey(SDL_Keycode key);       // a key while a menu is open: it goes nowhere else
  void openMenuByKey();                // F10: the first menu, its first row lit

  // app_files.cpp
  bool doOpen(const std::string& file);  // false: the open map stays, the status says why
  bool doSave(const std::string& file);
  void offerSaveWithout(const std::vector<std::string>& lost);  // after a save that could not read them
  void saveWithout(const std::string& file);                    // drops unreadable documents, then saves
  // Asks "save", "discard changes" or "keep editing" when there are unsaved
  // changes; true when the caller may go on. When "save" needs the save
  // dialog, false, and the command then runs once that save succeeds.
  bool confirmDiscard(const std::string& then = "");
  [[nodiscard]] bool readMap(const std::string& file, Map& loaded);  // flashes why not
  bool adoptMap(Map&& loaded, const std::string& file, const std::string& before = "");  // the open map becomes loaded, from file;
                                                         // false (and it stays) when out of memory;
                                                         // before: what the opened message starts with
  // A box with the buttons; the id chosen, or fallback when it cannot be
  // shown. A scripted answer in boxAnswers is taken first.
  int askBox(const std::string& message, const std::vector<BoxButton>& buttons, int fallback);

  // app_recover.cpp
  void recoveryTick();        // starts writing the recovery file when one is due
  void finishRecovery();      // waits for a recovery write in progress and takes its result
  void removeRecovery();      // the map's changes are saved or thrown away
  void offerRecovery();       // asks to recover the open map's unsaved changes, when a newer file holds them
  std::string recoveryFileFor(const std::string& mapPath);  // where the map's changes are kept
  void checkDisk();           // the window came to the front: reload or report a changed file
  // Before saving over the map's own file: true when it may be written.
  [[nodiscard]] bool mayOverwrite(const std::string& file);
  void exportPdf(const std::string& file);  // prints the map; the result in the status line

  // app_select.cpp
  void select(NodeId id);
  void navigate(int dx, int dy);
  void nudge(int dx, int dy);
  void jumpToMatch(int delta);
  float canvasHeight() const;  // pixels between the menu bar and the status line, at least 1
  void scrollIntoView(const Node& n);
  // The smallest pan that brings the box inside the canvas with a 30-pixel
  // margin; a box larger than the canvas shows its top left.
  void scrollIntoView(float x, float y, float w, float h);

  // app_editor.cpp
  void beginEdit(NodeId id, bool body);
  void commitEdit();
  void cancelEdit();
  FaceSlot editSlot() const { return editBody ? FaceSlot::Body : FaceSlot::Title; }
  float editWrapWidth() const;           // the width the box wraps its text at
  const EditorLayout& editLayout();      // the text as the box wraps it
  // Line row of the box's text: shaped, where it starts from the box's
  // left edge, and the x of each of its caret stops from there.
  struct EditRow {
    const ShapedLine* shaped = nullptr;
    float left = 0;
    std::vector<size_t> stops;  // byte offsets into the line
    std::vector<float> xs;
  };
  EditRow editRow(const EditorLayout& layout, size_t row, bool withStops);
  float editCaretX();  // the caret's x from the box's left edge
  void editVertical(int rows, bool extend);  // Up and Down between visual lines
  size_t editHit(float px, float py);    // the caret stop nearest a pixel, npos outside the box
  bool editPress(float px, float py, int clicks, bool extend);  // true when the box took it
  void editDrag(float px, float py);

  // app_actions.cpp
  // clear: the node moves down from (x, y) in steps of tidy_gap_y until it
  // covers no visible node (a double-click keeps the place it was given).
  void createNode(float x, float y, NodeId parent, const std::string& label, bool clear = false);
  float clearSpotBelow(float x, float y, float w, float h, NodeId self);  // the y createNode moves to
  void addSibling();
  void addChild();
  void deleteSelection();
  void cycleAccent();
  void toggleCollapse();
  void tidyFrom();
  void endLostLink();  // ends a link gesture whose start node has gone

  // app_undo.cpp
  void beginStep(bool withDocs);
  bool endStep(const std::string& label, bool withDocs);  // true when a step was recorded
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
  void openCommandLine(char prefix, const std::string& initial, const std::string& hint);

  // app_cmdline.cpp
  void historyStep(int delta);                // Up (-1) and Down (+1) on the ":" line
  void rememberLine(const std::string& line); // a ":" line that ran, kept and written
  void completeLine(int delta);               // Tab (+1) and Shift+Tab (-1)

  // app_clipboard.cpp
  void copySelection();  // the text on the clipboard, the branches kept beside it
  void cutSelection();   // copy, then delete, as one step "cut"
  void pasteNodes();     // Ctrl+V: the branches copied here, or the clipboard's text as nodes
  void pasteText();      // Ctrl+Shift+V, ":paste": the clipboard's text as one node's title
  void pasteMap(Map from, bool relayout);  // from's nodes into the map, one step "paste"

  // app_dialogs.cpp
  // The dialog for an action word; then runs once a save it asked for succeeded.
  void askForFile(const std::string& action, const std::string& then = "");
  std::string proposedFile(const std::string& action) const;  // what a save dialog offers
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
  void listDamaged();                          // the documents whose bytes do not match their CRC, in the panel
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
  std::string then;    // a command to run after the chosen file was saved to
  int filter = -1;     // the filter chosen in the dialog, -1 when unknown
};

// window_start.cpp: SDL, the window and renderer; false with SDL's message.
[[nodiscard]] bool startWindow(App& app, std::string& err);

// shot.cpp: the screenshot mode after the window start; the exit status.
int shotMode(App& app, const WindowOptions& options);
bool captureFrame(App& app, std::vector<std::uint8_t>& pixels, int& w, int& h);
// The pieces of a --do script, in order, with the empty ones kept.
std::vector<std::string> scriptPieces(const std::string& script);
// Runs a --do script, echoing each step on standard error.
void runScript(App& app, const std::string& script);

}  // namespace velku
