#include "text/runs.h"

#include <fribidi.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unigbrk.h>

#include <algorithm>

namespace velku {

char32_t nextChar(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = lead;
  if (lead < 0x80) {
    ++i;
    return cp;
  }
  if (lead >= 0xC2 && lead < 0xE0) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3, cp = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::size_t charStart(std::string_view text, std::size_t at) {
  std::size_t i = at - 1;
  while (i > 0 && at - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

char32_t charBefore(std::string_view text, std::size_t at) {
  std::size_t i = charStart(text, at);
  return nextChar(text, i);
}

namespace {

// Whether a cluster boundary at byte at of text falls inside a syllable
// that must stay whole: after a virama (or a virama and a joiner) that
// joins the next consonant to its own, as in स्त्री or க்ஷ, and before a
// Thai or Lao vowel that follows its consonant (ะ, า, ำ) or after one
// written before it (เ, แ, โ, ใ, ไ). Libunistring's grapheme clusters end there (the Unicode rules before
// version 15.1, which keeps conjuncts whole).
bool insideSyllable(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80 && static_cast<unsigned char>(text[at - 1]) < 0x80) return false;
  std::size_t i = at;
  const char32_t next = nextChar(text, i);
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

std::size_t clusterEnd(std::string_view text, std::size_t from, std::size_t to) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto regional = [&](std::size_t at) {
    std::size_t i = at;
    const char32_t c = nextChar(text, i);
    return c >= 0x1F1E6 && c <= 0x1F1FF;
  };
  std::size_t at = from;
  do {
    const std::size_t start = at;
    at = static_cast<std::size_t>(u8_grapheme_next(s + at, s + to) - s);
    // Asked from one cluster on, libunistring cannot count the regional
    // indicators before it and parts a flag's two; a cluster starts here,
    // so a second one belongs to the first.
    if (at < to && at - start == 4 && regional(start) && regional(at)) at += 4;
  } while (at < to && insideSyllable(text, at));
  return at;
}

std::vector<std::size_t> graphemeEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  if (text.empty()) return ends;
  std::vector<char> breaks(text.size());
  u8_grapheme_breaks(reinterpret_cast<const uint8_t*>(text.data()), text.size(), breaks.data());
  for (std::size_t i = 1; i < text.size(); ++i)
    if (breaks[i]) ends.push_back(i);
  ends.push_back(text.size());
  return ends;
}

namespace {

// Characters below the Hebrew block are never written right to left and
// need no bidirectional analysis.
constexpr char32_t kFirstRtlBlock = 0x590;

}  // namespace

bool mayBeRightToLeft(char32_t c) {
  if (c < kFirstRtlBlock) return false;
  const FriBidiCharType type = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
  return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type);
}

namespace {

// Characters that belong to the one before them: marks, variation
// selectors and the zero-width joiner.
bool joinsBefore(char32_t cp) {
  if (cp < 0x300) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
  }
}

bool realScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// The runs in the order visualOrder gives their levels.
void reorder(std::vector<TextRun>& runs, std::vector<int> levels) {
  std::vector<TextRun> ordered;
  ordered.reserve(runs.size());
  for (std::size_t i : visualOrder(std::move(levels))) ordered.push_back(runs[i]);
  runs = std::move(ordered);
}

// Levels of chars by the bidirectional algorithm (rules P2 to I2) in
// direction, or in their first strong character's; the paragraph's level.
FriBidiLevel resolveLevels(const std::vector<FriBidiChar>& chars, const std::vector<FriBidiCharType>& types,
                           BaseDirection base, std::vector<FriBidiLevel>& levels) {
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType direction = base == BaseDirection::LeftToRight    ? FRIBIDI_PAR_LTR
                             : base == BaseDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                  : FRIBIDI_PAR_ON;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data())) {
    std::fill(levels.begin(), levels.end(), 0);
    return 0;
  }
  return FRIBIDI_DIR_TO_LEVEL(direction);
}

// Spaces at the end of a line take the paragraph's level (rule L1), so
// they stay at its end whatever the words before them are written in.
void trailingSpaceToParagraph(const std::vector<FriBidiCharType>& types, std::vector<FriBidiLevel>& levels,
                              FriBidiLevel paragraph) {
  for (std::size_t k = types.size(); k > 0; --k) {
    const FriBidiCharType t = types[k - 1];
    if (!FRIBIDI_IS_SPACE(t) && !FRIBIDI_IS_EXPLICIT_OR_BN(t) && !FRIBIDI_IS_ISOLATE(t)) break;
    levels[k - 1] = paragraph;
  }
}

// Levels of a line's characters by the bidirectional algorithm: those the
// paragraph gave, or the line's own in the direction given or taken from
// its first strong character. Then the line's trailing spaces take the
// paragraph's level.
void lineLevels(const std::vector<char32_t>& cps, BaseDirection base, std::string_view givenLevels,
                std::vector<FriBidiLevel>& levels) {
  const auto n = static_cast<FriBidiStrIndex>(cps.size());
  std::vector<FriBidiChar> chars(cps.begin(), cps.end());
  std::vector<FriBidiCharType> types(cps.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  FriBidiLevel paragraph = base == BaseDirection::RightToLeft ? 1 : 0;
  if (givenLevels.size() == cps.size())
    std::copy(givenLevels.begin(), givenLevels.end(), levels.begin());
  else
    paragraph = resolveLevels(chars, types, base, levels);
  trailingSpaceToParagraph(types, levels, paragraph);
}

}  // namespace

std::vector<TextRun> splitRuns(std::string_view line, const std::function<int(char32_t)>& faceOf,
                               BaseDirection base, std::string_view givenLevels) {
  return splitRuns(line, [&](std::u32string_view cluster) { return faceOf(cluster.front()); }, base,
                   givenLevels);
}

