// Frame times of the editor window, the time to open a large map, and what
// the undo history costs in time and memory.
// Runs on whatever SDL_VIDEO_DRIVER says: "dummy" for the software renderer,
// "offscreen" for the default (OpenGL) one. HOME and XDG_DATA_HOME should
// point at a scratch folder, since the App writes no settings here but SDL
// makes its preferences folder.
//
// Maps: n nodes in trees of one root and up to 8 children, each node a title
// of three words and a body of about ten, laid out on a grid 260 x 120 apart;
// every tenth link dashed, every seventh labelled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"

namespace velku {
namespace {

Map makeMap(int n) {
  Map m;
  int cols = 100;
  for (int i = 0; i < n; ++i) {
    NodeId id = m.add((i % cols) * 260.f, (i / cols) * 120.f,
                      "node " + std::to_string(i) + " title", 208);
    m.find(id)->body = "a body of about ten words that wraps onto two lines";
    if (i % 9 != 0) {
      m.connect(m.nodes[i - i % 9].id, id, i % 7 == 0 ? "label" : "");
      m.edges.back().dashed = i % 10 == 0;
    }
  }
  return m;
}

// The outline scripts/gen_outline.py writes with "random": items of depth 0
// to 6, each half the time one level deeper than the one before, else at
// any level up to its own; titles of a few words, every fifth with a line
// of body text. Imported as the batch mode imports it.
Map makeOutlineMap(int n) {
  static const char* const words[] = {"reading", "notes", "paper", "method", "result", "figure",
                                      "proof",   "model", "data",  "survey", "theory", "review",
                                      "chapter", "section", "claim", "source", "idea",  "draft"};
  std::mt19937 rng(14);
  auto word = [&] { return words[rng() % 18]; };
  std::string text;
  int level = 0;
  for (int i = 0; i < n; ++i) {
    if (i && level < 6 && rng() % 2) {
      ++level;
    } else if (i) {
      level = static_cast<int>(rng() % static_cast<unsigned>(level + 1));
    }
    const std::string indent(2 * static_cast<std::size_t>(level), ' ');
    text += indent;
    text += "- ";
    for (int w = 2 + static_cast<int>(rng() % 4); w > 0; --w) {
      text += word();
      text += ' ';
    }
    text += std::to_string(i);
    text += '\n';
    if (i % 5 == 0) {
      text += indent;
      text += ' ';
      for (int w = 0; w < 8; ++w) {
        text += ' ';
        text += word();
      }
      text += '\n';
    }
  }
  Map m;
  std::string err;
  if (!m.importOutline(text, err)) std::fprintf(stderr, "%s\n", err.c_str());
  return m;
}

App* startApp() {
  static App* app = nullptr;
  if (app) return app;
  app = new App;
  app->cfg.splash = false;
  std::string err;
  if (!startWindow(*app, err) || !app->initFonts(err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    std::exit(1);
  }
  // The frame's own cost, not the wait for the display's refresh.
  SDL_SetRenderVSync(app->renderer, 0);
  return app;
}

void warm(App& app) {
  app.render();
  app.render();
}

void BM_Frame2000AtZoom1(benchmark::State& state) {
  App& app = *startApp();
  app.map = makeMap(2000);
  app.layouts.clear();
  app.setZoom(1, -1, -1);
  app.panX = -40, app.panY = -40;
  app.refreshHeights();
  warm(app);
  for (auto _ : state) app.render();
  state.counters["nodes"] = 2000;
}

void BM_Frame10000Fitted(benchmark::State& state) {
  App& app = *startApp();
  app.map = makeMap(10000);
  app.layouts.clear();
  app.refreshHeights();
  app.fitAll();
  warm(app);
  for (auto _ : state) app.render();
  state.counters["zoom"] = app.zoom;
}

// A key press on a 10,000-node map at zoom 1, handled and drawn: the
// arrow keys walk between two neighbouring nodes, so every press changes
// the focus and the frame.
void BM_KeyToFrame10000AtZoom1(benchmark::State& state) {
  App& app = *startApp();
  app.map = makeMap(10000);
  app.layouts.clear();
  app.setZoom(1, -1, -1);
  app.refreshHeights();
  app.select(app.map.nodes[5050].id);
  app.panX = app.map.nodes[5050].x - 400, app.panY = app.map.nodes[5050].y - 300;
  warm(app);
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.down = true;
  bool right = true;
  for (auto _ : state) {
    e.key.key = right ? SDLK_RIGHT : SDLK_LEFT;
    right = !right;
    app.handle(e);
    app.render();
  }
}

void BM_Open10000(benchmark::State& state) {
  App& app = *startApp();
  Map m = makeMap(10000);
  std::string path = std::filesystem::temp_directory_path() / "bench_app_10000.vkmap";
  std::string err;
  if (!m.save(path, err)) state.SkipWithError(err.c_str());
  for (auto _ : state) app.doOpen(path);
  std::filesystem::remove(path);
}

// One recorded step on the 10000-node map: a node moved between beginStep
// and endStep, each of which takes the map's whole text.
// How many distinct texts the history holds.
double heldTexts(const App& app) {
  std::vector<const SharedText*> seen;
  for (const App::Step& s : app.undoStack) seen.push_back(s.before.get()), seen.push_back(s.after.get());
  std::sort(seen.begin(), seen.end());
  return double(std::unique(seen.begin(), seen.end()) - seen.begin());
}

void BM_Step10000(benchmark::State& state) {
  App& app = *startApp();
  app.resetMapState();
  app.map = makeMap(10000);
  for (auto _ : state) {
    app.beginStep(false);
    app.map.nodes[5000].x += 1;
    app.endStep("move", false);
  }
  // A step keeps its text after the change; the text before it is the
  // previous step's, kept once. The history keeps up to 400 steps.
  state.counters["text_MiB"] = double(app.map.serialize().size()) / (1 << 20);
  state.counters["kept_texts_per_step"] = heldTexts(app) / double(app.undoStack.size());
}

// Undo and redo of one step (a move of the middle node): each reads the
// whole text back and lays every node out again.
void undoRedo(benchmark::State& state, Map map) {
  App& app = *startApp();
  app.resetMapState();
  app.map = std::move(map);
  app.refreshHeights();
  app.beginStep(false);
  app.map.nodes[app.map.nodes.size() / 2].x += 1;
  app.endStep("move", false);
  for (auto _ : state) {
    app.doUndo();
    app.doRedo();
  }
}

void BM_UndoRedo10000(benchmark::State& state) { undoRedo(state, makeMap(10000)); }

// Every node of the 10000-node map selected, then deleted (as Ctrl+A and
// Delete would), and collapsed: the bulk actions on a large selection.
void BM_DeleteAll10000(benchmark::State& state) {
  App& app = *startApp();
  for (auto _ : state) {
    state.PauseTiming();
    app.resetMapState();
    app.map = makeMap(10000);
    for (const Node& n : app.map.nodes) app.selection.push_back(n.id);
    state.ResumeTiming();
    app.deleteSelection();
  }
}

void BM_CollapseAll10000(benchmark::State& state) {
  App& app = *startApp();
  app.resetMapState();
  app.map = makeMap(10000);
  for (const Node& n : app.map.nodes) app.selection.push_back(n.id);
  for (auto _ : state) app.toggleCollapse();
}

// Ctrl+V of 10,000 lines of text copied from another program, under a
// focused node of the 10000-node map: the lines become nodes, are measured,
// laid out and recorded as one step. Plain lines, then an outline.
void pasteLines(benchmark::State& state, const std::string& text) {
  App& app = *startApp();
  for (auto _ : state) {
    state.PauseTiming();
    app.resetMapState();
    app.map = makeMap(10000);
    app.select(app.map.nodes.front().id);
    SDL_SetClipboardText(text.c_str());
    state.ResumeTiming();
    app.pasteNodes();
  }
  if (app.map.nodes.size() != 20000) state.SkipWithError("the paste made the wrong number of nodes");
}

void BM_Paste10000Lines(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "pasted line " + std::to_string(i) + " of some words\n";
  pasteLines(state, text);
}

void BM_Paste10000OutlineItems(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += std::string(i % 5 ? "  " : "") + "- item " + std::to_string(i) + "\n";
  pasteLines(state, text);
}

// The 100,000-node outline map: opening it (load, and every node laid out
// at the current size and again at the fitted one), a steady frame at zoom 1
// over its middle, and a step, undo and redo on it.
const std::string& outlineMapFile() {
  static const std::string path = [] {
    std::string p = std::filesystem::temp_directory_path() / "bench_app_outline_100000.vkmap";
    std::string err;
    if (!makeOutlineMap(100000).save(p, err)) std::fprintf(stderr, "%s\n", err.c_str());
    return p;
  }();
  return path;
}

void BM_Open100000(benchmark::State& state) {
  App& app = *startApp();
  const std::string& path = outlineMapFile();
  for (auto _ : state) {
    state.PauseTiming();  // as at a start: an empty map at zoom 1
    app.resetMapState();
    app.map = Map{};
    app.setZoom(1, -1, -1);
    state.ResumeTiming();
    app.doOpen(path);
  }
  state.counters["zoom"] = app.zoom;
  state.counters["nodes"] = double(app.map.nodes.size());
}

void BM_Frame100000AtZoom1(benchmark::State& state) {
  App& app = *startApp();
  app.resetMapState();
  app.map = makeOutlineMap(100000);
  app.layouts.clear();
  app.setZoom(1, -1, -1);
  app.refreshHeights();
  const Node& middle = app.map.nodes[50000];
  app.panX = middle.x - 400, app.panY = middle.y - 300;
  warm(app);
  for (auto _ : state) app.render();
}

void BM_Step100000(benchmark::State& state) {
  App& app = *startApp();
  app.resetMapState();
  app.map = makeOutlineMap(100000);
  for (auto _ : state) {
    app.beginStep(false);
    app.map.nodes[50000].x += 1;
    app.endStep("move", false);
  }
  state.counters["steps"] = double(app.undoStack.size());
}

void BM_UndoRedo100000(benchmark::State& state) { undoRedo(state, makeOutlineMap(100000)); }

std::uint64_t residentBytes();

// 400 steps on the 100,000-node map, each moving one node: the resident
// memory the full history holds.
void BM_History400Steps100000(benchmark::State& state) {
  App& app = *startApp();
  double held = 0;
  for (auto _ : state) {
    app.resetMapState();
    app.map = makeOutlineMap(100000);
    const std::uint64_t before = residentBytes();
    for (int i = 0; i < 400; ++i) {
      app.beginStep(false);
      app.map.nodes[static_cast<std::size_t>(i) * 97].x += 1;
      app.endStep("move", false);
    }
    held = double(residentBytes()) - double(before);
  }
  state.counters["held_MiB"] = held / (1 << 20);
  state.counters["steps"] = double(app.undoStack.size());
  app.resetMapState();
}

std::uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// The history of a map whose store holds four documents of 1 MiB: 25 steps
// that carry the documents (as attaching or deleting a node with one does),
// each changing one title. "held" is the resident memory the history adds
// per step; the store itself is 4 MiB.
void BM_DocumentSteps(benchmark::State& state) {
  App& app = *startApp();
  constexpr int kSteps = 25;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    app.resetMapState();
    app.map = makeMap(100);
    for (int i = 0; i < 4; ++i)
      app.map.attach(app.map.nodes[i].id, "paper.pdf", std::string(1 << 20, char('a' + i)));
    std::uint64_t before = residentBytes();
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) {
      app.beginStep(true);
      app.map.nodes[10].title = "title " + std::to_string(i);
      app.endStep("attach", true);
    }
    state.PauseTiming();
    held = (double(residentBytes()) - double(before)) / kSteps;
    state.ResumeTiming();
  }
  state.counters["held_per_step_MiB"] = held / (1 << 20);
  app.resetMapState();
}

std::uint64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}

