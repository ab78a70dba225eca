// Line breaking, shared by the canvas, the in-place editor and the printed
// pages: greedy wrapping by words, with the width of a stretch given by the
// caller (shaped with the canvas faces, or with the PDF faces at a size).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <hb.h>

#include "text/text_engine.h"

namespace velku {

// One wrapped line: the bytes [start, end) of the whole text. What lies
// between a line's end and the next line's start is what the break took:
// a line feed, one space, or nothing for a break with no space (between
// Thai words, between ideographs) or a cut inside a word.
struct TextLine {
  std::size_t start = 0, end = 0;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// How wide a stretch of one paragraph is when set alone on a line. Widths
// of longer stretches of the same start are taken to be no smaller.
class LineMeasure {
 public:
  virtual ~LineMeasure() = default;
  // A new paragraph: the widths asked until the next call are of its stretches.
  virtual void paragraph(std::string_view para) = 0;
  // The width of para[from, to) set alone.
  virtual float width(std::size_t from, std::size_t to) = 0;
};

struct WrapRules {
  // A word wider than a line is cut between grapheme clusters into lines
  // that fit (one cluster a line at the least), the first piece filling the
  // line before it; without, such a word keeps a line of its own. A cut
  // never splits a conjunct (स्त्री, க்ஷ) or a Thai or Lao syllable from its
  // vowel sign.
  bool breakWords = true;
};

// Empty text gives no lines. Every line feed ends a paragraph and every
// paragraph gives a line at least; within one, words join the line while it
// fits maxW. Words end at each single space (so two spaces give an empty
// word) and, where text is written without spaces (Thai, Lao, Khmer,
// Myanmar, Chinese, Japanese, Korean), where the Unicode line-breaking
// rules allow; text with none of those breaks at its spaces only. Time and
// memory grow with the text, and with the log of a line's length where the
// measure shapes every stretch alone.
std::vector<TextLine> wrapLines(std::string_view text, float maxW, LineMeasure& measure,
                                WrapRules rules = {});
// The same lines as strings.
std::vector<std::string> wrapStrings(std::string_view text, float maxW, LineMeasure& measure,
                                     WrapRules rules = {});

// The word boundaries of text by the Unicode rules (ICU's word iterator,
// with its dictionaries for Thai, Lao, Khmer, Myanmar and CJK): byte
// offsets in order, 0 and text.size() included; where a caret moving by
// word stops. Just {0} for empty text.
std::vector<std::size_t> wordBoundaries(std::string_view text);

// Widths from a paragraph shaped in windows, each once; a stretch inside a
// window whose two ends fall where HarfBuzz says a cut changes neither
// side (or where two runs meet) takes the difference of the pens there,
// which is the very number shaping it alone gives. Anything else (a cut
// inside a kerned pair, a stretch that alone would be cut into other runs
// or set in other scripts or directions) is shaped alone. What shapes is
// the derived class's.
class PenMeasure : public LineMeasure {
 public:
  void paragraph(std::string_view para) override;
  float width(std::size_t from, std::size_t to) override;

 protected:
  // text shaped as a line of its own, with its glyphs; valid until the next call.
  virtual const ShapedLine& shapeWhole(std::string_view text) = 0;
  // The width of text shaped as a line of its own.
  virtual float widthAlone(std::string_view text) = 0;
  // Whether a window of this text is worth shaping whole.
  virtual bool windowed(std::string_view) { return true; }

 private:
  void openWindow(std::size_t from, std::size_t to);
  void keepPens(const ShapedLine& piece);
  void keepRunPens(const ShapedLine& piece);
  hb_script_t firstScript(std::size_t from, std::size_t to) const;
  bool sameRuns(std::size_t a, std::size_t b) const;
  bool sameLevels(std::size_t a, std::size_t b) const;

  std::string_view para_;
  bool open_ = false;                    // a window of this paragraph is shaped
  std::size_t start_ = 0, end_ = 0;      // the window: para_[start_, end_)
  std::vector<float> pen_;               // at each offset of the window a cut may fall on; NaN elsewhere
  std::vector<std::size_t> nextLetter_;  // offset of the first ASCII letter at or after each offset
  // A window of several runs: where each starts, in order; the offset of
  // the first character at or after each offset of a script of its own (in
  // nextLetter_), and of the first from U+0590 on.
  std::vector<std::size_t> runs_;
  std::vector<std::size_t> nextWide_;
  std::string levels_;                 // of its characters, when any is right to left
  std::vector<std::size_t> charIndex_;  // the number of the character at each offset
  std::size_t lastFrom_ = 0, lastTo_ = 0;  // the stretch last shaped alone (none when lastTo_ is 0)
  float last_ = 0;                         // and its width
};

// Widths from the canvas text engine.
class ShapedMeasure : public PenMeasure {
 public:
  ShapedMeasure(TextEngine& engine, FaceSlot slot) : engine_(engine), slot_(slot) {}

 protected:
  const ShapedLine& shapeWhole(std::string_view text) override { return engine_.shapeOnce(slot_, text); }
  float widthAlone(std::string_view text) override { return lineWidth(engine_.shapeOnce(slot_, text)); }

 private:
  TextEngine& engine_;
  FaceSlot slot_;
};

}  // namespace velku
