// Node layouts: the cache key, word wrapping with the canvas faces, and the
// height a node's lines need.
#include <algorithm>
#include <charconv>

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

// The longest head of word, cut between grapheme clusters (never inside what
// reads as one character), that fits maxW after lead: its length in bytes,
// 0 when not even one cluster fits.
size_t fittingHead(App& app, FaceSlot slot, const std::string& lead, std::string_view word,
                   float maxW) {
  const std::vector<size_t> ends = graphemeEnds(word);
  size_t lo = 0, hi = ends.size();  // ends[0, lo) fit; ends[hi, end) do not
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (app.textWidth(slot, lead + std::string(word.substr(0, ends[mid]))) <= maxW)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? 0 : ends[lo - 1];
}

// Starts a line with word; a word wider than the line gives its heads lines
// of their own (one cluster at least) and the line goes on with its tail.
std::string startLine(App& app, FaceSlot slot, std::string_view word, float maxW,
                      std::vector<std::string>& lines) {
  while (app.textWidth(slot, word) > maxW) {
    size_t head = fittingHead(app, slot, "", word, maxW);
    if (head == 0) head = graphemeEnds(word).front();
    if (head >= word.size()) break;
    lines.emplace_back(word.substr(0, head));
    word.remove_prefix(head);
  }
  return std::string(word);
}

}  // namespace

std::vector<std::string> App::wrapText(FaceSlot slot, std::string_view s, float maxW) {
  std::vector<std::string> lines;
  if (s.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t end = s.find('\n', start);
    std::string_view para = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    std::string line;
    size_t w0 = 0;
    while (true) {
      size_t w1 = para.find(' ', w0);
      std::string_view word = para.substr(w0, w1 == para.npos ? para.npos : w1 - w0);
      if (line.empty()) {
        line = startLine(*this, slot, word, maxW, lines);
      } else {
        std::string candidate = line + ' ' + std::string(word);
        if (textWidth(slot, candidate) > maxW) {
          // A word too wide for any line fills this one first.
          size_t head = 0;
          if (textWidth(slot, word) > maxW) head = fittingHead(*this, slot, line + ' ', word, maxW);
          lines.push_back(head ? line + ' ' + std::string(word.substr(0, head)) : std::move(line));
          line = startLine(*this, slot, word.substr(head), maxW, lines);
        } else {
          line = std::move(candidate);
        }
      }
      if (w1 == para.npos) break;
      w0 = w1 + 1;
    }
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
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
