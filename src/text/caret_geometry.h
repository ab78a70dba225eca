// Where a caret and a selection stand on a shaped line: taken from the
// glyphs as they are drawn, so in right-to-left and mixed text the caret
// stands at the edge of the character it is before, wherever the
// bidirectional order put that character, and a ligature or a kerned pair
// puts it exactly between what is drawn.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "text/paragraph_lines.h"
#include "text/text_engine.h"

namespace velku {

// The x of each caret stop (byte offsets into line.text, each at a cluster
// boundary) from the start of shaped, which is line.text shaped in its
// paragraph's direction and levels. A stop stands at the leading edge of
// the character after it (its left edge when it reads left to right, its
// right edge when it reads right to left); the stop at the line's end at
// the trailing edge of the last character; on an empty line at 0.
std::vector<float> caretXs(const ParagraphLine& line, const ShapedLine& shaped, const std::vector<std::size_t>& stops);

// The bands, from left to right, of the glyphs whose characters lie in
// bytes [from, to) of the line: one band for each stretch that stands
// together on screen, so a selection across a change of direction shows
// as the pieces it is drawn in.
std::vector<std::pair<float, float>> selectionBands(const ShapedLine& shaped, std::size_t from, std::size_t to);

}  // namespace velku
