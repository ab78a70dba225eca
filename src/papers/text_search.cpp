// Folding text for search and finding the words in it.
//   [fold]    one character at a time, with a quick path for ASCII
//   [search]  memmem over the folded pieces; the context from the text as read
#include "papers/text_search.h"

#include <glib.h>
#include <string.h>

#include <cctype>

#include "papers/markup_text.h"

namespace velku {

// [fold] ---------------------------------------------------------------------

namespace {

// Letters that Unicode does not decompose but a reader takes for plain ones.
const char* latinSpecial(gunichar cp) {
  switch (cp) {
    case 0xDF: return "ss";
    case 0xE6: case 0xC6: return "ae";
    case 0x153: case 0x152: return "oe";
    case 0xF8: case 0xD8: return "o";
    case 0x142: case 0x141: return "l";
    case 0x111: case 0x110: return "d";
    case 0x131: return "i";
    case 0xFE: case 0xDE: return "th";
    default: return nullptr;
  }
}

// Appends the folded form of one character that is not ASCII. Latin
// letters lose their marks, and so does a combining mark after one
// (latin tells whether the character before was Latin); other scripts
// keep theirs and only change case.
void foldWide(gunichar cp, bool& latin, std::string& out) {
  if (const char* special = latinSpecial(cp)) {
    out += special;
    latin = true;
    return;
  }
  const bool mark = g_unichar_type(cp) == G_UNICODE_NON_SPACING_MARK;
  if (mark && latin) return;
  if (g_unichar_get_script(cp) != G_UNICODE_SCRIPT_LATIN) {
    if (!mark) latin = false;
    appendUtf8(out, g_unichar_tolower(cp));
    return;
  }
  latin = true;
  gunichar parts[18];
  const gsize n = g_unichar_fully_decompose(cp, TRUE, parts, G_N_ELEMENTS(parts));
  for (gsize i = 0; i < n; ++i)
    if (g_unichar_type(parts[i]) != G_UNICODE_NON_SPACING_MARK) appendUtf8(out, g_unichar_tolower(parts[i]));
}

}  // namespace

std::string foldForSearch(std::string_view utf8, std::vector<std::uint32_t>* origin) {
  std::string out;
  out.reserve(utf8.size());
  if (origin) origin->clear();
  bool space = true;  // leading white space is dropped
  bool latin = false; // the last letter was Latin
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    gunichar cp = c;
    if (c < 0x80) {
      ++i;
    } else {
      const char* next = g_utf8_find_next_char(utf8.data() + i, utf8.data() + utf8.size());
      cp = g_utf8_get_char_validated(utf8.data() + i, gssize(utf8.size() - i));
      i = next ? std::size_t(next - utf8.data()) : utf8.size();
      if (cp == gunichar(-1) || cp == gunichar(-2)) cp = 0xFFFD;
    }
    const bool isSpace = c < 0x80 ? std::isspace(c) != 0 : (g_unichar_isspace(cp) || cp == 0xA0);
    if (isSpace) {
      if (!space) out.push_back(' ');
      space = true;
    } else {
      if (c < 0x80) {
        out.push_back(char(std::tolower(c)));
        latin = std::isalpha(c) != 0;
      } else {
        foldWide(cp, latin, out);
      }
      space = false;
    }
    if (origin) origin->resize(out.size(), std::uint32_t(at));
  }
  return out;
}

// [index] --------------------------------------------------------------------

SearchDoc makeSearchDoc(std::string name, DocText text, std::string note) {
  SearchDoc doc{std::move(name), std::move(text), {}, std::move(note)};
  doc.folded.reserve(doc.text.pieces.size());
  for (const TextPiece& p : doc.text.pieces) doc.folded.push_back(foldForSearch(p.text));
  return doc;
}

// [search] -------------------------------------------------------------------

namespace {

constexpr std::size_t kContext = 48;  // bytes of context on each side, about

// s with every run of white space as one space.
std::string oneLine(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    const bool white = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
    if (white && !space) out.push_back(' ');
    else if (!white) out.push_back(c);
    space = white;
  }
  return out;
}

// Start of the UTF-8 character at or before i.
std::size_t charStart(std::string_view s, std::size_t i) {
  while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The hit's words from the piece as read: the folded range [from, to)
// taken back to the bytes it came from through origin (foldForSearch's).
TextHit hitAt(const std::string& text, const std::string& folded, const std::vector<std::uint32_t>& origin,
              std::size_t from, std::size_t to) {
  TextHit hit;
  if (origin.size() != folded.size() || from >= origin.size()) return hit;
  const std::size_t start = origin[from];
  const std::size_t end = to < origin.size() ? origin[to] : text.size();
  const std::string_view t = text;
  const std::size_t left = charStart(t, start > kContext ? start - kContext : 0);
  const std::size_t right = charStart(t, std::min(t.size(), end + kContext));
  hit.before = oneLine(t.substr(left, start - left));
  hit.match = oneLine(t.substr(start, end - start));
  hit.after = oneLine(t.substr(end, right - end));
  if (!hit.match.empty() && hit.match.back() == ' ') hit.match.pop_back();
  return hit;
}

}  // namespace

std::vector<TextHit> searchDocs(const std::vector<SearchDoc>& docs, std::string_view words, std::size_t limit,
                                std::size_t* total) {
  std::vector<TextHit> hits;
  std::string needle = foldForSearch(words);
  if (!needle.empty() && needle.back() == ' ') needle.pop_back();
  std::size_t count = 0;
  for (std::size_t d = 0; d < docs.size() && !needle.empty() && count < kMaxCountedHits; ++d) {
    const SearchDoc& doc = docs[d];
    for (std::size_t p = 0; p < doc.folded.size() && p < doc.text.pieces.size(); ++p) {
      const std::string& hay = doc.folded[p];
      const char* base = hay.data();
      std::size_t at = 0;
      std::vector<std::uint32_t> origin;  // made at the first hit on the piece
      while (count < kMaxCountedHits) {
        const void* found = ::memmem(base + at, hay.size() - at, needle.data(), needle.size());
        if (!found) break;
        const std::size_t from = std::size_t(static_cast<const char*>(found) - base);
        if (hits.size() < limit) {
          if (origin.empty()) (void)foldForSearch(doc.text.pieces[p].text, &origin);
          TextHit hit = hitAt(doc.text.pieces[p].text, hay, origin, from, from + needle.size());
          hit.doc = d;
          hit.page = doc.text.pieces[p].page;
          hits.push_back(std::move(hit));
        }
        ++count;
        at = from + needle.size();
      }
    }
  }
  if (total) *total = count;
  return hits;
}

}  // namespace velku
