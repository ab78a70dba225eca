// The plate: the map drawn to scale, cut into a grid of pages when it does
// not fit one page; and wrap, the wrapping of the text level measured with
// the printed faces, shared with the outline pages.
//   [wrap]   wrap
//   [cards]  Card, measureCard, drawCard
//   [links]  drawLink
//   [pages]  Occupied, PageIndex, drawPlatePage, drawPlatePages
#include <algorithm>
#include <cmath>

#include "export/pdf_print.h"
#include "map/layout.h"
#include "text/runs.h"
#include "text/wrap.h"

namespace velku {

// [wrap] -------------------------------------------------------------------

namespace {

// Widths of the stretches of a paragraph in a face at a size, as each is
// set alone. Text beyond Latin is shaped a paragraph at a time (see
// PenMeasure); Latin text, stretch by stretch, records just the glyphs it
// always has in the embedded subsets.
class PrintMeasure : public PenMeasure {
 public:
  PrintMeasure(Face& face, float size) : face_(face), size_(size) {}
  float width(std::size_t from, std::size_t to) override { return PenMeasure::width(from, to) * size_ / 1000; }

 protected:
  const ShapedLine& shapeWhole(std::string_view text) override { return face_.glyphs(text); }
  float widthAlone(std::string_view text) override { return face_.advance(text); }
  bool windowed(std::string_view text) override {
    for (std::size_t i = 0; i < text.size();) {
      if (static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
      else if (nextChar(text, i) >= 0x370)  // past Latin and its combining marks
        return true;
    }
    return false;
  }

 private:
  Face& face_;
  float size_;
};

}  // namespace

std::vector<std::string> wrap(Face& face, float size, std::string_view text, float width,
                              bool breakWords) {
  PrintMeasure widths(face, size);
  return wrapStrings(text, width, widths, WrapRules{breakWords});
}

std::vector<ParagraphLine> wrapParagraphs(Face& face, float size, std::string_view text, float width) {
  PrintMeasure widths(face, size);
  return wrapParagraphs(text, width, widths);
}

// [cards] ------------------------------------------------------------------

namespace {

// Rounding of the page coordinates, which are floats, is far below this.
constexpr float roundingRoom = 2;

// Below this body size the plate leaves out bodies, document counts and
// link labels: they could not be read.
constexpr float smallestBody = 3.6f;

struct Sizes {
  float pad, ts, bs, lw, al;
};

Sizes sizesAt(const PdfOptions& o, float s) {
  return {9 * s, o.titleSize * s, o.bodySize * s, std::max(0.4f, 1.3f * s),
          std::max(3.0f, 7 * s)};
}

// A node's card, independent of the page it lands on.
struct Card {
  const Node* node = nullptr;
  float width = 0;   // cw
  float height = 0;  // ch
  bool withText = false;
  std::vector<ParagraphLine> titleLines, bodyLines;
};

// The printed card's own of the three ways to a node's height (see
// estimateHeight): its lines at the print faces' leading and its own gap
// between title and body; never shorter than the node on the canvas.
Card measureCard(PrintJob& job, const Sizes& z, const Node& n) {
  Card card;
  card.node = &n;
  card.width = n.w * job.s;
  const float aw = card.width - 2 * z.pad;
  float t = 2 * z.pad;
  if (aw > 2) {
    card.withText = true;
    card.titleLines = wrapParagraphs(job.f1, z.ts, n.title, aw);
    t += card.titleLines.size() * z.ts * 1.22f;
    if (z.bs >= smallestBody && !n.body.empty()) {
      card.bodyLines = wrapParagraphs(job.f2, z.bs, n.body, aw);
      t += card.bodyLines.size() * z.bs * 1.28f + 0.35f * z.bs;
    }
  }
  if (!n.docs.empty() && z.bs >= smallestBody) t += 1.1f * z.bs;
  card.height = std::max(t, n.h * job.s);
  return card;
}

// Whether a line with its baseline at y, set at size, may reach into the
// page's drawing area; any other lies wholly outside its clip. A card of a
// long text spans many pages, and each draws its own lines only.
bool onPage(const PrintJob& job, float y, float size) {
  const float room = 2 * size + 4 + roundingRoom;
  return y <= job.top + room && y >= job.top - job.ph - room;
}

void drawCardText(Pen& pen, PrintJob& job, const Sizes& z, const Card& card, float left,
                  float right, float bottom, float top) {
  const PdfOptions& o = job.opt;
  const float room = card.width - 2 * z.pad;
  float y = top - z.pad - 0.82f * z.ts;
  for (const ParagraphLine& line : card.titleLines) {
    if (onPage(job, y, z.ts)) pen.line(job.f1, z.ts, left + z.pad, room, y, line, o.ink);
    y -= 1.22f * z.ts;
  }
  y -= 0.35f * z.bs;
  for (const ParagraphLine& line : card.bodyLines) {
    if (onPage(job, y, z.bs)) pen.line(job.f2, z.bs, left + z.pad, room, y, line, o.muted);
    y -= 1.28f * z.bs;
  }
  const std::size_t docs = card.node->docs.size();
  if (docs > 0 && z.bs >= smallestBody) {
    const std::string count = std::to_string(docs) + (docs == 1 ? " doc" : " docs");
    const float w = textWidth(job.f2, z.bs, count);
    pen.text(job.f2, z.bs, right - z.pad - w, bottom + 0.55f * z.pad, count, o.oxblood);
  }
}

void drawCard(Pen& pen, PrintJob& job, const Sizes& z, const Card& card, float tx, float ty) {
  const PdfOptions& o = job.opt;
  const Node& n = *card.node;
  const float left = tx + job.plateX(n.x);
  const float right = left + card.width;
  const float top = ty - job.plateY(n.y);
  const float bottom = top - card.height;
  if (right < job.m - 4 || left > job.W - job.m + 4 || top < job.top - job.ph - 4 ||
      bottom > job.top + 4)
    return;
  const bool accent = n.accent != Accent::None;
  const float rho = std::min(std::min(card.height, card.width) / 2, 5 * job.s);
  pen.roundedBox(left, right, bottom, top, rho);
  pen.fillStroke(o.card, accent ? o.oxblood : o.line,
                 std::max(0.4f, (accent ? 1.5f : 0.9f) * job.s));
  if (accent) {
    pen.rect(left, bottom, 2.6f * job.s, card.height);
    pen.fill(o.oxblood);
  }
  if (card.withText) drawCardText(pen, job, z, card, left, right, bottom, top);
}

// [links] ------------------------------------------------------------------

// The curve of a link whose two ends are printed; false for any other link.
bool printedLink(const PrintJob& job, const Edge& e, EdgeGeom& g) {
  const Node* from = job.map.find(e.from);
  const Node* to = job.map.find(e.to);
  if (!from || !to || job.hidden[job.map.indexOf(e.from)] || job.hidden[job.map.indexOf(e.to)])
    return false;
  g = edgeGeom(*from, *to, true);
  return true;
}

void drawLink(Pen& pen, PrintJob& job, const Sizes& z, const Edge& e, float tx, float ty) {
  EdgeGeom g;
  if (!printedLink(job, e, g)) return;
  const PdfOptions& o = job.opt;
  auto X = [&](float x) { return tx + job.plateX(x); };
  auto Y = [&](float y) { return ty - job.plateY(y); };
  if (e.dashed)
    pen.dashed();
  else
    pen.solid();
  pen.moveTo(X(g.x0), Y(g.y0));
  pen.curveTo(X(g.c1x), Y(g.c1y), X(g.c2x), Y(g.c2y), X(g.x1), Y(g.y1));
  pen.stroke(o.line, z.lw);
  pen.solid();
  if (e.arrow) {
    const float ex = X(g.x1), ey = Y(g.y1);
    const float ux = g.dx, uy = -g.dy;  // direction on the page (y up)
    const float px = -uy, py = ux;      // across it
    pen.moveTo(ex, ey);
    pen.lineTo(ex - z.al * ux + z.al / 2 * px, ey - z.al * uy + z.al / 2 * py);
    pen.lineTo(ex - z.al * ux - z.al / 2 * px, ey - z.al * uy - z.al / 2 * py);
    pen.closePath();
    pen.fill(o.line);
  }
  if (z.bs >= smallestBody && !e.label.empty()) {
    const float w = textWidth(job.f2, z.bs, e.label);
    const float mx = (X(g.x0) + X(g.x1)) / 2, my = (Y(g.y0) + Y(g.y1)) / 2;
    pen.rect(mx - w / 2 - 2, my - 2, w + 4, z.bs + 1);
    pen.fill(o.cream);
    pen.text(job.f2, z.bs, mx - w / 2, my, e.label, o.muted);
  }
}

// [pages] ------------------------------------------------------------------

// The page across (or down) that a distance falls on, held to the grid.
int place(float v, float size, int count) {
  const double i = std::floor(static_cast<double>(v) / size);
  if (!(i > 0)) return 0;
  return i >= count - 1 ? count - 1 : static_cast<int>(i);
}

// Which plate pages hold something. Pages keep their place in the grid
// (and their number, "plate n of N"); those that no card and no stretch of
// a link reaches are left out, so one far-off node does not print the empty
// pages between it and the rest.
class Occupied {
 public:
  explicit Occupied(const PrintJob& job)
      : job_(job), used_(static_cast<std::size_t>(job.cols) * job.rows, 0) {}

