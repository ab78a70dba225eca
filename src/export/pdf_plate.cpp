// The plate: the map drawn to scale, cut into a grid of pages when it does
// not fit one; and wrap, the line breaking shared with the outline pages.
//   [wrap]   wrap
//   [cards]  Card, measureCard, drawCard
//   [links]  drawLink
//   [pages]  drawPlatePage, drawPlatePages
#include <algorithm>

#include "export/pdf_print.h"
#include "map/layout.h"

namespace velku {

// [wrap] -------------------------------------------------------------------

namespace {

void wrapParagraph(Face& face, float size, std::string_view para, float width,
                   std::vector<std::string>& lines) {
  std::string current;
  bool empty = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = para.find(' ', start);
    const std::string_view word =
        para.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (empty) {
      current = word;
      empty = current.empty();
    } else {
      std::string candidate = current + " " + std::string(word);
      if (face.shape(candidate).width * size / 1000 > width) {
        lines.push_back(std::move(current));
        current = word;
        empty = current.empty();
      } else {
        current = std::move(candidate);
      }
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  lines.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrap(Face& face, float size, std::string_view text, float width) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    wrapParagraph(face, size,
                  text.substr(start, feed == std::string_view::npos ? std::string_view::npos
                                                                     : feed - start),
                  width, lines);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

// [cards] ------------------------------------------------------------------

namespace {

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
  std::vector<std::string> titleLines, bodyLines;
};

Card measureCard(PrintJob& job, const Sizes& z, const Node& n) {
  Card card;
  card.node = &n;
  card.width = n.w * job.s;
  const float aw = card.width - 2 * z.pad;
  float t = 2 * z.pad;
  if (aw > 2) {
    card.withText = true;
    card.titleLines = wrap(job.f1, z.ts, n.title, aw);
    t += card.titleLines.size() * z.ts * 1.22f;
    if (z.bs >= smallestBody && !n.body.empty()) {
      card.bodyLines = wrap(job.f2, z.bs, n.body, aw);
      t += card.bodyLines.size() * z.bs * 1.28f + 0.35f * z.bs;
    }
  }
  if (!n.docs.empty() && z.bs >= smallestBody) t += 1.1f * z.bs;
  card.height = std::max(t, n.h * job.s);
  return card;
}

void drawCardText(Pen& pen, PrintJob& job, const Sizes& z, const Card& card, float left,
                  float right, float bottom, float top) {
  const PdfOptions& o = job.opt;
  float y = top - z.pad - 0.82f * z.ts;
  for (const std::string& line : card.titleLines) {
    pen.text(job.f1, z.ts, left + z.pad, y, line, o.ink);
    y -= 1.22f * z.ts;
  }
  y -= 0.35f * z.bs;
  for (const std::string& line : card.bodyLines) {
    pen.text(job.f2, z.bs, left + z.pad, y, line, o.muted);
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
  const float left = tx + (n.x - job.ox) * job.s;
  const float right = left + card.width;
  const float top = ty - (n.y - job.oy) * job.s;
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

void drawLink(Pen& pen, PrintJob& job, const Sizes& z, const Edge& e, float tx, float ty) {
  const Node* from = job.map.find(e.from);
  const Node* to = job.map.find(e.to);
  if (!from || !to || job.hidden[job.map.indexOf(e.from)] || job.hidden[job.map.indexOf(e.to)])
    return;
  const PdfOptions& o = job.opt;
  const EdgeGeom g = edgeGeom(*from, *to, true);
  auto X = [&](float x) { return tx + (x - job.ox) * job.s; };
  auto Y = [&](float y) { return ty - (y - job.oy) * job.s; };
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

void drawPlatePage(PrintJob& job, const Sizes& z, const std::vector<Card>& cards, int r, int c) {
  Pen pen;
  drawBackground(pen, job);
  pen.save();
  pen.rect(job.m, job.top - job.ph, job.uw, job.ph);
  pen.clip();
  const float tx = job.m - c * job.uw;
  const float ty = job.top + r * job.ph;
  for (const Edge& e : job.map.edges) drawLink(pen, job, z, e, tx, ty);
  for (const Card& card : cards) drawCard(pen, job, z, card, tx, ty);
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
  for (int r = 0; r < job.rows; ++r)
    for (int c = 0; c < job.cols; ++c) drawPlatePage(job, z, cards, r, c);
}

}  // namespace velku
