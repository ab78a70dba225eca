// The documents' text in the window: a worker reads every embedded document
// (through the text cache) and hands each one back as an event; ":grep"
// searches what has been read and shows the hits in a panel over the map.
//   [worker]  the thread, its event, syncing with the store, progress
//   [grep]    the search, the rows, choosing one
//   [panel]   keys and drawing
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/line_edit.h"
#include "app/palette.h"
#include "papers/doc_index.h"

namespace velku {

namespace {

using namespace palette;

constexpr std::size_t kMaxRows = 500;  // hits shown; the count says how many there are

// One document read, on its way to the main thread.
struct PaperResult {
  std::uint64_t generation = 0;
  std::size_t index = 0;
  Doc source;
  SearchDoc doc;
};

// The worker's whole life: it owns the job and touches nothing else.
void readDocuments(std::shared_ptr<PaperJob> job) {
  std::unique_ptr<TextCache> cache;
  if (!job->cacheFolder.empty()) cache = std::make_unique<TextCache>(job->cacheFolder);
  ExtractLimits limits;
  limits.stop = &job->stop;
  for (std::size_t i = 0; i < job->docs.size() && !job->stop.load(); ++i) {
    auto result = std::make_unique<PaperResult>();
    result->generation = job->generation;
    result->index = i;
    result->source = job->docs[i];
    result->doc = indexDocument(job->docs[i].name, job->docs[i].bytes, cache.get(), limits);
    SDL_Event e{};
    e.type = App::paperEvent();
    e.user.data1 = result.get();
    if (SDL_PushEvent(&e)) (void)result.release();
  }
}

// "1 hit", "12 hits", "10000+ hits" once counting stopped.
std::string hitCount(std::size_t total) {
  if (total >= kMaxCountedHits) return std::to_string(kMaxCountedHits) + "+ hits";
  return std::to_string(total) + (total == 1 ? " hit" : " hits");
}

bool sameDoc(const Doc& a, const Doc& b) { return a.name == b.name && a.bytes.shares(b.bytes); }

bool sameStore(const std::vector<Doc>& a, const std::vector<Doc>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameDoc(a[i], b[i])) return false;
  return true;
}

bool holds(const std::vector<Doc>& docs, const Doc& d) {
  return std::any_of(docs.begin(), docs.end(), [&](const Doc& o) { return sameDoc(o, d); });
}

}  // namespace

// [worker] -------------------------------------------------------------------

Uint32 App::paperEvent() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

void App::stopPapers() {
  if (papers.job) papers.job->stop = true;
  if (papers.worker.joinable()) papers.worker.join();
  papers.job.reset();
}

// Documents the store no longer holds leave the index; those it holds and
// the index lacks are read by a new worker (the cache makes the ones read
// before quick).
void App::syncPapers() {
  if (sameStore(papers.seen, map.docs)) return;
  papers.seen = map.docs;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < papers.docs.size(); ++i) {
    if (!holds(map.docs, papers.sources[i])) continue;
    papers.docs[kept] = std::move(papers.docs[i]);
    papers.sources[kept++] = std::move(papers.sources[i]);
  }
  papers.docs.resize(kept);
  papers.sources.resize(kept);
  std::vector<Doc> missing;
  for (const Doc& d : map.docs)
    if (!holds(papers.sources, d)) missing.push_back(d);
  stopPapers();
  papers.done = papers.total = 0;
  if (missing.empty()) return;
  (void)paperEvent();  // registered here on the main thread, before the worker asks
  auto job = std::make_shared<PaperJob>();
  job->generation = ++papers.generation;
  job->docs = std::move(missing);
  job->cacheFolder = prefPath.empty() ? std::string() : prefPath + "index/";
  papers.total = job->docs.size();
  papers.job = job;
  papers.worker = std::thread(readDocuments, std::move(job));
}

void App::onPaperResult(const SDL_UserEvent& e) {
  std::unique_ptr<PaperResult> result(static_cast<PaperResult*>(e.data1));
  if (!result || result->generation != papers.generation) return;
  papers.docs.push_back(std::move(result->doc));
  papers.sources.push_back(std::move(result->source));
  papers.done = result->index + 1;
}

std::string App::paperProgress() const {
  if (papers.done >= papers.total) return "";
  return "reading documents " + std::to_string(papers.done + 1) + " of " + std::to_string(papers.total);
}

// [grep] ---------------------------------------------------------------------

