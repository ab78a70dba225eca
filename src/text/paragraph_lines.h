// Wrapped lines that keep the direction of the paragraph they come from.
// The bidirectional algorithm resolves the levels of the whole paragraph,
// in its direction (its first strong character), and only then is each
// line reordered: a line of a right-to-left paragraph that happens to start
// with a Latin word or a number still reads right to left, the other way
// round, and a bracket closed on the next line still pairs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/direction.h"
#include "text/wrap.h"

namespace velku {

struct ParagraphLine {
  std::string text;
  BaseDirection direction = BaseDirection::LeftToRight;  // of the paragraph: never Auto
  // The paragraph's levels of the line's characters (paragraphLevels);
  // empty where the line alone in direction has the same, as when all
  // are the paragraph's own level.
  std::string levels;
  bool rightToLeft() const { return direction == BaseDirection::RightToLeft; }
  friend bool operator==(const ParagraphLine&, const ParagraphLine&) = default;
};

// wrapStrings with the direction and levels of each line's paragraph.
std::vector<ParagraphLine> wrapParagraphs(std::string_view text, float maxW, LineMeasure& measure,
                                          WrapRules rules = {});

// The same for lines already wrapped from text (wrapLines).
std::vector<ParagraphLine> paragraphLines(std::string_view text, const std::vector<TextLine>& lines);

// Where a line width wide starts in room wide from left on: a line of a
// right-to-left paragraph ends at the room's right edge (and starts no
// further left than left, when it is too wide), any other starts at left.
float lineStart(const ParagraphLine& line, float width, float left, float room);

}  // namespace velku
