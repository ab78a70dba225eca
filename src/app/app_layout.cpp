// Node layouts: the cache key, word wrapping with the canvas faces, and the
// height a node's lines need.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/app.h"
#include "text/runs.h"

namespace velku {

namespace {

// As printf's "%f" writes it (six decimals), without its cost: every
// frame builds the key of every node it draws.
void appendPrinted(std::string& out, float v) {
  char buf[400];  // the widest double with six decimals fits
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
  out.append(buf, ec == std::errc{} ? end : buf);
}

// Everything a layout depends on. The document count and whether there is a
// link are part of it, since the footer ("2 docs", "link") adds a line to
// the node's height.
std::string layoutKey(const Node& n, float scale, bool bodies) {
  std::string key;
  key.reserve(n.title.size() + n.body.size() + 40);
  key += n.title;
  key += '\x01';
  key += n.body;
  key += '\x01';
  appendPrinted(key, n.w);
  key += '\x01';
  appendPrinted(key, scale);
  key += bodies ? 'b' : '-';
  key += std::to_string(n.docs.size());
  key += n.link.empty() ? '-' : 'l';
  return key;
}

}  // namespace

float App::textWidth(FaceSlot slot, std::string_view s) {
  return lineWidth(text.shape(slot, s));
}

namespace {

// Widths of stretches of one paragraph, each as if the stretch were shaped
// alone. Wrapping asks for the width of every longer candidate line, so
// shaping each candidate costs the square of the words on a line; instead
// the paragraph is shaped once, and a stretch whose two ends fall where
// HarfBuzz says a cut changes neither side takes the difference of the pens
// there. That is the very number shaping it alone gives: a pen is a sum of
// 1/64-pixel advances, exact in a float while it stays under 2^17 pixels.
// Everything else (more than one run, a cut inside a kerned pair, a stretch
// without the letters that set the paragraph's script) is shaped alone.
class Stretches {
 public:
  Stretches(App& app, FaceSlot slot, std::string_view para) : app(app), slot(slot), para(para) {
    const ShapedLine& whole = app.text.shapeOnce(slot, para);
    if (!whole.oneRun) return;
    constexpr float kExact = 131072;
    for (float p : whole.penX)
      if (!(std::fabs(p) < kExact)) return;
    pen.assign(para.size() + 1, std::numeric_limits<float>::quiet_NaN());
    pen[0] = 0;
    pen[para.size()] = lineWidth(whole);
    for (size_t i = 1; i < whole.glyphs.size(); ++i) {
      const ShapedGlyph& g = whole.glyphs[i];
      if (g.breakable && g.cluster != whole.glyphs[i - 1].cluster) pen[g.cluster] = whole.penX[i];
    }
    // Plain text takes the script of its first letter; a stretch with none
    // would be shaped with no script at all.
    nextLetter.assign(para.size() + 1, para.size());
    for (size_t i = para.size(); i-- > 0;)
      nextLetter[i] = ((para[i] | 0x20) >= 'a' && (para[i] | 0x20) <= 'z') ? i : nextLetter[i + 1];
  }

  // The width of para[from, to).
  float width(size_t from, size_t to) {
    if (!pen.empty() && !std::isnan(pen[from]) && !std::isnan(pen[to]) &&
        (nextLetter[0] == para.size() || nextLetter[from] < to))
      return pen[to] - pen[from];
    return lineWidth(app.text.shapeOnce(slot, para.substr(from, to - from)));
  }

  std::string_view text() const { return para; }