// Ten papers of 50 MB attached one by one through the editor, then every
// attach undone and every one redone. The counters are the memory the
// program holds over its base at the end and at its peak, as multiples of
// the papers' total (one copy of each paper is 1.0).
void BM_TenPapersAttachedUndoneRedone(benchmark::State& state) {
  App& app = *startApp();
  constexpr int kPapers = 10;
  constexpr std::size_t kSize = std::size_t(50) << 20;
  const std::string file = std::filesystem::temp_directory_path() / "bench_app_paper.pdf";
  {
    std::string bytes(kSize, '\0');
    for (std::size_t i = 0; i < kSize; ++i) bytes[i] = char((i * 2654435761u) >> 13);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  double end = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    app.resetMapState();
    app.map = makeMap(kPapers);
    const double base = double(residentBytes());
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count
    state.ResumeTiming();
    for (int i = 0; i < kPapers; ++i) app.attachFile(app.map.nodes[i].id, file);
    for (int i = 0; i < kPapers; ++i) app.doUndo();
    for (int i = 0; i < kPapers; ++i) app.doRedo();
    state.PauseTiming();
    end = (double(residentBytes()) - base) / (kPapers * double(kSize));
    peak = (double(statusBytes("VmHWM")) - base) / (kPapers * double(kSize));
    state.ResumeTiming();
  }
  state.counters["held_over_papers"] = end;
  state.counters["peak_over_papers"] = peak;
  app.resetMapState();
  std::filesystem::remove(file);
}

