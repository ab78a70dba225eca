// Node layouts: the cache key, word wrapping with the canvas faces (the
// wrapper of the text level), and the height a node's lines need.
#include <algorithm>
#include <charconv>

#include "app/app.h"
#include "text/wrap.h"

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

std::vector<std::string> App::wrapText(FaceSlot slot, std::string_view s, float maxW) {
  ShapedMeasure widths(text, slot);
  return wrapStrings(s, maxW, widths);
}

std::vector<ParagraphLine> App::wrapParagraphText(FaceSlot slot, std::string_view s, float maxW) {
  ShapedMeasure widths(text, slot);
  return wrapParagraphs(s, maxW, widths);
}

// A key press changes the text and wraps it again; frames in between (the
// caret's blink, the pointer) take the lines as they are.
const EditorLayout& App::editorLines(FaceSlot slot, float w) {
  EditorLayout& l = editorLayout;
  std::string shaping = text.shapingKey(slot);
  if (l.slot == slot && l.width == w && l.text == editBuf && l.shaping == shaping && !l.spans.empty())
    return l;
  ShapedMeasure widths(text, slot);
  l.spans = wrapLines(editBuf, w, widths);
  if (l.spans.empty()) l.spans.push_back({0, 0});
  l.lines = paragraphLines(editBuf, l.spans);
  l.starts.clear();
  for (const TextLine& s : l.spans) l.starts.push_back(s.start);
  l.text = editBuf;
  l.shaping = std::move(shaping);
  l.slot = slot;
  l.width = w;
  return l;
}

void App::measure(Node& n) { n.h = layoutOf(n).height; }

const Layout& App::layoutOf(const Node& n) {
  Layout& l = layouts[n.id];
  std::string key = layoutKey(n, scale, cfg.show_bodies);
  if (key == l.key) return l;
  ++layoutsMade;
  float pad = cfg.node_pad * scale;
  float wrapW = std::max(8.f, n.w * scale - 2 * pad);
  l.titleLines = wrapParagraphText(FaceSlot::Title, n.title, wrapW);
  l.bodyLines.clear();
  if (cfg.show_bodies) l.bodyLines = wrapParagraphText(FaceSlot::Body, n.body, wrapW);
  l.height = std::max(cardPixels(n, l.titleLines.size(), l.bodyLines.size()) / scale, cfg.node_min_height);
  l.key = std::move(key);
  return l;
}

// The canvas's own of the three ways to a node's height (see
// estimateHeight): the lines at the faces' line heights, the padding, the
// title-body gap, and a footer line for documents or a link, which must not
// cover the text.
float App::cardPixels(const Node& n, std::size_t titles, std::size_t bodies) const {
  const FaceMetrics& tm = text.metrics[static_cast<int>(FaceSlot::Title)];
  const FaceMetrics& bm = text.metrics[static_cast<int>(FaceSlot::Body)];
  float px = titles * tm.lineHeight + 2 * cfg.node_pad * scale;
  if (bodies) px += bodies * bm.lineHeight + kTitleBodyGap * bm.lineHeight;
  if (!n.docs.empty() || !n.link.empty()) px += 1.05f * bm.lineHeight;
  return px;
}

}  // namespace velku
