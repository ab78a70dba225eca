// Cutting one line of text into the pieces that are shaped apart: runs of
// one direction (the Unicode bidirectional algorithm), one script and one
// face (the configured one, or a fallback that has the characters), in the
// order they are drawn from left to right. The canvas and the printer cut
// lines the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/direction.h"

namespace velku {

struct TextRun {
  std::uint32_t start = 0, end = 0;  // byte range in the line
  int face = 0;                      // 0: the configured face; else what faceOf gave
  bool rtl = false;                  // shaped right to left
};

// faceOf tells for one character which face draws it (0 for the configured
// one). A line in one face with nothing written right to left, in a
// paragraph that is not written right to left, is one run.
// Characters that join the one before them (combining marks, variation
// selectors, joiners) take its face.
// A line wrapped from a paragraph is ordered by the paragraph's direction
// (base) and, where given, by the levels the paragraph gave its characters
// (givenLevels, as paragraphLevels makes them): only the last steps of the
// bidirectional algorithm, trailing spaces and reordering, are the line's.
std::vector<TextRun> splitRuns(std::string_view line, const std::function<int(char32_t)>& faceOf,
                               BaseDirection base = BaseDirection::Auto, std::string_view givenLevels = {});
// The same with the face chosen for each grapheme cluster as a whole, so a
// letter and its marks or selectors go to a face that has all of them.
std::vector<TextRun> splitRuns(std::string_view line,
                               const std::function<int(std::u32string_view)>& clusterFace,
                               BaseDirection base = BaseDirection::Auto, std::string_view givenLevels = {});

// Items at these embedding levels in the order they stand from left to
// right (rule L2 of the bidirectional algorithm: from the highest level
// down to the lowest odd one, every stretch at that level or above is
// reversed), as their indices.
std::vector<std::size_t> visualOrder(std::vector<int> levels);

// The embedding levels the bidirectional algorithm gives the characters of
// a paragraph written in direction, brackets and numbers resolved across
// the whole paragraph: one byte per character as nextChar reads them.
std::string paragraphLevels(std::string_view paragraph, BaseDirection direction);

// Whether c can give a character of a left-to-right paragraph a level
// other than 0: a character written right to left, an Arabic digit, or a
// mark or embedding that asks for the other direction. A paragraph with
// none is laid out left to right throughout.
bool mayBeRightToLeft(char32_t c);

// The end of the cluster that starts at byte from of text, within
// text[.., to): a grapheme cluster, lengthened past any end that falls
// inside a syllable that must stay whole (a conjunct such as स्त्री or க்ஷ,
// a Thai or Lao consonant and its vowel ะ, า, ำ or เ, แ, โ, ใ, ไ). A caret
// stops, and a word too long for a line is cut, only at such ends.
std::size_t clusterEnd(std::string_view text, std::size_t from, std::size_t to);

// Whether text has a character for which mayBeRightToLeft holds.
bool anyRightToLeft(std::string_view text);

// The levels splitRuns gives the characters of a line laid out alone in
// base (with no levels given), its trailing spaces included: one byte per
// character as nextChar reads them.
std::string ownLevels(std::string_view line, BaseDirection base = BaseDirection::Auto);

// Whether line laid out alone surely has these levels (one byte per
// character), without laying it out: all 0, or all 1 with a character
// written right to left among them (neutrals between such take their
// level, and no digit or Latin letter can be at 1), and no explicit
// embedding, override or isolate. False says only "lay it out".
bool keepsLevelsAlone(std::string_view line, std::string_view levels);

// Byte offsets after each grapheme cluster of text (what a reader sees as
// one character), in order; the last is text.size(). Empty for empty text.
std::vector<std::size_t> graphemeEnds(std::string_view text);

// The start of the character that ends at byte at > 0 of text.
std::size_t charStart(std::string_view text, std::size_t at);
// The character that ends at byte at > 0 of text (U+FFFD on a broken sequence).
char32_t charBefore(std::string_view text, std::size_t at);

// One character of UTF-8 at text[i]: the code point, and i moved past it.
// A byte that starts no valid sequence reads as U+FFFD and is passed alone.
char32_t nextChar(std::string_view text, std::size_t& i);

}  // namespace velku