// A map of one node whose title is 20 MB of words, opened as a new user's
// map is: its saved view does not show it, so it is fitted. The target is
// under 5 s and 500 MB: peak_MB is the process's peak resident size, its
// own when the benchmark runs alone (--benchmark_filter=OpenTitle).
void BM_OpenTitle20MB(benchmark::State& state) {
  App& app = *startApp();
  Map m;
  std::string title;
  std::mt19937 rng(7);
  while (title.size() < (std::size_t(20) << 20)) {
    for (int k = 2 + static_cast<int>(rng() % 8); k > 0; --k) title += static_cast<char>('a' + rng() % 26);
    title += ' ';
  }
  m.add(0, 0, title, 208);
  title.clear();
  title.shrink_to_fit();
  std::string path = std::filesystem::temp_directory_path() / "bench_app_title.vkmap";
  std::string err;
  if (!m.save(path, err)) state.SkipWithError(err.c_str());
  m = Map();
  for (auto _ : state) {
    app.doOpen(path);
    app.render();
  }
  state.counters["peak_MB"] = double(statusBytes("VmHWM")) / (1 << 20);
  std::filesystem::remove(path);
}

// ---- wrapping and the in-place editor -------------------------------------

// A Latin text of 400 paragraphs, each of 5 to 60 words of 1 to 12 letters
// with a comma or a period now and then.
std::string latinText() {
  std::mt19937 rng(29);
  std::string t;
  for (int p = 0; p < 400; ++p) {
    if (p) t += '\n';
    for (int w = 5 + static_cast<int>(rng() % 56); w > 0; --w) {
      for (int k = 1 + static_cast<int>(rng() % 12); k > 0; --k) t += static_cast<char>('a' + rng() % 26);
      if (rng() % 9 == 0) t += rng() % 2 ? ',' : '.';
      if (w > 1) t += ' ';
    }
  }
  return t;
}