namespace {

// The first node, in map order, that holds the document.
const Node* holderOf(const Map& map, const std::string& name) {
  for (const Node& n : map.nodes)
    if (std::find(n.docs.begin(), n.docs.end(), name) != n.docs.end()) return &n;
  return nullptr;
}

GrepRow rowFor(const Map& map, const std::string& docName) {
  GrepRow row;
  row.docName = docName;
  if (const Node* n = holderOf(map, docName)) {
    row.node = n->id;
    row.title = n->title.empty() ? "(untitled)" : n->title;
  }
  return row;
}

}  // namespace

void App::grep(const std::string& words) {
  if (words.find_first_not_of(' ') == std::string::npos)
    return openCommandLine(':', "grep ", "words to find inside the documents");
  syncPapers();
  std::size_t total = 0;
  const std::vector<TextHit> hits = searchDocs(papers.docs, words, kMaxRows, &total);
  papers.rows.clear();
  for (const TextHit& h : hits) {
    GrepRow row = rowFor(map, papers.docs[h.doc].name);
    row.page = h.page;
    row.before = h.before;
    row.match = h.match;
    row.after = h.after;
    papers.rows.push_back(std::move(row));
  }
  papers.hits = papers.rows.size();
  papers.totalHits = total;
  for (const SearchDoc& d : papers.docs) {
    if (d.note.empty()) continue;
    GrepRow row = rowFor(map, d.name);
    row.note = d.note;
    papers.rows.push_back(std::move(row));
  }
  const std::string still = paperProgress().empty() ? "" : " (still " + paperProgress() + ")";
  if (papers.rows.empty()) return setFlash("no match for " + words + " in the documents" + still);
  papers.words = words;
  papers.heading = "search inside documents: " + words + " -- " + hitCount(total);
  papers.open = true;
  papers.current = papers.top = 0;
  if (total == 0) return setFlash("no match for " + words + " in the documents" + still);
  setFlash(hitCount(total) + still);
}

// The documents a load found damaged (their bytes kept, their CRC kept for
// the next save) as note rows of the panel, so each can be found and seen.
void App::listDamaged() {
  papers.rows.clear();
  for (const Doc& d : map.docs) {
    if (!d.damagedCrc) continue;
    GrepRow row = rowFor(map, d.name);
    row.note = d.name + ": does not match its checksum";
    papers.rows.push_back(std::move(row));
  }
  if (papers.rows.empty()) return setFlash("every document matches its checksum");
  papers.words.clear();
  papers.heading = damageNote(map);
  papers.hits = papers.totalHits = 0;
  papers.open = true;
  papers.current = papers.top = 0;
  setFlash(papers.heading);
}

// The hits' nodes become the matches that n and N walk, as after a "/"
// search, and the chosen one is brought into view.
void App::grepChoose(bool read) {
  if (papers.current >= papers.rows.size()) return;
  const GrepRow row = papers.rows[papers.current];
  papers.open = false;
  if (!row.node || !map.find(row.node)) return setFlash(row.docName + ": no node holds it now");
  matches.clear();
  for (std::size_t i = 0; i < papers.hits; ++i) {
    const NodeId id = papers.rows[i].node;
    if (id && std::find(matches.begin(), matches.end(), id) == matches.end()) matches.push_back(id);
  }
  if (matches.empty()) matches.push_back(row.node);
  findText = papers.words;
  const auto at = std::find(matches.begin(), matches.end(), row.node);
  matchIndex = at == matches.end() ? 0 : std::size_t(at - matches.begin());
  jumpToMatch(0);
  if (read) openPreview(row.node, row.docName, row.page > 0 ? int(row.page) - 1 : 0);
}

// [panel] --------------------------------------------------------------------

void App::grepKey(SDL_Keycode key, SDL_Keymod mods) {
  swallowText = true;
  const std::size_t n = papers.rows.size();
  const std::size_t page = 10;
  switch (key) {
    case SDLK_ESCAPE: papers.open = false; break;
    case SDLK_UP: if (papers.current > 0) --papers.current; break;
    case SDLK_DOWN: if (papers.current + 1 < n) ++papers.current; break;
    case SDLK_PAGEUP: papers.current -= std::min(papers.current, page); break;
    case SDLK_PAGEDOWN: papers.current = std::min(n ? n - 1 : 0, papers.current + page); break;
    case SDLK_HOME: papers.current = 0; break;
    case SDLK_END: papers.current = n ? n - 1 : 0; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: grepChoose((mods & SDL_KMOD_SHIFT) != 0); break;
    default: break;
  }
}