  // Marks the pages a box reaches; x0, y0, x1, y1 in points from the
  // plate's top left corner, y down.
  void mark(float x0, float y0, float x1, float y1) {
    const int c1 = place(x1, job_.uw, job_.cols), r1 = place(y1, job_.ph, job_.rows);
    for (int r = place(y0, job_.ph, job_.rows); r <= r1; ++r)
      for (int c = place(x0, job_.uw, job_.cols); c <= c1; ++c) used_[index(r, c)] = 1;
    any_ = true;
  }
  // A page to print: one that holds something, or the first when none does
  // (an empty map still prints its plate).
  bool printed(int r, int c) const {
    return used_[index(r, c)] || (r == 0 && c == 0 && !any_);
  }

 private:
  std::size_t index(int r, int c) const { return static_cast<std::size_t>(r) * job_.cols + c; }
  const PrintJob& job_;
  std::vector<char> used_;
  bool any_ = false;
};

void markCard(Occupied& used, const PrintJob& job, const Card& card) {
  const float x = job.plateX(card.node->x), y = job.plateY(card.node->y);
  used.mark(x, y, x + card.width, y + card.height);
}

// A link's curve on the plate: its four control points in points from the
// plate's top left corner, y down, and how many stretches of about a quarter
// page it is cut into (at most the given number).
struct PlateCurve {
  float px[4], py[4];
  int stretches(const PrintJob& job, double most) const {
    double length = 0;
    for (int i = 0; i < 3; ++i) length += std::hypot(px[i + 1] - px[i], py[i + 1] - py[i]);
    const double step = std::min(job.uw, job.ph) / 4;
    return step > 0 ? static_cast<int>(std::clamp(std::ceil(length / step), 1.0, most)) : 1;
  }
};

PlateCurve plateCurve(const PrintJob& job, const EdgeGeom& g) {
  return {{job.plateX(g.x0), job.plateX(g.c1x), job.plateX(g.c2x), job.plateX(g.x1)},
          {job.plateY(g.y0), job.plateY(g.c1y), job.plateY(g.c2y), job.plateY(g.y1)}};
}

// A link's curve as a chain of short chords, each marking the pages its box
// reaches (widened by the line and the arrow head), and its label's box.
void markLink(Occupied& used, PrintJob& job, const Sizes& z, const Edge& e) {
  EdgeGeom g;
  if (!printedLink(job, e, g)) return;
  const PlateCurve curve = plateCurve(job, g);
  const float* px = curve.px;
  const float* py = curve.py;
  const int n = curve.stretches(job, 10000);
  const float reach = std::max(z.lw, z.al);
  auto at = [&](const float* v, float t) {
    const float u = 1 - t;
    return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
  };
  float x0 = px[0], y0 = py[0];
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, x1 = at(px, t), y1 = at(py, t);
    used.mark(std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach,
              std::max(y0, y1) + reach);
    x0 = x1, y0 = y1;
  }
  if (z.bs >= smallestBody && !e.label.empty()) {
    const float w = textWidth(job.f2, z.bs, e.label);
    const float mx = (px[0] + px[3]) / 2, my = (py[0] + py[3]) / 2;
    used.mark(mx - w / 2 - 2, my - z.bs - 1, mx + w / 2 + 2, my + 2);
  }
}

// For every plate page, the links and cards that may show on it, in the
// order they are drawn: links by their place in the map, then cards. A page
// draws only these; anything else lies wholly outside its clip and would
// not have shown. The boxes are generous, so a page may list a little that
// it then clips away, but never misses what it shows.
class PageIndex {
 public:
  PageIndex(const PrintJob& job, std::size_t links)
      : job_(job), links_(links), lists_(static_cast<std::size_t>(job.cols) * job.rows) {}

