// A document read in place of the map: PDF pages rendered by a worker at
// the canvas's size and the display's scale, or a text document's lines.
// The window never waits: a page still being rendered shows as a blank
// page with its number.
//   [worker]  the thread, its results, the requests it serves
//   [view]    opening, closing, keys, the wheel
//   [draw]    the page or the lines
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/app.h"
#include "app/palette.h"
#include "papers/doc_text.h"
#include "papers/preview.h"

namespace velku {

namespace {

using namespace palette;

// Opening a document starts a worker that fetches its bytes, works out its kind and sends one
// PreviewResult back through an SDL user event; onPreviewResult takes the pointer back and drops
// any result whose generation differs from preview.generation, so a closed or replaced preview
// ignores late results. For a PDF the worker then stays in renderPages, waiting on the job's
// condition variable for the page and scale that drawPreview asks for on each frame. A rendered
// picture becomes the texture, which is drawn only while its page and scale match the current
// ones. closePreview raises stop under the mutex, wakes and joins the worker, then resets the view
// but keeps the generation counter. The two constants bound the zoom factor that the plus and
// minus keys change.
constexpr float kMinPreviewZoom = 0.25f, kMaxPreviewZoom = 8.f;

// What the worker hands back: the document opened (its pages' sizes, or
// its lines), a page rendered, or why nothing can be shown.
struct PreviewResult {
  // Kind starts as Failed; sizes is filled only for Pages, lines only for Lines, and page, scale
  // and picture only for Picture.
  enum class Kind { Pages, Lines, Picture, Failed } kind = Kind::Failed;
  std::uint64_t generation = 0;
  std::vector<std::pair<double, double>> sizes;
  std::vector<std::string> lines;
  int page = 0;
  double scale = 0;
  PagePicture picture;
  std::string note;
};

// If SDL_PushEvent fails, the unique_ptr still owns the result and frees it on return; on success
// the event's data1 owns it until onPreviewResult wraps it again.
void send(std::unique_ptr<PreviewResult> result) {
  SDL_Event e{};
  e.type = App::previewEvent();
  e.user.data1 = result.get();
  if (SDL_PushEvent(&e)) (void)result.release();
}

// Each result carries its job's generation, which is how the window tells a stale result from a
// current one.
std::unique_ptr<PreviewResult> resultOf(const PreviewJob& job, PreviewResult::Kind kind) {
  auto r = std::make_unique<PreviewResult>();
  r->kind = kind;
  r->generation = job.generation;
  return r;
}

// Every piece is split at newlines, tabs become single spaces and a trailing '\r' is dropped, so
// CRLF text reads cleanly; trailing empty lines are removed, so "a\n\n" yields just {"a"}.
std::vector<std::string> linesOf(const DocText& text) {
  std::vector<std::string> lines;
  for (const TextPiece& piece : text.pieces) {
    std::istringstream in(piece.text);
    for (std::string line; std::getline(in, line);) {
      std::replace(line.begin(), line.end(), '\t', ' ');
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Serves the window's latest request until the preview closes; requests
// that were overtaken while a page rendered are never rendered.
void renderPages(PreviewJob& job, const PdfPages& pdf) {
  // Starting from -1, any request for page 0 or above differs from donePage and so wakes the first
  // wait.
  int donePage = -1;
  double doneScale = 0;
  for (;;) {
    int page = 0;
    double scale = 0;
    {
      std::unique_lock<std::mutex> lock(job.mutex);
      // The wait gives up the lock while it sleeps, and only the newest wantPage and wantScale are
      // read, so requests replaced in the meantime are skipped; rendering happens outside the
      // lock, so request() never waits on a render.
      job.wake.wait(lock, [&] { return job.stop || job.wantPage != donePage || job.wantScale != doneScale; });
      if (job.stop) return;
      page = donePage = job.wantPage;
      scale = doneScale = job.wantScale;
    }
    auto r = resultOf(job, PreviewResult::Kind::Picture);
    r->page = page;
    r->scale = scale;
    std::string err;
    // A failed render sends nothing, so the window keeps drawing the blank numbered page; donePage
    // is already set, so it is tried again only after the request changes.
    if (pdf.render(page, scale, r->picture, err)) send(std::move(r));
  }
}

void previewDocument(std::shared_ptr<PreviewJob> job) {
  std::string err;
  // A Failed result makes onPreviewResult close the preview and flash the note.
  if (!job->doc.bytes.fetch(err)) {
    auto r = resultOf(*job, PreviewResult::Kind::Failed);
    r->note = job->doc.name + ": " + err;
    return send(std::move(r));
  }
  const std::string_view bytes = job->doc.bytes.view();
  const DocKind kind = docKind(job->doc.name, bytes);
  if (kind != DocKind::Pdf) {
    DocText text;
    auto r = resultOf(*job, PreviewResult::Kind::Lines);
    // Lines are still filled from whatever text holds, but a Failed result is never shown.
    if (kind == DocKind::None || !extractText(job->doc.name, bytes, text, err)) {
      r->kind = PreviewResult::Kind::Failed;
      r->note = job->doc.name + ": nothing to read in it here";
    }
    r->lines = linesOf(text);
    return send(std::move(r));
  }
  PdfPages pdf;
  auto opened = resultOf(*job, PreviewResult::Kind::Pages);
  if (!pdf.open(bytes, err)) {
    opened->kind = PreviewResult::Kind::Failed;
    opened->note = job->doc.name + ": cannot show it: " + err;
    return send(std::move(opened));
  }
  for (int i = 0; i < pdf.pages(); ++i) {
    double w = 612, h = 792;  // US Letter for a page without a sound size
    // A failed pageSize falls back to 612 by 792, whatever it left in w and h.
    if (!pdf.pageSize(i, w, h)) w = 612, h = 792;
    opened->sizes.push_back({w, h});
  }
  // The sizes go out before any render, so the window can lay out and request the page; pdf stays
  // alive on this thread for as long as renderPages serves requests.
  send(std::move(opened));
  renderPages(*job, pdf);
}

}  // namespace

// [worker] -------------------------------------------------------------------

Uint32 App::previewEvent() {
  // A function-local static registers the event type only once.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

namespace {

void takeLines(PreviewView& view, PreviewResult& r) {
  view.ready = true;
  view.pdf = false;
  view.lines = std::move(r.lines);
}

void takePages(PreviewView& view, PreviewResult& r) {
  view.ready = true;
  view.pdf = true;
  view.sizes = std::move(r.sizes);
  view.pages = int(view.sizes.size());
  // The page asked for at opening is only now brought into range: page 12 of a 5-page document
  // becomes 4, and a document with no pages stays at 0.
  view.page = std::clamp(view.page, 0, std::max(0, view.pages - 1));
}

}  // namespace

void App::onPreviewResult(const SDL_UserEvent& e) {
  std::unique_ptr<PreviewResult> r(static_cast<PreviewResult*>(e.data1));
  if (!r || !preview.open || r->generation != preview.generation) return;
  switch (r->kind) {
    case PreviewResult::Kind::Failed:
      closePreview();
      return setFlash(r->note);
    case PreviewResult::Kind::Lines: return takeLines(preview, *r);
    case PreviewResult::Kind::Pages: return takePages(preview, *r);
    case PreviewResult::Kind::Picture: break;
  }
  // texturePage is set to -1 first, so if creating the texture fails, no texture counts as
  // current.
  if (preview.texture) SDL_DestroyTexture(preview.texture);
  preview.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      r->picture.width, r->picture.height);
  preview.texturePage = -1;
  if (!preview.texture) return;
  // The pitch is width * 4 because ARGB8888 uses four bytes per pixel.
  SDL_UpdateTexture(preview.texture, nullptr, r->picture.pixels.data(), r->picture.width * 4);
  preview.texturePage = r->page;
  preview.textureScale = r->scale;
}

// [view] ---------------------------------------------------------------------

void App::openPreview(NodeId id, const std::string& name, int page) {
  const Node* n = map.find(id);
  if (!n || n->docs.empty()) return setFlash("no document on this node");
  // An empty name means the node's first document.
  const Doc* d = map.doc(name.empty() ? n->docs.front() : name);
  if (!d) return setFlash("no document on this node");
  // The old worker is joined before the generation rises, so results it already queued no longer
  // match and are dropped.
  closePreview();
  (void)previewEvent();  // registered here on the main thread, before the worker asks
  auto job = std::make_shared<PreviewJob>();
  job->generation = ++preview.generation;
  job->doc = *d;
  preview.open = true;
  preview.docName = d->name;
  // Only the lower bound is applied here; takePages applies the upper one once the page count is
  // known.
  preview.page = std::max(0, page);
  preview.zoom = 1;
  preview.offsetY = 0;
  preview.top = 0;
  preview.job = job;
  preview.worker = std::thread(previewDocument, std::move(job));
}

void App::closePreview() {
  if (preview.job) {
    {
      std::lock_guard<std::mutex> lock(preview.job->mutex);
      preview.job->stop = true;
    }
    preview.job->wake.notify_all();
  }
  if (preview.worker.joinable()) preview.worker.join();
  preview.job.reset();
  if (preview.texture) SDL_DestroyTexture(preview.texture);
  // The counter survives the reset, so the next job's number is above every earlier one and events
  // still queued from older jobs never match.
  const std::uint64_t generation = preview.generation;
  preview = PreviewView();
  preview.generation = generation;
}

namespace {

void turnTo(PreviewView& v, int page) {
  const int last = std::max(0, v.pages - 1);
  const int to = std::clamp(page, 0, last);
  // Moving to another page starts it at its top; staying put, as with Page Down on the last page,
  // keeps the scroll.
  if (to != v.page) v.offsetY = 0;
  v.page = to;
}

void scrollLines(PreviewView& v, long long by) {
  // top is kept between 0 and the last line (0 when there are no lines), so Home and End can pass
  // the whole line count to reach either end.
  const long long last = std::max<long long>(0, (long long)v.lines.size() - 1);
  v.top = std::size_t(std::clamp<long long>((long long)v.top + by, 0, last));
}

}  // namespace

void App::previewKey(SDL_Keycode key, SDL_Keymod) {
  swallowText = true;
  PreviewView& v = preview;
  // A text page is the number of lines that fit on the canvas, less three, and at least one.
  const long long screen = std::max(1.f, std::floor(canvasHeight() / text.metrics[int(FaceSlot::Ui)].lineHeight) - 3);
  const float step = 80 * displayScale;
  switch (key) {
    case SDLK_ESCAPE: return closePreview();
    case SDLK_PAGEDOWN: return v.pdf ? turnTo(v, v.page + 1) : scrollLines(v, screen);
    case SDLK_PAGEUP: return v.pdf ? turnTo(v, v.page - 1) : scrollLines(v, -screen);
    case SDLK_HOME: return v.pdf ? turnTo(v, 0) : scrollLines(v, -(long long)v.lines.size());
    case SDLK_END: return v.pdf ? turnTo(v, v.pages - 1) : scrollLines(v, (long long)v.lines.size());
    // In a PDF the arrows move the page by 80 scaled pixels; drawPreview clamps offsetY to the
    // page's overflow.
    case SDLK_DOWN: return v.pdf ? void(v.offsetY += step) : scrollLines(v, 1);
    case SDLK_UP: return v.pdf ? void(v.offsetY -= step) : scrollLines(v, -1);
    case SDLK_PLUS:
    case SDLK_EQUALS:
    // Each step multiplies the zoom by 1.25 (1, 1.25, 1.5625 …), capped at 8, or divides it, down
    // to 0.25.
    case SDLK_KP_PLUS: v.zoom = std::min(kMaxPreviewZoom, v.zoom * 1.25f); return;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: v.zoom = std::max(kMinPreviewZoom, v.zoom / 1.25f); return;
    default: return;
  }
}

void App::previewWheel(float dy) {
  if (dy == 0) return;
  // dy < 0 goes to the next page; in text the wheel scrolls by three lines.
  if (preview.pdf) return turnTo(preview, preview.page + (dy < 0 ? 1 : -1));
  scrollLines(preview, dy < 0 ? 3 : -3);
}

// [draw] ---------------------------------------------------------------------

namespace {

// Asks the worker for the page at scale unless that is what it last heard.
void request(PreviewView& v, int page, double scale) {
  if (!v.job) return;
  {
    std::lock_guard<std::mutex> lock(v.job->mutex);
    // drawPreview calls this every frame, so the worker is woken only when the page or scale
    // actually changes.
    if (v.job->wantPage == page && v.job->wantScale == scale) return;
    v.job->wantPage = page;
    v.job->wantScale = scale;
  }
  v.job->wake.notify_all();
}

}  // namespace

void App::drawPreview() {
  const FaceMetrics& ui = text.metrics[static_cast<int>(FaceSlot::Ui)];
  const float ds = displayScale, W = float(viewW), m = 12 * ds;
  const float top = menuBarH, room = canvasHeight();
  fillRect(0, top, W, room, kBackground);
  const std::string where = preview.pdf && preview.ready
                                ? "page " + std::to_string(preview.page + 1) + " of " + std::to_string(preview.pages)
                                : std::string();
  const std::string head = preview.docName + (where.empty() ? "" : "   " + where) + "   esc: back to the map";
  if (!preview.ready) {
    drawText(FaceSlot::Ui, "opening " + preview.docName, m, top + m + ui.ascent, kDim);
    flushGlyphs();
    return;
  }
  if (!preview.pdf) {
    const float r = ui.lineHeight;
    // The rows that fit below the margins, less one for the heading, and at least one.
    const std::size_t shown = std::size_t(std::max(1.f, std::floor((room - 3 * m) / r) - 1));
    for (std::size_t i = 0; i < shown && preview.top + i < preview.lines.size(); ++i)
      drawText(FaceSlot::Ui, preview.lines[preview.top + i], m, top + 2 * m + r * float(i + 1) + ui.ascent, kVellum);
    drawText(FaceSlot::Ui, head, m, top + m + ui.ascent, kGold);
    flushGlyphs();
    return;
  }
  // With no page sizes, the page is laid out as 612 by 792.
  const auto [pw, ph] = preview.sizes.empty() ? std::pair<double, double>{612, 792}
                                               : preview.sizes[std::size_t(preview.page)];
  // The scale that fits the page in both directions under the heading: with 800 by 600 free for a
  // 612 by 792 page, it is min(1.307, 0.758) = 0.758.
  const double fit = std::min((W - 2 * m) / pw, (room - 3 * m - ui.lineHeight) / ph);
  const double pageScale = std::max(0.01, fit * preview.zoom);
  request(preview, preview.page, pageScale);
  const float w = float(pw * pageScale), h = float(ph * pageScale);
  // The page can scroll only by the amount it is taller than the free area.
  const float maxOffset = std::max(0.f, h - (room - 3 * m - ui.lineHeight));
  preview.offsetY = std::clamp(preview.offsetY, 0.f, maxOffset);
  const float x = std::round((W - w) / 2), y = std::round(top + 2 * m + ui.lineHeight - preview.offsetY);
  // Until the worker's picture for exactly this page and scale arrives, a white page showing its
  // number stands in.
  const bool current = preview.texture && preview.texturePage == preview.page && preview.textureScale == pageScale;
  if (current) {
    const SDL_FRect dst{x, y, w, h};
    SDL_RenderTexture(renderer, preview.texture, nullptr, &dst);
  } else {
    fillRect(x, y, w, h, Color{255, 255, 255, 255});
    const std::string number = std::to_string(preview.page + 1);
    drawText(FaceSlot::Ui, number, x + (w - textWidth(FaceSlot::Ui, number)) / 2, y + h / 2, kDim);
  }
  // The heading band is painted again over the page, so a page scrolled upward slides under it.
  fillRect(0, top, W, 2 * m + ui.lineHeight, kBackground);
  drawText(FaceSlot::Ui, head, m, top + m + ui.ascent, kGold);
  flushGlyphs();
}

}  // namespace velku