 private:
  App& app;
  FaceSlot slot;
  std::string_view para;
  std::vector<float> pen;          // at each byte offset a cut may fall on; NaN elsewhere
  std::vector<size_t> nextLetter;  // offset of the first ASCII letter at or after each offset
};

// The longest head of the word para[w0, w1), cut between grapheme clusters
// (never inside what reads as one character), that fits maxW on a line
// starting at from: its length in bytes, 0 when not even one cluster fits.
size_t fittingHead(Stretches& widths, size_t from, size_t w0, size_t w1, float maxW) {
  const std::vector<size_t> ends = graphemeEnds(widths.text().substr(w0, w1 - w0));
  size_t lo = 0, hi = ends.size();  // ends[0, lo) fit; ends[hi, end) do not
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (widths.width(from, w0 + ends[mid]) <= maxW)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? 0 : ends[lo - 1];
}

// Starts a line with the word para[w0, w1); a word wider than the line gives
// its heads lines of their own (one cluster at least) and the line goes on
// with its tail, whose start this returns.
size_t startLine(Stretches& widths, size_t w0, size_t w1, float maxW, std::vector<std::string>& lines) {
  while (widths.width(w0, w1) > maxW) {
    size_t head = fittingHead(widths, w0, w0, w1, maxW);
    if (head == 0) head = graphemeEnds(widths.text().substr(w0, w1 - w0)).front();
    if (head >= w1 - w0) break;
    lines.emplace_back(widths.text().substr(w0, head));
    w0 += head;
  }
  return w0;
}

// Greedy wrapping by words: a word joins the line while the line with it
// fits maxW.
void wrapParagraph(App& app, FaceSlot slot, std::string_view para, float maxW,
                   std::vector<std::string>& lines) {
  Stretches widths(app, slot, para);
  size_t from = 0, to = 0;  // the line so far: para[from, to)
  size_t w0 = 0;
  while (true) {
    const size_t w1 = std::min(para.find(' ', w0), para.size());
    if (from == to) {
      from = startLine(widths, w0, w1, maxW, lines);
    } else if (widths.width(from, w1) > maxW) {
      // A word too wide for any line fills this one first.
      size_t head = 0;
      if (widths.width(w0, w1) > maxW) head = fittingHead(widths, from, w0, w1, maxW);
      lines.emplace_back(para.substr(from, (head ? w0 + head : to) - from));
      from = startLine(widths, w0 + head, w1, maxW, lines);
    }
    to = w1;
    if (w1 == para.size()) break;
    w0 = w1 + 1;
  }
  lines.emplace_back(para.substr(from, to - from));
}

}  // namespace

std::vector<std::string> App::wrapText(FaceSlot slot, std::string_view s, float maxW) {
  std::vector<std::string> lines;
  if (s.empty()) return lines;
  size_t start = 0;
  while (true) {
    const size_t end = s.find('\n', start);
    wrapParagraph(*this, slot, s.substr(start, end == s.npos ? s.npos : end - start), maxW, lines);
    if (end == s.npos) break;
    start = end + 1;
  }
  return lines;
}

void App::measure(Node& n) { n.h = layoutOf(n).height; }

const Layout& App::layoutOf(const Node& n) {
  Layout& l = layouts[n.id];
  std::string key = layoutKey(n, scale, cfg.show_bodies);
  if (key == l.key) return l;
  float pad = cfg.node_pad * scale;
  float wrapW = std::max(8.f, n.w * scale - 2 * pad);
  l.titleLines = wrapText(FaceSlot::Title, n.title, wrapW);
  l.bodyLines.clear();
  if (cfg.show_bodies) l.bodyLines = wrapText(FaceSlot::Body, n.body, wrapW);
  const FaceMetrics& tm = text.metrics[static_cast<int>(FaceSlot::Title)];
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  float px = l.titleLines.size() * tm.lineHeight + 2 * pad;
  if (!l.bodyLines.empty()) px += l.bodyLines.size() * bm.lineHeight + 0.45f * bm.lineHeight;
  // The footer line, drawn for documents or a link, must not cover the text.
  if (!n.docs.empty() || !n.link.empty()) px += 1.05f * bm.lineHeight;
  l.height = std::max(px / scale, cfg.node_min_height);
  l.key = std::move(key);
  return l;
}

}  // namespace velku