  // Lists item on every page that a box reaches; x0, y0, x1, y1 in points
  // from the plate's top left corner, y down. Items come in drawing order.
  void add(std::size_t item, float x0, float y0, float x1, float y1) {
    int r0 = 0, c0 = 0, r1 = job_.rows - 1, c1 = job_.cols - 1;
    if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
      r0 = place(y0, job_.ph, job_.rows), r1 = place(y1, job_.ph, job_.rows);
      c0 = place(x0, job_.uw, job_.cols), c1 = place(x1, job_.uw, job_.cols);
    }
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        std::vector<std::size_t>& list = lists_[static_cast<std::size_t>(r) * job_.cols + c];
        if (list.empty() || list.back() != item) list.push_back(item);
      }
  }
  void addLink(std::size_t link, float x0, float y0, float x1, float y1) { add(link, x0, y0, x1, y1); }
  void addCard(std::size_t card, float x0, float y0, float x1, float y1) {
    add(links_ + card, x0, y0, x1, y1);
  }

  const std::vector<std::size_t>& on(int r, int c) const {
    return lists_[static_cast<std::size_t>(r) * job_.cols + c];
  }
  // Whether an item of a page's list is a link, and the link's or card's place.
  bool isLink(std::size_t item) const { return item < links_; }
  std::size_t card(std::size_t item) const { return item - links_; }

