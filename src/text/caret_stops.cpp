// ICU's break iterators over UTF-8 (see break_iterator.h).
#include "text/caret_stops.h"

#include <fribidi.h>

#include <algorithm>
#include <cstdint>

#include "text/break_iterator.h"
#include "text/runs.h"

namespace velku {

namespace {

// Every boundary of one kind, 0 and the end included; just those two when
// ICU cannot build the iterator.
std::vector<std::size_t> boundaries(UBreakIteratorType type, std::string_view text,
                                    std::vector<std::int32_t>* status = nullptr) {
  // ubrk_next yields only the boundaries after 0, so 0 is put in first.
  std::vector<std::size_t> out{0};
  const BreakIterator iterator(type, text);
  if (UBreakIterator* it = iterator.get()) {
    // status stays one shorter than out: status[i] is the rule status of the boundary out[i + 1].
    for (std::int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
      out.push_back(static_cast<std::size_t>(p));
      if (status) status->push_back(ubrk_getRuleStatus(it));
    }
  }
  // When the iterator is null or stopped short, the end is added with UBRK_WORD_NONE so the
  // lengths still pair up. Empty text returns just {0}.
  if (out.back() != text.size()) {
    out.push_back(text.size());
    if (status) status->push_back(UBRK_WORD_NONE);
  }
  return out;
}

}  // namespace

// Starts at 0; each later stop is the end clusterEnd gives for the cluster beginning at the
// previous stop, so the last stop is text.size().
std::vector<std::size_t> caretStops(std::string_view text) {
  std::vector<std::size_t> stops{0};
  for (std::size_t at = 0; at < text.size();) stops.push_back(at = clusterEnd(text, at, text.size()));
  return stops;
}

// Line-break boundaries fall after a word and the spaces that follow it, not between the word and
// those spaces.
std::vector<std::size_t> wordStops(std::string_view text) { return boundaries(UBRK_LINE, text); }

std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t at) {
  // At or past the end, the result is an empty range at the end.
  if (at >= text.size()) return {text.size(), text.size()};
  std::vector<std::int32_t> status;
  const std::vector<std::size_t> b = boundaries(UBRK_WORD, text, &status);
  // b[i] .. b[i + 1] is a segment; status[i] says what ends at b[i + 1].
  const auto after = std::upper_bound(b.begin(), b.end(), at);
  // b[0] is 0 <= at, so upper_bound never returns begin and i is valid. For "hi there" at 4: b =
  // {0,2,3,8}, upper_bound finds 8, i = 2, and [3,8) is a word.
  const std::size_t i = static_cast<std::size_t>(after - b.begin()) - 1;
  // At 2 in "hi there", the segment [2,3) ends with UBRK_WORD_NONE, so only the one cluster at at
  // is returned.
  if (i + 1 < b.size() && status[i] != UBRK_WORD_NONE) return {b[i], b[i + 1]};
  return {at, clusterEnd(text, at, text.size())};
}

bool rightToLeft(std::string_view paragraph) {
  for (std::size_t i = 0; i < paragraph.size();) {
    // The first strong letter decides the direction; a paragraph with none reads left to right.
    const FriBidiCharType type = fribidi_get_bidi_type(static_cast<FriBidiChar>(nextChar(paragraph, i)));
    if (FRIBIDI_IS_LETTER(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

std::vector<std::size_t> visualCaretStops(std::string_view paragraph) {
  const std::vector<std::size_t> ends = caretStops(paragraph);  // 0, then each cluster's end
  const std::size_t n = ends.size() - 1;
  if (n == 0) return {0};
  // levels is indexed by character, not by byte, so the loop below counts characters and bytes
  // separately.
  const std::string levels =
      paragraphLevels(paragraph, rightToLeft(paragraph) ? BaseDirection::RightToLeft : BaseDirection::LeftToRight);
  // Each cluster takes the level of its first character.
  std::vector<int> level(n, 0);
  // ch counts characters and at counts bytes. The inner loop steps over every character of cluster
  // c, so ch reaches the first character of the next cluster.
  std::size_t ch = 0, at = 0;
  for (std::size_t c = 0; c < n; ++c) {
    if (ch < levels.size()) level[c] = static_cast<unsigned char>(levels[ch]);
    while (at < ends[c + 1]) (void)nextChar(paragraph, at), ++ch;
  }
  const std::vector<std::size_t> order = visualOrder(level);
  std::vector<std::size_t> stops;
  // Two neighbours on screen often share an offset, and taken keeps each offset only once. For LTR
  // "ab" then RTL "XY", the order is {0,1,3,2} and the stops are {0,1,2,4,3}.
  std::vector<bool> taken(paragraph.size() + 1, false);
  const auto add = [&](std::size_t offset) {
    if (!taken[offset]) stops.push_back(offset), taken[offset] = true;
  };
  // leading is the cluster's left edge on screen: its start when the level is even, its end when
  // the level is odd. trailing is the right edge.
  const auto leading = [&](std::size_t c) { return level[c] % 2 ? ends[c + 1] : ends[c]; };
  const auto trailing = [&](std::size_t c) { return level[c] % 2 ? ends[c] : ends[c + 1]; };
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) add(trailing(order[k - 1]));
    add(leading(order[k]));
  }
  // The right edge of the rightmost cluster closes the list. For two RTL letters this gives stops
  // {2,1,0}.
  add(trailing(order.back()));
  return stops;
}

}  // namespace velku
