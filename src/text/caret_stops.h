// Where a caret may stand in text being edited, and where its words begin
// and end: grapheme clusters, line-break opportunities and words by the
// Unicode rules (ICU), and the direction a paragraph is written in.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace velku {

// Byte offsets where the caret may stand: 0, then the end of every cluster
// as clusterEnd finds them, the places a wrapped line may be cut. A caret
// never lands inside a cluster, nor inside a conjunct.
std::vector<std::size_t> caretStops(std::string_view text);

// 0, every place a line may break (the opportunities the wrapper breaks at:
// after the spaces that follow a word, after a line feed, between
// ideographs), and the end. Word-wise caret moves and deletions stop here.
std::vector<std::size_t> wordStops(std::string_view text);

// The word (letters, digits, or one ideograph run) around byte offset at,
// as [first, second); the cluster at `at` when it is no word (a space, a
// sign); an empty range at the end of the text.
std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t at);

// The paragraph is written right to left: its first strong character is
// Hebrew, Arabic or of another right-to-left script.
bool rightToLeft(std::string_view paragraph);

// The caret's stops of a paragraph in the order they stand on screen from
// left to right, the paragraph taken as one line ordered by the
// bidirectional algorithm: between two clusters in visual order, the
// trailing edge of the left one, then the leading edge of the right one
// (an edge is a cluster's start or end as it reads left to right or right
// to left; where the direction changes the two differ and the caret stops
// twice at one place). Every offset stands once, at its first place.
std::vector<std::size_t> visualCaretStops(std::string_view paragraph);

}  // namespace velku