// Canvas wrapping of a text at the width of a default node, as the layout
// of every node does it.
void wrapAtNodeWidth(benchmark::State& state, const std::string& t) {
  App& app = *startApp();
  for (auto _ : state) benchmark::DoNotOptimize(app.wrapText(FaceSlot::Body, t, 186));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}

void BM_WrapLatin(benchmark::State& state) { wrapAtNodeWidth(state, latinText()); }

// Text written without spaces: 400 paragraphs, by turns Thai and Chinese,
// each of 5 to 60 words drawn from a few of each, the Chinese with a comma
// or a full stop now and then.
std::string unspacedText() {
  const std::vector<std::string> thai{"\u0e09\u0e31\u0e19", "\u0e01\u0e34\u0e19", "\u0e02\u0e49\u0e32\u0e27",
                                      "\u0e17\u0e35\u0e48", "\u0e1a\u0e49\u0e32\u0e19",
                                      "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e04\u0e23\u0e31\u0e1a"};
  const std::vector<std::string> chinese{"\u4e2d\u6587", "\u6211\u4eec", "\u4eca\u5929", "\u516c\u56ed",
                                         "\u5929\u6c14", "\u5f88\u597d"};
  std::mt19937 rng(29);
  std::string t;
  for (int p = 0; p < 400; ++p) {
    if (p) t += '\n';
    const std::vector<std::string>& words = p % 2 ? chinese : thai;
    for (int w = 5 + static_cast<int>(rng() % 56); w > 0; --w) {
      t += words[rng() % words.size()];
      if (p % 2 && rng() % 9 == 0) t += rng() % 2 ? "\uff0c" : "\u3002";
    }
  }
  return t;
}

