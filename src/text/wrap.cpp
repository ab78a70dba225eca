// Greedy wrapping by words over any measure, and the measure by the pens of
// a paragraph shaped whole.
//   [breaks]   Words (where words end), Cuts (where a word too long is cut)
//   [wrap]     Paragraph: fittingHead, startLine, lay; wrapLines, wrapStrings
//   [words]    wordBoundaries
//   [shaped]   PenMeasure
#include "text/wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <unicode/uchar.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include "text/break_iterator.h"
#include "text/runs.h"

namespace velku {

// [breaks] -----------------------------------------------------------------

namespace {

char32_t charAt(std::string_view text, std::size_t at) { return nextChar(text, at); }

// Characters of writing that puts no space between words: Thai, Lao, Khmer
// and Myanmar (whose words a dictionary finds), ideographs, kana, Hangul,
// and the wide punctuation written with them. Colour pictographs, wide as
// they are, are not among them: in Latin text they break as Latin does.
bool unspaced(char32_t c) {
  if (c < 0xE00) return false;
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
    case U_LB_COMPLEX_CONTEXT:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
      return true;
    default:
      break;
  }
  const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return (width == U_EA_WIDE || width == U_EA_FULLWIDTH) &&
         !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

// Where the words of a paragraph end. A word ends at a space, which the
// break takes, unless an unspaced character that may not start a line
// follows it ("中文 ，"), or, inside a stretch without one, where the
// Unicode line-breaking rules (ICU's line iterator, with its dictionaries)
// allow a break next to an unspaced character: between Thai words, between
// ideographs, never before "，" or a Thai vowel sign; such a break takes
// nothing. Text with no unspaced character breaks at spaces only, as it
// always has: "a-b" and "x )" stay whole, and ICU is never asked.
class Words {
 public:
  explicit Words(std::string_view para) : para_(para) {}

  // The end of the word that starts at w0.
  std::size_t end(std::size_t w0) {
    for (std::size_t from = w0;;) {
      const std::size_t space = nextSpace(from);
      if (nextUnspaced(from) < space)
        if (const std::size_t at = unspacedBreak(from, space); at < space) return at;
      const std::size_t after = glued(space);
      if (after == space) return space;
      from = after;
    }
  }
  // Where the word after the one ending at w1 < para.size() starts.
  std::size_t next(std::size_t w1) const { return para_[w1] == ' ' ? w1 + 1 : w1; }