 private:
  const PrintJob& job_;
  std::size_t links_;
  std::vector<std::vector<std::size_t>> lists_;
};

void indexCard(PageIndex& index, const PrintJob& job, std::size_t at, const Card& card) {
  const float x = job.plateX(card.node->x), y = job.plateY(card.node->y);
  const float room = 4 + roundingRoom;  // drawCard draws what comes within 4 points
  index.addCard(at, x - room, y - room, x + card.width + room, y + card.height + room);
}

// Each stretch of a cubic curve lies inside the box of its own four control
// points, found from the ends of the stretch and the curve's direction
// there. Widened by the line, the arrow head (which reaches less than 1.2 al
// from the end) and the rounding; the label by its size on every side.
void indexLink(PageIndex& index, PrintJob& job, const Sizes& z, std::size_t at, const Edge& e) {
  EdgeGeom g;
  if (!printedLink(job, e, g)) return;
  const PlateCurve curve = plateCurve(job, g);
  const float room = z.lw + 1.2f * z.al + roundingRoom;
  auto point = [](const float* v, float t) {
    const float u = 1 - t;
    return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
  };
  auto slope = [](const float* v, float t) {
    const float u = 1 - t;
    return 3 * (u * u * (v[1] - v[0]) + 2 * u * t * (v[2] - v[1]) + t * t * (v[3] - v[2]));
  };
  const int n = curve.stretches(job, 64);
  for (int i = 0; i < n; ++i) {
    const float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
    const float third = (t1 - t0) / 3;
    float lo[2], hi[2];
    for (int axis = 0; axis < 2; ++axis) {
      const float* v = axis == 0 ? curve.px : curve.py;
      const float a = point(v, t0), b = point(v, t1);
      const float q[4] = {a, a + third * slope(v, t0), b - third * slope(v, t1), b};
      lo[axis] = *std::min_element(q, q + 4), hi[axis] = *std::max_element(q, q + 4);
    }
    index.addLink(at, lo[0] - room, lo[1] - room, hi[0] + room, hi[1] + room);
  }
  if (z.bs >= smallestBody && !e.label.empty()) {
    const float w = textWidth(job.f2, z.bs, e.label);
    const float mx = (curve.px[0] + curve.px[3]) / 2, my = (curve.py[0] + curve.py[3]) / 2;
    const float pad = z.bs + 2 + roundingRoom;
    index.addLink(at, mx - w / 2 - pad, my - z.bs - pad, mx + w / 2 + pad, my + pad);
  }
}

