#include "text/caret_geometry.h"

#include <algorithm>

#include "text/runs.h"

namespace velku {

namespace {

// The glyphs of one shaped cluster: its first byte and where it is drawn.
struct ClusterBox {
  std::size_t start = 0;
  float left = 0, right = 0;
};

// The clusters of a shaped line in the order of their bytes.
std::vector<ClusterBox> clusterBoxes(const ShapedLine& shaped) {
  std::vector<ClusterBox> boxes;
  boxes.reserve(shaped.glyphs.size());
  for (std::size_t i = 0; i < shaped.glyphs.size(); ++i)
    boxes.push_back({shaped.glyphs[i].cluster, shaped.penX[i], shaped.penX[i + 1]});
  std::sort(boxes.begin(), boxes.end(), [](const ClusterBox& a, const ClusterBox& b) { return a.start < b.start; });
  std::vector<ClusterBox> merged;
  for (const ClusterBox& b : boxes) {
    if (!merged.empty() && merged.back().start == b.start) {
      merged.back().left = std::min(merged.back().left, b.left);
      merged.back().right = std::max(merged.back().right, b.right);
    } else {
      merged.push_back(b);
    }
  }
  return merged;
}

// Whether the character at each byte that starts one reads right to left,
// by the levels the line was shaped with.
std::vector<bool> readsRightToLeft(const ParagraphLine& line) {
  std::vector<bool> rtl(line.text.size() + 1, line.rightToLeft());
  std::size_t k = 0;
  for (std::size_t i = 0; i < line.text.size(); ++k) {
    const std::size_t at = i;
    nextChar(line.text, i);
    if (k < line.levels.size()) rtl[at] = (line.levels[k] & 1) != 0;
  }
  return rtl;
}

}  // namespace

std::vector<float> caretXs(const ParagraphLine& line, const ShapedLine& shaped, const std::vector<std::size_t>& stops) {
  std::vector<float> xs;
  xs.reserve(stops.size());
  const std::vector<ClusterBox> boxes = clusterBoxes(shaped);
  if (boxes.empty()) {
    xs.assign(stops.size(), 0.f);
    return xs;
  }
  const std::vector<bool> rtl = readsRightToLeft(line);
  const std::string& t = line.text;
  // The box holding byte at, and where the next box's bytes begin.
  auto boxOf = [&](std::size_t at) {
    auto it = std::upper_bound(boxes.begin(), boxes.end(), at,
                               [](std::size_t v, const ClusterBox& b) { return v < b.start; });
    const std::size_t i = it == boxes.begin() ? 0 : static_cast<std::size_t>(it - boxes.begin()) - 1;
    const std::size_t end = i + 1 < boxes.size() ? boxes[i + 1].start : t.size();
    return std::pair{boxes[i], end};
  };
  for (std::size_t stop : stops) {
    if (stop >= t.size()) {
      // After the last character: its trailing edge.
      std::size_t last = t.empty() ? 0 : t.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(t[last]) & 0xC0) == 0x80) --last;
      const ClusterBox b = boxOf(last).first;
      xs.push_back(rtl[last] ? b.left : b.right);
      continue;
    }
    const auto [b, end] = boxOf(stop);
    // A stop inside a cluster (a ligature of two characters) takes its
    // share of the cluster's width.
    const float share = stop > b.start && end > b.start ? float(stop - b.start) / float(end - b.start) : 0.f;
    const float w = b.right - b.left;
    xs.push_back(rtl[stop] ? b.right - share * w : b.left + share * w);
  }
  return xs;
}

std::vector<std::pair<float, float>> selectionBands(const ShapedLine& shaped, std::size_t from, std::size_t to) {
  std::vector<std::pair<float, float>> bands;
  bool open = false;
  for (std::size_t i = 0; i < shaped.glyphs.size(); ++i) {
    const std::size_t c = shaped.glyphs[i].cluster;
    if (c < from || c >= to) {
      open = false;
      continue;
    }
    if (open) bands.back().second = std::max(bands.back().second, shaped.penX[i + 1]);
    else bands.emplace_back(shaped.penX[i], shaped.penX[i + 1]);
    open = true;
  }
  return bands;
}

}  // namespace velku