 private:
  // The first break in para[from, to) next to an unspaced character; to
  // when there is none.
  std::size_t unspacedBreak(std::size_t from, std::size_t to) {
    UBreakIterator* it = lineIterator();
    if (!it) return to;
    for (auto p = ubrk_following(it, static_cast<std::int32_t>(from));
         p != UBRK_DONE && static_cast<std::size_t>(p) < to; p = ubrk_next(it)) {
      const auto at = static_cast<std::size_t>(p);
      if (unspaced(charBefore(para_, at)) || unspaced(charAt(para_, at))) return at;
    }
    return to;
  }
  // Where the word goes on past the spaces at space (the paragraph's end
  // or a space): after them, when what follows is unspaced and may not
  // start a line, such as "，" or "。" (the Unicode rules never break before
  // closing punctuation, spaces or not); else at space, where it ends.
  std::size_t glued(std::size_t space) {
    std::size_t after = space;
    while (after < para_.size() && para_[after] == ' ') ++after;
    if (after == space || after == para_.size() || static_cast<unsigned char>(para_[after]) < 0x80 ||
        nextUnspaced(after) != after)
      return space;
    UBreakIterator* it = lineIterator();
    return it && !ubrk_isBoundary(it, static_cast<std::int32_t>(after)) ? after : space;
  }
  // The line iterator over the whole paragraph, so every break sees its
  // context; null when ICU cannot give one.
  UBreakIterator* lineIterator() {
    if (!lines_) lines_.emplace(UBRK_LINE, para_);
    return lines_->get();
  }
  // Words start at growing offsets, so each of these is found once per
  // paragraph however many words ask.
  std::size_t nextSpace(std::size_t at) {
    if (!spaceKnown_ || space_ < at) space_ = std::min(para_.find(' ', at), para_.size());
    spaceKnown_ = true;
    return space_;
  }
  std::size_t nextUnspaced(std::size_t at) {
    if (unspacedKnown_ && unspaced_ >= at) return unspaced_;
    unspacedKnown_ = true;
    for (std::size_t i = at; i < para_.size();) {
      const std::size_t start = i;
      if (std::uint64_t eight = 0; i + 8 <= para_.size()) {
        std::memcpy(&eight, para_.data() + i, 8);
        if ((eight & 0x8080808080808080u) == 0) {  // eight ASCII bytes
          i += 8;
          continue;
        }
      }
      if (static_cast<unsigned char>(para_[i]) < 0x80)
        ++i;
      else if (unspaced(nextChar(para_, i)))
        return unspaced_ = start;
    }
    return unspaced_ = para_.size();
  }
  std::string_view para_;
  std::size_t space_ = 0;     // the first space at or after the last offset asked
  std::size_t unspaced_ = 0;  // the first unspaced character at or after it
  bool spaceKnown_ = false, unspacedKnown_ = false;
  std::optional<BreakIterator> lines_;  // see lineIterator
};

}  // namespace

// [wrap] -------------------------------------------------------------------

namespace {

// Stretches up to this many bytes are measured whole to see whether they
// fit a line; longer ones by their heads, growing, so a word of a million
// letters costs what its lines cost.
constexpr std::size_t kShortStretch = 256;

// The places a stretch para[from, to) may be cut, found as they are asked
// for: the ends of its grapheme clusters (never inside what reads as one
// character, nor inside a conjunct or a Thai syllable), the last being to.
class Cuts {
 public:
  Cuts(std::string_view para, std::size_t from, std::size_t to) : para_(para), pos_(from), to_(to) {}
  // Whether there is a k-th cut (from 0).
  bool reach(std::size_t k) {
    while (ends_.size() <= k && pos_ < to_) ends_.push_back(pos_ = clusterEnd(para_, pos_, to_));
    return ends_.size() > k;
  }
  std::size_t at(std::size_t k) const { return ends_[k]; }
  std::size_t size() const { return ends_.size(); }

 private:
  std::string_view para_;
  std::size_t pos_, to_;
  std::vector<std::size_t> ends_;
};

class Paragraph {
 public:
  Paragraph(std::string_view para, std::size_t base, float maxW, LineMeasure& measure,
            WrapRules rules, std::vector<TextLine>& lines)
      : para_(para), words_(para), base_(base), maxW_(maxW), m_(measure), rules_(rules), lines_(lines) {
    m_.paragraph(para);
  }

  // A word joins the line while the line with it fits.
  void lay() {
    std::size_t from = 0, to = 0;  // the line so far: para[from, to)
    std::size_t w0 = 0;
    while (true) {
      const std::size_t w1 = words_.end(w0);
      if (from == to) {
        from = startLine(w0, w1);
      } else if (!(w0 == to ? fitsAfter(from, w0, w1) : fits(from, w1))) {
        // A word too wide for any line fills this one first.
        std::size_t head = 0;
        if (rules_.breakWords && !fits(w0, w1)) head = fittingHead(from, w0, w1);
        emit(from, head ? w0 + head : to);
        from = startLine(w0 + head, w1);
      }
      to = w1;
      if (w1 == para_.size()) break;
      w0 = words_.next(w1);
    }
    emit(from, to);
  }

 private:
  void emit(std::size_t from, std::size_t to) { lines_.push_back({base_ + from, base_ + to}); }

