// Greedy wrapping by words over any measure, and the measure of the canvas
// faces.
//   [breaks]   Words (where words end), Cuts (where a word too long is cut)
//   [wrap]     Paragraph: fittingHead, startLine, lay; wrapLines, wrapStrings
//   [words]    wordBoundaries
//   [shaped]   ShapedMeasure
#include "text/wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unigbrk.h>

#include "text/runs.h"

namespace velku {

// [breaks] -----------------------------------------------------------------

namespace {

// The start of the character that ends at byte at > 0 of text.
std::size_t charStart(std::string_view text, std::size_t at) {
  std::size_t i = at - 1;
  while (i > 0 && at - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The character that ends at byte at > 0 of text (U+FFFD on a broken sequence).
char32_t charBefore(std::string_view text, std::size_t at) {
  std::size_t i = charStart(text, at);
  return nextChar(text, i);
}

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
// break takes, or, inside a stretch without one, where the Unicode
// line-breaking rules (ICU's line iterator, with its dictionaries) allow a
// break next to an unspaced character: between Thai words, between
// ideographs, never before "，" or a Thai vowel sign; such a break takes
// nothing. Text with no unspaced character breaks at spaces only, as it
// always has: "a-b" and "x )" stay whole, and ICU is never asked.
class Words {
 public:
  explicit Words(std::string_view para) : para_(para) {}
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  ~Words() {
    if (it_) ubrk_close(it_);
    if (text_) utext_close(text_);
  }

  // The end of the word that starts at w0.
  std::size_t end(std::size_t w0) {
    const std::size_t space = nextSpace(w0);
    if (nextUnspaced(w0) >= space || !open()) return space;
    for (auto p = ubrk_following(it_, static_cast<std::int32_t>(w0));
         p != UBRK_DONE && static_cast<std::size_t>(p) < space; p = ubrk_next(it_)) {
      const auto at = static_cast<std::size_t>(p);
      if (unspaced(charBefore(para_, at)) || unspaced(charAt(para_, at))) return at;
    }
    return space;
  }
  // Where the word after the one ending at w1 < para.size() starts.
  std::size_t next(std::size_t w1) const { return para_[w1] == ' ' ? w1 + 1 : w1; }

 private:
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
  // The line iterator over the whole paragraph, so every break sees its
  // context; false when ICU cannot give one (offsets are 32 bits there).
  bool open() {
    if (it_ || failed_) return it_ != nullptr;
    UErrorCode err = U_ZERO_ERROR;
    failed_ = para_.size() > INT32_MAX;
    if (!failed_) text_ = utext_openUTF8(nullptr, para_.data(), static_cast<std::int64_t>(para_.size()), &err);
    if (!failed_ && U_SUCCESS(err)) it_ = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
    if (it_ && U_SUCCESS(err)) ubrk_setUText(it_, text_, &err);
    failed_ = failed_ || U_FAILURE(err);
    return !failed_;
  }

  std::string_view para_;
  std::size_t space_ = 0;     // the first space at or after the last offset asked
  std::size_t unspaced_ = 0;  // the first unspaced character at or after it
  bool spaceKnown_ = false, unspacedKnown_ = false;
  UText* text_ = nullptr;
  UBreakIterator* it_ = nullptr;
  bool failed_ = false;
};

// Whether a cluster boundary at byte at of text falls inside a syllable
// that must stay whole: after a virama (or a virama and a joiner) that
// joins the next consonant to its own, as in स्त्री or க்ஷ, and before a
// Thai or Lao vowel that follows its consonant (ะ, า, ำ) or after one
// written before it (เ, แ, โ, ใ, ไ). Libunistring's clusters end there.
bool insideSyllable(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80 && static_cast<unsigned char>(text[at - 1]) < 0x80) return false;
  const char32_t next = charAt(text, at);
  if (next == 0xE30 || next == 0xE32 || next == 0xE33 || next == 0xE45 || next == 0xEB0 || next == 0xEB2 ||
      next == 0xEB3)
    return true;
  char32_t prev = charBefore(text, at);
  if ((prev >= 0xE40 && prev <= 0xE44) || (prev >= 0xEC0 && prev <= 0xEC4)) return true;
  if (prev == 0x200C || prev == 0x200D) {
    const std::size_t joiner = charStart(text, at);
    if (joiner == 0) return false;
    prev = charBefore(text, joiner);
  }
  return u_getCombiningClass(static_cast<UChar32>(prev)) == 9 &&
         u_charType(static_cast<UChar32>(next)) == U_OTHER_LETTER;
}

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
    const auto* s = reinterpret_cast<const uint8_t*>(para_.data());
    while (ends_.size() <= k && pos_ < to_) {
      do pos_ = static_cast<std::size_t>(u8_grapheme_next(s + pos_, s + to_) - s);
      while (pos_ < to_ && insideSyllable(para_, pos_));
      ends_.push_back(pos_);
    }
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
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* it = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(it, ut, &status);
  if (U_SUCCESS(status)) {
    // Over UTF-8 text the iterator's positions are byte offsets.
    for (int32_t at = ubrk_next(it); at != UBRK_DONE; at = ubrk_next(it))
      stops.push_back(static_cast<std::size_t>(at));
  }
  if (it) ubrk_close(it);
  utext_close(ut);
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

void ShapedMeasure::paragraph(std::string_view para) {
  para_ = para;
  open_ = false;
  pen_.clear();
  nextLetter_.clear();
}

// Shapes para[from, ...) once for the stretches that start at or after
// from and end within the window, halving a window too wide for exact pens.
void ShapedMeasure::openWindow(std::size_t from, std::size_t to) {
  std::size_t size = std::max(to - from, kWindow);
  pen_.clear();
  while (true) {
    std::size_t end = std::min(para_.size(), from + size);
    while (end > to && end < para_.size() && (static_cast<unsigned char>(para_[end]) & 0xC0) == 0x80) --end;
    start_ = from, end_ = end, open_ = true;
    const ShapedLine& piece = engine_.shapeOnce(slot_, para_.substr(from, end - from));
    if (!piece.oneRun) return;
    if (lineWidth(piece) < kExact) return keepPens(piece);
    if (size / 2 < to - from) return;
    size /= 2;
  }
}

void ShapedMeasure::keepPens(const ShapedLine& piece) {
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

float ShapedMeasure::width(std::size_t from, std::size_t to) {
  if (!open_ || from < start_ || to > end_) openWindow(from, to);
  if (!pen_.empty() && from >= start_ && to <= end_) {
    const std::size_t a = from - start_, b = to - start_, n = end_ - start_;
    if (!std::isnan(pen_[a]) && !std::isnan(pen_[b]) && (nextLetter_[0] == n || nextLetter_[a] < b))
      return pen_[b] - pen_[a];
  }
  return lineWidth(engine_.shapeOnce(slot_, para_.substr(from, to - from)));
}

}  // namespace velku