void drawPlatePage(PrintJob& job, const Sizes& z, const std::vector<Card>& cards,
                   const PageIndex& index, int r, int c) {
  Pen pen;
  drawBackground(pen, job);
  pen.save();
  pen.rect(job.m, job.top - job.ph, job.uw, job.ph);
  pen.clip();
  const float tx = job.m - c * job.uw;
  const float ty = job.top + r * job.ph;
  for (std::size_t item : index.on(r, c)) {
    if (index.isLink(item))
      drawLink(pen, job, z, job.map.edges[item], tx, ty);
    else
      drawCard(pen, job, z, cards[index.card(item)], tx, ty);
  }
  pen.restore();
  drawHeader(pen, job, job.title);
  const int total = job.rows * job.cols;
  if (total != 1) {
    const std::string plate =
        "plate " + std::to_string(r * job.cols + c + 1) + " of " + std::to_string(total);
    const float size = job.opt.smallSize - 1.5f;
    pen.text(job.f2, size, job.W - job.m - textWidth(job.f2, size, plate), job.H - job.m - 11,
             plate, job.opt.muted);
  }
  job.pages.push_back(std::move(pen.out));
}

}  // namespace

void drawPlatePages(PrintJob& job) {
  const Sizes z = sizesAt(job.opt, job.s);
  std::vector<Card> cards;
  for (std::size_t i = 0; i < job.map.nodes.size(); ++i)
    if (!job.hidden[i]) cards.push_back(measureCard(job, z, job.map.nodes[i]));
  Occupied used(job);
  for (const Card& card : cards) markCard(used, job, card);
  for (const Edge& e : job.map.edges) markLink(used, job, z, e);
  PageIndex index(job, job.map.edges.size());
  const bool everything = job.drawing == PlateDrawing::Everything;
  for (std::size_t i = 0; i < job.map.edges.size(); ++i) {
    if (everything)
      index.addLink(i, -INFINITY, -INFINITY, INFINITY, INFINITY);
    else
      indexLink(index, job, z, i, job.map.edges[i]);
  }
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (everything)
      index.addCard(i, -INFINITY, -INFINITY, INFINITY, INFINITY);
    else
      indexCard(index, job, i, cards[i]);
  }
  for (int r = 0; r < job.rows; ++r)
    for (int c = 0; c < job.cols; ++c)
      if (used.printed(r, c)) drawPlatePage(job, z, cards, index, r, c);
}

}  // namespace velku