// Thai and Chinese, each word found by the Unicode line-breaking rules.
void BM_WrapUnspaced(benchmark::State& state) { wrapAtNodeWidth(state, unspacedText()); }

// Ten writing systems by turns, 400 paragraphs of 5 to 60 words each drawn
// from six of its own, as scripts/gen_outline.py's "scripts" maps have
// them: Arabic, Hebrew, Thai, Devanagari, Tamil, Chinese, Japanese, Korean,
// Greek, Cyrillic, the Chinese and Japanese written without spaces, and a
// colour emoji after every seventh word. Fallback faces, both directions
// and the line-breaking dictionaries all take part; its time over
// BM_WrapLatin's in one run is what the mix costs.
std::string mixedText() {
  const std::vector<std::vector<std::string>> scripts{
      {"\u0642\u0631\u0627\u0621\u0629", "\u0648\u0631\u0642\u0629", "\u0646\u062a\u064a\u062c\u0629",
       "\u0646\u0645\u0648\u0630\u062c", "\u0641\u0635\u0644", "\u0645\u0635\u062f\u0631"},
      {"\u05e7\u05e8\u05d9\u05d0\u05d4", "\u05de\u05d0\u05de\u05e8", "\u05e9\u05d9\u05d8\u05d4",
       "\u05de\u05d5\u05d3\u05dc", "\u05e4\u05e8\u05e7", "\u05de\u05e7\u05d5\u05e8"},
      {"\u0e1a\u0e31\u0e19\u0e17\u0e36\u0e01", "\u0e1a\u0e17\u0e04\u0e27\u0e32\u0e21",
       "\u0e02\u0e49\u0e2d\u0e21\u0e39\u0e25", "\u0e17\u0e24\u0e29\u0e0e\u0e35", "\u0e2a\u0e48\u0e27\u0e19",
       "\u0e23\u0e48\u0e32\u0e07"},
      {"\u092a\u0920\u0928", "\u092a\u0924\u094d\u0930", "\u0935\u093f\u0927\u093f",
       "\u092a\u094d\u0930\u092e\u093e\u0923", "\u0938\u094d\u0930\u094b\u0924", "\u0935\u093f\u091a\u093e\u0930"},
      {"\u0b95\u0b9f\u0bcd\u0b9f\u0bc1\u0bb0\u0bc8", "\u0bae\u0bc1\u0bb1\u0bc8", "\u0bae\u0bc1\u0b9f\u0bbf\u0bb5\u0bc1",
       "\u0baa\u0b9f\u0bae\u0bcd", "\u0ba4\u0bb0\u0bb5\u0bc1", "\u0bae\u0bc2\u0bb2\u0bae\u0bcd"},
      {"\u9605\u8bfb", "\u8bba\u6587", "\u65b9\u6cd5", "\u7ed3\u679c", "\u6570\u636e", "\u7406\u8bba"},
      {"\u8aad\u66f8", "\u30e1\u30e2", "\u8ad6\u6587", "\u30c7\u30fc\u30bf", "\u7406\u8ad6", "\u4e0b\u66f8\u304d"},
      {"\uc77d\uae30", "\ub178\ud2b8", "\ub17c\ubb38", "\ubc29\ubc95", "\uacb0\uacfc", "\uc774\ub860"},
      {"\u03ac\u03c1\u03b8\u03c1\u03bf", "\u03bc\u03ad\u03b8\u03bf\u03b4\u03bf\u03c2",
       "\u03bc\u03bf\u03bd\u03c4\u03ad\u03bb\u03bf", "\u03b8\u03b5\u03c9\u03c1\u03af\u03b1",
       "\u03c0\u03b7\u03b3\u03ae", "\u03b9\u03b4\u03ad\u03b1"},
      {"\u0441\u0442\u0430\u0442\u044c\u044f", "\u043c\u0435\u0442\u043e\u0434", "\u043c\u043e\u0434\u0435\u043b\u044c",
       "\u0442\u0435\u043e\u0440\u0438\u044f", "\u0433\u043b\u0430\u0432\u0430", "\u0438\u0434\u0435\u044f"}};
  const std::vector<std::string> emoji{"\U0001F4DA", "\U0001F52C", "\u2764\uFE0F", "\U0001F1EB\U0001F1EE"};
  std::mt19937 rng(29);
  std::string t;
  for (int p = 0; p < 400; ++p) {
    if (p) t += '\n';
    const std::size_t script = static_cast<std::size_t>(p) % scripts.size();
    const bool spaced = script != 5 && script != 6;
    for (int w = 5 + static_cast<int>(rng() % 56); w > 0; --w) {
      t += scripts[script][rng() % scripts[script].size()];
      if (rng() % 7 == 0) t += emoji[rng() % emoji.size()];
      if (w > 1 && spaced) t += ' ';
    }
  }
  return t;
}

