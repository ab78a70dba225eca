#include "text/paragraph_lines.h"

#include <algorithm>

#include "text/caret_stops.h"
#include "text/runs.h"

namespace velku {

namespace {

// Counts the characters of text[from, to) into first.
void skip(std::string_view text, std::size_t from, std::size_t to, std::size_t& first) {
  for (std::size_t i = from; i < to;) nextChar(text, i), ++first;
}

// The levels of text[start, end) when its characters' levels begin at
// levels[first]; first moves past them. Empty when all are base's level.
std::string lineLevels(std::string_view text, std::size_t start, std::size_t end, const std::string& levels,
                       std::size_t& first, BaseDirection base) {
  const std::size_t from = first;
  skip(text, start, end, first);
  const char own = base == BaseDirection::RightToLeft ? 1 : 0;
  const auto line = std::string_view(levels).substr(std::min(from, levels.size()), first - from);
  if (std::all_of(line.begin(), line.end(), [&](char l) { return l == own; })) return {};
  return std::string(line);
}

}  // namespace

std::vector<ParagraphLine> wrapParagraphs(std::string_view text, float maxW, LineMeasure& measure,
                                          WrapRules rules) {
  return paragraphLines(text, wrapLines(text, maxW, measure, rules));
}

std::vector<ParagraphLine> paragraphLines(std::string_view text, const std::vector<TextLine>& lines) {
  std::vector<ParagraphLine> out;
  out.reserve(lines.size());
  BaseDirection direction = BaseDirection::LeftToRight;
  std::string levels;      // of the current paragraph; empty when it needs none
  std::size_t at = 0;      // byte offset of the next character
  std::size_t first = 0;   // its number in the paragraph
  for (const TextLine& l : lines) {
    // A line begins a paragraph where the text begins or a line feed ends one.
    if (l.start == 0 || text[l.start - 1] == '\n') {
      const std::size_t end = std::min(text.find('\n', l.start), text.size());
      const std::string_view paragraph = text.substr(l.start, end - l.start);
      direction = rightToLeft(paragraph) ? BaseDirection::RightToLeft : BaseDirection::LeftToRight;
      levels = anyRightToLeft(paragraph) ? paragraphLevels(paragraph, direction) : std::string();
      at = l.start, first = 0;
    }
    ParagraphLine line{std::string(text.substr(l.start, l.end - l.start)), direction, {}};
    // A paragraph on one line has its own levels: it keeps none, as an
    // unwrapped title shapes as it was measured.
    const bool whole = l.start == at && (l.end == text.size() || text[l.end] == '\n');
    if (!levels.empty() && !whole) {
      skip(text, at, l.start, first);
      line.levels = lineLevels(text, l.start, l.end, levels, first, direction);
      at = l.end;
    }
    out.push_back(std::move(line));
  }
  return out;
}

float lineStart(const ParagraphLine& line, float width, float left, float room) {
  return line.rightToLeft() ? left + std::max(0.f, room - width) : left;
}

}  // namespace velku