namespace {

// The longest start of s that fits maxW, cut at a character, with "..."
// when cut.
std::string fitRight(App& app, const std::string& s, float maxW) {
  if (app.textWidth(FaceSlot::Ui, s) <= maxW) return s;
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t next = nextChar(s, i);
    if (app.textWidth(FaceSlot::Ui, out + s.substr(i, next - i) + "...") > maxW) break;
    out += s.substr(i, next - i);
    i = next;
  }
  return out + "...";
}

// The longest end of s that fits maxW, with "..." before it when cut.
std::string fitLeft(App& app, const std::string& s, float maxW) {
  if (app.textWidth(FaceSlot::Ui, s) <= maxW) return s;
  std::size_t start = 0;
  while (start < s.size() && app.textWidth(FaceSlot::Ui, "..." + s.substr(start)) > maxW) start = nextChar(s, start);
  return "..." + s.substr(start);
}

std::string pageText(const GrepRow& row) {
  return row.page ? row.docName + "  p. " + std::to_string(row.page) : row.docName;
}

}  // namespace

void App::drawGrep() {
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  const float ds = displayScale, W = float(viewW), H = float(viewH);
  const float m = 16 * ds, r = ui.lineHeight + 6 * ds;
  const float px = m, py = menuBarH + m, pw = W - 2 * m, ph = H - menuBarH - statusBarH - 2 * m;
  fillRect(0, 0, W, H - statusBarH, withAlpha(kBackground, 183));
  fillRect(px, py, pw, ph, kPanel);
  strokeRect(px, py, pw, ph, ds, withAlpha(kOxblood, 204));
  const float title = py + m + ui.ascent;
  drawText(FaceSlot::Ui, fitRight(*this, papers.heading, pw / 2), px + m, title, kGold);
  const std::string keys = "up/down  enter: go  shift enter: read  esc: close";
  drawText(FaceSlot::Ui, keys, px + pw - m - textWidth(FaceSlot::Ui, keys), title, kDim);
  const float first = title + 1.2f * r;
  const std::size_t shown = std::size_t(std::max(1.f, std::floor((py + ph - m - first + ui.ascent) / r)));
  if (papers.current < papers.top) papers.top = papers.current;
  if (papers.current >= papers.top + shown) papers.top = papers.current + 1 - shown;
  const float colTitle = 0.2f * pw, colDoc = 0.22f * pw;
  const float x0 = px + m, x1 = x0 + colTitle + m, x2 = x1 + colDoc + m, xEnd = px + pw - m;
  for (std::size_t i = papers.top; i < papers.rows.size() && i < papers.top + shown; ++i) {
    const GrepRow& row = papers.rows[i];
    const float base = first + float(i - papers.top) * r;
    if (i == papers.current) {
      flushGlyphs();
      fillRect(px + ds, base - ui.ascent - 3 * ds, pw - 2 * ds, r, withAlpha(kOxblood, 90));
    }
    drawText(FaceSlot::Ui, fitRight(*this, row.title, colTitle), x0, base, kEmber);
    if (!row.note.empty()) {
      drawText(FaceSlot::Ui, fitRight(*this, row.note, xEnd - x1), x1, base, kDim);
      continue;
    }
    drawText(FaceSlot::Ui, fitRight(*this, pageText(row), colDoc), x1, base, kBodyGrey);
    const float room = xEnd - x2;
    const std::string match = fitRight(*this, row.match, room / 2);
    const float matchW = textWidth(FaceSlot::Ui, match);
    const std::string before = fitLeft(*this, row.before, std::max(0.f, (room - matchW) * 0.4f));
    const float beforeW = textWidth(FaceSlot::Ui, before);
    drawText(FaceSlot::Ui, before, x2, base, kBodyGrey);
    flushGlyphs();
    fillRect(x2 + beforeW, base - ui.ascent, matchW, ui.ascent + ui.descent, withAlpha(kGold, 70));
    drawText(FaceSlot::Ui, match, x2 + beforeW, base, kVellum);
    drawText(FaceSlot::Ui, fitRight(*this, row.after, std::max(0.f, room - beforeW - matchW)), x2 + beforeW + matchW,
             base, kBodyGrey);
  }
  flushGlyphs();
}

}  // namespace velku