  // The longest head of the word para[w0, w1), cut between grapheme
  // clusters, that fits on a line starting at from: its length in bytes, 0
  // when not even one cluster fits. The heads tried grow by doubling before
  // the search halves, so a measure that shapes each stretch pays for about
  // twice the line, whatever the length of the word.
  std::size_t fittingHead(std::size_t from, std::size_t w0, std::size_t w1) {
    Cuts c(para_, w0, w1);
    auto fits = [&](std::size_t k) { return m_.width(from, c.at(k)) <= maxW_; };
    std::size_t lo = 0, hi = SIZE_MAX;  // cuts [0, lo) fit; [hi, end) do not
    for (std::size_t step = 1; lo < hi; step *= 2) {
      std::size_t k = lo + step - 1;
      if (!c.reach(k)) {
        hi = c.size();
        if (lo >= hi) break;
        k = hi - 1;
      }
      if (!fits(k)) {
        hi = k;
        break;
      }
      lo = k + 1;
    }
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (fits(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo == 0 ? 0 : c.at(lo - 1) - w0;
  }

  // Whether para[from, to) fits a line.
  bool fits(std::size_t from, std::size_t to) {
    if (to - from <= kShortStretch) return m_.width(from, to) <= maxW_;
    return fittingHead(from, from, to) == to - from;
  }

  // Whether the line para[from, w0), which fits, still fits with the word
  // para[w0, w1) that follows it with no space between. Ideographs and Thai
  // words are short and many to a line: measured whole with the line, as
  // cutting a long line anew for each of them would cost its length.
  bool fitsAfter(std::size_t from, std::size_t w0, std::size_t w1) {
    if (w1 - w0 <= kShortStretch) return m_.width(from, w1) <= maxW_;
    return fits(from, w1);
  }

  // Starts a line with the word para[w0, w1); a word wider than the line
  // gives its heads lines of their own (one cluster at least) and the line
  // goes on with its tail, whose start this returns.
  std::size_t startLine(std::size_t w0, std::size_t w1) {
    while (rules_.breakWords && !fits(w0, w1)) {
      std::size_t head = fittingHead(w0, w0, w1);
      if (head == 0) {
        Cuts c(para_, w0, w1);
        head = c.reach(0) ? c.at(0) - w0 : w1 - w0;
      }
      if (head >= w1 - w0) break;
      emit(w0, w0 + head);
      w0 += head;
    }
    return w0;
  }

  std::string_view para_;
  Words words_;
  std::size_t base_;
  float maxW_;
  LineMeasure& m_;
  WrapRules rules_;
  std::vector<TextLine>& lines_;
};

}  // namespace

std::vector<TextLine> wrapLines(std::string_view text, float maxW, LineMeasure& measure,
                                WrapRules rules) {
  std::vector<TextLine> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    Paragraph(text.substr(start, end - start), start, maxW, measure, rules, lines).lay();
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> wrapStrings(std::string_view text, float maxW, LineMeasure& measure,
                                     WrapRules rules) {
  std::vector<std::string> out;
  const std::vector<TextLine> lines = wrapLines(text, maxW, measure, rules);
  out.reserve(lines.size());
  for (const TextLine& l : lines) out.emplace_back(text.substr(l.start, l.end - l.start));
  return out;
}

std::vector<std::size_t> wordBoundaries(std::string_view text) {
  std::vector<std::size_t> stops{0};
  if (text.empty()) return stops;
  const BreakIterator words(UBRK_WORD, text);
  if (UBreakIterator* it = words.get())
    for (int32_t at = ubrk_next(it); at != UBRK_DONE; at = ubrk_next(it)) stops.push_back(static_cast<std::size_t>(at));
  if (stops.back() != text.size()) stops.push_back(text.size());
  return stops;
}

// [shaped] -----------------------------------------------------------------

namespace {

// A pen is a sum of 1/64-pixel advances, exact in a float while it stays
// under 2^17 pixels: what shaping a stretch alone gives for any line that
// can fit a node.
constexpr float kExact = 131072;

// A paragraph is shaped in windows of about this many bytes, each starting
// where a line starts, so a long text costs memory for one window only.
constexpr std::size_t kWindow = 4096;

bool isLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

void PenMeasure::paragraph(std::string_view para) {
  para_ = para;
  open_ = false;
  lastTo_ = 0;
  pen_.clear();
  nextLetter_.clear();
  runs_.clear();
}

namespace {

// Whether a character never joins its neighbours (Arabic, Syriac,
// Mongolian and the like join, and HarfBuzz shapes each run by the
// characters around it): where two such meet, runs may part.
bool nonJoining(char32_t c) {
  return c < 0x600 || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE) == U_JT_NON_JOINING;
}

hb_script_t scriptOf(char32_t c) { return hb_unicode_script(hb_unicode_funcs_get_default(), c); }

bool realScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

}  // namespace

// Shapes para[from, ...) once for the stretches that start at or after
// from and end within the window, halving a window too wide for exact pens.
void PenMeasure::openWindow(std::size_t from, std::size_t to) {
  std::size_t size = std::max(to - from, kWindow);
  pen_.clear();
  runs_.clear();
  while (true) {
    std::size_t end = std::min(para_.size(), from + size);
    while (end > to && end < para_.size() && (static_cast<unsigned char>(para_[end]) & 0xC0) == 0x80) --end;
    start_ = from, end_ = end, open_ = true;
    const std::string_view window = para_.substr(from, end - from);
    if (!windowed(window)) return;
    const ShapedLine& piece = shapeWhole(window);
    if (lineWidth(piece) < kExact) return piece.oneRun ? keepPens(piece) : keepRunPens(piece);
    if (size / 2 < to - from) return;
    size /= 2;
  }
}

void PenMeasure::keepPens(const ShapedLine& piece) {
  const std::size_t n = end_ - start_;
  pen_.assign(n + 1, std::numeric_limits<float>::quiet_NaN());
  pen_[0] = 0;
  pen_[n] = lineWidth(piece);
  for (std::size_t i = 1; i < piece.glyphs.size(); ++i) {
    const ShapedGlyph& g = piece.glyphs[i];
    if (g.breakable && g.cluster != piece.glyphs[i - 1].cluster) pen_[g.cluster] = piece.penX[i];
  }
  // Plain text takes the script of its first letter; a stretch with none
  // would be shaped with no script at all.
  nextLetter_.assign(n + 1, n);
  for (std::size_t i = n; i-- > 0;) nextLetter_[i] = isLetter(para_[start_ + i]) ? i : nextLetter_[i + 1];
}

// The pens of a window of several runs, in the order of the text whatever
// the order the glyphs are drawn in: a cut may fall where a run starts,
// between two characters that do not join, as well as where HarfBuzz
// allows one inside a run. With anything right to left in the window, the
// levels of its characters are kept, which a stretch alone must have too.
void PenMeasure::keepRunPens(const ShapedLine& piece) {
  const std::size_t n = end_ - start_;
  const std::string_view window = para_.substr(start_, n);
  std::vector<float> advance(n + 1, 0);  // of the glyphs of the cluster at each offset
  std::vector<char> cut(n + 1, 0);       // 1: a cluster starts there, 2: safe to cut there
  std::size_t runFirst = n;              // the first offset of the run so far
  for (std::size_t i = 0; i < piece.glyphs.size(); ++i) {
    const ShapedGlyph& g = piece.glyphs[i];
    advance[g.cluster] += piece.penX[i + 1] - piece.penX[i];
    cut[g.cluster] = g.breakable && cut[g.cluster] != 1 ? 2 : 1;
    // A right-to-left run is drawn from its last cluster on.
    if (g.runStart && i > 0) runs_.push_back(std::exchange(runFirst, n));
    runFirst = std::min<std::size_t>(runFirst, g.cluster);
  }
  if (!piece.glyphs.empty()) runs_.push_back(runFirst);
  std::sort(runs_.begin(), runs_.end());
  // The first run takes in what leaves no glyph before it (an isolate or
  // a joiner opening the window), so every offset falls in some run.
  if (!runs_.empty()) runs_.front() = 0;
  for (std::size_t k = 1; k < runs_.size(); ++k)
    if (nonJoining(charBefore(window, runs_[k])) && nonJoining(charAt(window, runs_[k]))) cut[runs_[k]] = 2;
  pen_.assign(n + 1, std::numeric_limits<float>::quiet_NaN());
  float pen = 0;
  for (std::size_t o = 0; o <= n; pen += advance[o], ++o)
    if (o == 0 || o == n || cut[o] == 2) pen_[o] = pen;
  levels_ = anyRightToLeft(window) ? ownLevels(window) : std::string();
  nextLetter_.assign(n + 1, n);  // here: the next character of a script of its own
  nextWide_.assign(n + 1, n);    // and the next from U+0590 on
  charIndex_.assign(n + 1, 0);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < n;) {
    charIndex_[i] = chars++;
    (void)nextChar(window, i);
  }
  charIndex_[n] = chars;
  for (std::size_t i = n; i > 0;) {
    const std::size_t at = charStart(window, i);
    const char32_t c = charAt(window, at);
    for (std::size_t j = at; j < i; ++j) {
      nextLetter_[j] = realScript(scriptOf(c)) ? at : nextLetter_[i];
      nextWide_[j] = c >= 0x590 ? at : nextWide_[i];
    }
    i = at;
  }
}

// Whether the window's stretch [a, b), laid out alone, gives its characters
// the levels they have in the window.
bool PenMeasure::sameLevels(std::size_t a, std::size_t b) const {
  if (levels_.empty()) return true;
  const std::string_view stretch = para_.substr(start_ + a, b - a);
  const std::string_view inWindow = std::string_view(levels_).substr(charIndex_[a], charIndex_[b] - charIndex_[a]);
  return keepsLevelsAlone(stretch, inWindow) || inWindow == ownLevels(stretch);
}

// The script HarfBuzz takes for para_[from, to) of the window: that of its
// first character of a script of its own; common when there is none.
hb_script_t PenMeasure::firstScript(std::size_t from, std::size_t to) const {
  const std::size_t at = nextLetter_[from];
  if (at >= to) return HB_SCRIPT_COMMON;
  std::size_t k = start_ + at;
  return scriptOf(nextChar(para_, k));
}

// Whether the window's stretch [a, b), shaped alone, gives the window's
// runs cut at a and b. Each piece of a run takes the script of its first
// letter, which must be the run's; a stretch with nothing from U+0590 on
// is one run however many the window has (see splitRuns).
bool PenMeasure::sameRuns(std::size_t a, std::size_t b) const {
  if (a == b) return true;
  const std::size_t n = end_ - start_;
  const auto runAt = [&](std::size_t at) {
    return static_cast<std::size_t>(std::upper_bound(runs_.begin(), runs_.end(), at) - runs_.begin()) - 1;
  };
  const auto keepsScript = [&](std::size_t k) {
    const std::size_t rs = runs_[k], re = k + 1 < runs_.size() ? runs_[k + 1] : n;
    return firstScript(rs, re) == firstScript(std::max(a, rs), std::min(b, re));
  };
  const std::size_t first = runAt(a), last = runAt(b - 1);
  if (first != last && nextWide_[a] >= b) return false;
  return keepsScript(first) && keepsScript(last);
}

float PenMeasure::width(std::size_t from, std::size_t to) {
  if (!open_ || from < start_ || to > end_) openWindow(from, to);
  if (!pen_.empty() && from >= start_ && to <= end_) {
    const std::size_t a = from - start_, b = to - start_, n = end_ - start_;
    if (!std::isnan(pen_[a]) && !std::isnan(pen_[b]) &&
        (runs_.empty() ? nextLetter_[0] == n || nextLetter_[a] < b : sameRuns(a, b) && sameLevels(a, b)))
      return pen_[b] - pen_[a];
  }
  // The wrapper asks for a word that does not fit twice: whether it is too
  // wide for any line, and again as it starts the next.
  if (from != lastFrom_ || to != lastTo_) {
    lastFrom_ = from, lastTo_ = to;
    last_ = widthAlone(para_.substr(from, to - from));
  }
  return last_;
}

}  // namespace velku