void BM_WrapMixed(benchmark::State& state) { wrapAtNodeWidth(state, mixedText()); }

// A key press in the editor holding range(0) characters (100,000 for the
// target), with no space (range 1 is 0) or with a space every seventh:
// typing a letter and taking it back by turns, each handled and drawn.
void BM_EditorKey(benchmark::State& state) {
  App& app = *startApp();
  app.map = Map();
  app.layouts.clear();
  const NodeId id = app.map.add(0, 0, "t", 208);
  std::string text(static_cast<size_t>(state.range(0)), 'x');
  if (state.range(1))
    for (size_t i = 6; i < text.size(); i += 7) text[i] = ' ';
  app.setZoom(1, -1, -1);
  app.panX = -40, app.panY = -40;
  app.beginEdit(id, false);
  app.editBuf = text;
  app.editCursor = text.size();
  warm(app);
  SDL_Event type{};
  type.type = SDL_EVENT_TEXT_INPUT;
  type.text.text = "y";
  SDL_Event back{};
  back.type = SDL_EVENT_KEY_DOWN;
  back.key.down = true;
  back.key.key = SDLK_BACKSPACE;
  bool typing = true;
  for (auto _ : state) {
    app.handle(typing ? type : back);
    typing = !typing;
    app.render();
  }
  app.cancelEdit();
}


BENCHMARK(BM_Step10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste10000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste10000OutlineItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedo10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAll10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseAll10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSteps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenPapersAttachedUndoneRedone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Frame2000AtZoom1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Frame10000Fitted)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Open10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTitle20MB)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Open100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Frame100000AtZoom1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Step100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedo100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History400Steps100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WrapLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapUnspaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorKey)->Args({100, 0})->Args({20000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_KeyToFrame10000AtZoom1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace velku

BENCHMARK_MAIN();