std::vector<TextRun> splitRuns(std::string_view line,
                               const std::function<int(std::u32string_view)>& clusterFace,
                               BaseDirection base, std::string_view givenLevels) {
  std::vector<TextRun> runs;
  if (line.empty()) return runs;
  std::vector<char32_t> cps;
  std::vector<std::uint32_t> at;  // byte offset of each character
  // Left to right throughout: a paragraph not written right to left, with
  // no character that could turn any of it.
  bool leftToRight = base != BaseDirection::RightToLeft &&
                     std::all_of(givenLevels.begin(), givenLevels.end(), [](char l) { return l == 0; });
  bool simple = leftToRight;
  for (std::size_t i = 0; i < line.size();) {
    at.push_back(static_cast<std::uint32_t>(i));
    const char32_t cp = nextChar(line, i);
    cps.push_back(cp);
    if (simple && (cp >= kFirstRtlBlock || joinsBefore(cp) || clusterFace({&cp, 1}) != 0))
      simple = false;
    if (leftToRight && mayBeRightToLeft(cp)) leftToRight = false;
  }
  if (simple) return {TextRun{0, static_cast<std::uint32_t>(line.size()), 0, false}};

  std::vector<FriBidiLevel> levels(cps.size(), 0);
  if (!leftToRight) lineLevels(cps, base, givenLevels, levels);

  // Faces by grapheme cluster: a cluster is drawn in one face, so marks and
  // selectors stay with what they belong to.
  std::vector<int> faces(cps.size(), 0);
  std::vector<bool> clusterStart(cps.size(), false);
  {
    std::vector<char> breaks(line.size());
    u8_grapheme_breaks(reinterpret_cast<const uint8_t*>(line.data()), line.size(), breaks.data());
    for (std::size_t k = 0; k < cps.size();) {
      std::size_t end = k + 1;
      while (end < cps.size() && !breaks[at[end]]) ++end;
      clusterStart[k] = true;
      std::fill(faces.begin() + static_cast<long>(k), faces.begin() + static_cast<long>(end),
                clusterFace(std::u32string_view(cps.data() + k, end - k)));
      k = end;
    }
  }

  // Scripts: characters common to all scripts (spaces, digits, most
  // punctuation) go with the run they are in; a letter of another script
  // starts a new one.
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  std::vector<int> runLevels;
  std::size_t start = 0;
  hb_script_t runScript = HB_SCRIPT_COMMON;
  for (std::size_t k = 0; k <= cps.size(); ++k) {
    const hb_script_t script = k < cps.size() ? hb_unicode_script(ufuncs, cps[k]) : HB_SCRIPT_COMMON;
    const bool otherScript = realScript(script) && realScript(runScript) && script != runScript;
    const bool cut = k == cps.size() ||
                     (k > start && (levels[k] != levels[start] ||
                                    (clusterStart[k] && (faces[k] != faces[start] || otherScript))));
    if (cut) {
      const std::uint32_t end = k == cps.size() ? static_cast<std::uint32_t>(line.size()) : at[k];
      runs.push_back(TextRun{at[start], end, faces[start], (levels[start] & 1) != 0});
      runLevels.push_back(levels[start]);
      start = k;
      runScript = HB_SCRIPT_COMMON;
    }
    if (realScript(script) && !realScript(runScript)) runScript = script;
  }
  reorder(runs, runLevels);
  return runs;
}

bool anyRightToLeft(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80)
      ++i;
    else if (mayBeRightToLeft(nextChar(text, i)))
      return true;
  }
  return false;
}

std::string ownLevels(std::string_view line, BaseDirection base) {
  std::vector<char32_t> cps;
  bool leftToRight = base != BaseDirection::RightToLeft;
  for (std::size_t i = 0; i < line.size();) {
    cps.push_back(nextChar(line, i));
    if (leftToRight && mayBeRightToLeft(cps.back())) leftToRight = false;
  }
  std::vector<FriBidiLevel> levels(cps.size(), 0);
  if (!leftToRight) lineLevels(cps, base, {}, levels);
  return std::string(levels.begin(), levels.end());
}

bool keepsLevelsAlone(std::string_view line, std::string_view levels) {
  if (levels.empty()) return true;
  const char level = levels.front();
  if ((level != 0 && level != 1) || levels.find_first_not_of(level) != std::string_view::npos) return false;
  bool rightToLeft = false;
  for (std::size_t i = 0; i < line.size();) {
    const FriBidiCharType type = fribidi_get_bidi_type(static_cast<FriBidiChar>(nextChar(line, i)));
    if (FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)) return false;
    rightToLeft = rightToLeft || (FRIBIDI_IS_LETTER(type) && FRIBIDI_IS_RTL(type));
  }
  return level == 0 || rightToLeft;
}

std::vector<std::size_t> visualOrder(std::vector<int> levels) {
  std::vector<std::size_t> order(levels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return order;
  const int highest = *std::max_element(levels.begin(), levels.end());
  int lowestOdd = highest + 1;
  for (int l : levels)
    if (l % 2) lowestOdd = std::min(lowestOdd, l);
  for (int level = highest; level >= lowestOdd; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (levels[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && levels[j] >= level) ++j;
      std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
      std::reverse(levels.begin() + static_cast<long>(i), levels.begin() + static_cast<long>(j));
      i = j;
    }
  }
  return order;
}

std::string paragraphLevels(std::string_view paragraph, BaseDirection direction) {
  std::vector<FriBidiChar> chars;
  for (std::size_t i = 0; i < paragraph.size();) chars.push_back(nextChar(paragraph, i));
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiLevel> levels(chars.size(), 0);
  fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data());
  resolveLevels(chars, types, direction, levels);
  return std::string(levels.begin(), levels.end());
}

}  // namespace velku
