// Text out of text files.
//   [encoding]  utf8OrLatin1, appendUtf8
//   [markdown]  markdownText
//   [html]      tags, references, htmlText
#include "papers/markup_text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace velku {

// [encoding] -----------------------------------------------------------------

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::string utf8OrLatin1(std::string_view bytes) {
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (g_utf8_validate_len(text.data(), gssize(text.size()), nullptr)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char c : text) appendUtf8(out, c ? c : 0x20);
  return out;
}

// [markdown] -----------------------------------------------------------------

namespace {

// A line without its leading heading, quote and indentation marks.
std::string_view markdownLineBody(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>' || line[i] == '#')) ++i;
  return line.substr(i);
}

// "[words](target)" at i: appends the words and returns the index past
// the target; i itself when there is no such link.
std::size_t markdownLink(std::string_view s, std::size_t i, std::string& out) {
  const std::size_t close = s.find(']', i);
  if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '(') return i;
  const std::size_t end = s.find(')', close);
  if (end == std::string_view::npos) return i;
  out.append(s.substr(i + 1, close - i - 1));
  return end + 1;
}

}  // namespace

std::string markdownText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t start = 0;
  while (start <= utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view line = markdownLineBody(utf8.substr(start, end - start));
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '[') {
        const std::size_t past = markdownLink(line, i, out);
        if (past != i) {
          i = past;
          continue;
        }
      }
      if (line[i] != '*' && line[i] != '`') out.push_back(line[i]);
      ++i;
    }
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

// [html] ---------------------------------------------------------------------

namespace {

struct NamedReference {
  std::string_view name;
  std::uint32_t cp;
};

// The references text uses most; Latin-1's letters come from their own
// table below.
constexpr NamedReference kNamed[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},     {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},  {"mdash", 0x2014},
    {"ndash", 0x2013},  {"hellip", 0x2026}, {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"laquo", 0xAB},    {"raquo", 0xBB},    {"bull", 0x2022},   {"middot", 0xB7},
    {"deg", 0xB0},      {"euro", 0x20AC},   {"pound", 0xA3},    {"sect", 0xA7},     {"para", 0xB6},
    {"times", 0xD7},    {"divide", 0xF7},   {"shy", 0xAD},      {"oelig", 0x153},   {"OElig", 0x152},
    {"szlig", 0xDF},    {"thinsp", 0x2009}, {"ensp", 0x2002},   {"emsp", 0x2003},
};

// Latin-1 letters by base and mark: "eacute" is e with acute.
constexpr std::array<std::string_view, 6> kMarks = {"grave", "acute", "circ", "tilde", "uml", "ring"};

// The code point of a Latin-1 letter named as base + mark, or 0.
std::uint32_t latinLetter(std::string_view name) {
  if (name.size() < 4) return 0;
  const char base = name[0];
  const std::string_view mark = name.substr(1);
  if (std::find(kMarks.begin(), kMarks.end(), mark) == kMarks.end()) return 0;
  for (std::uint32_t cp = 0xC0; cp <= 0xFF; ++cp) {
    gunichar parts[4];
    const gsize n = g_unichar_fully_decompose(cp, FALSE, parts, 4);
    if (n != 2 || parts[0] != std::uint32_t(static_cast<unsigned char>(base))) continue;
    static constexpr std::uint32_t kCombining[] = {0x300, 0x301, 0x302, 0x303, 0x308, 0x30A};
    const std::size_t which = std::size_t(std::find(kMarks.begin(), kMarks.end(), mark) - kMarks.begin());
    if (parts[1] == kCombining[which]) return cp;
  }
  return 0;
}

std::uint32_t namedReference(std::string_view name) {
  for (const NamedReference& r : kNamed)
    if (r.name == name) return r.cp;
  return latinLetter(name);
}

// A numeric reference's digits ("#233" or "#xE9"), or 0 when unreadable.
std::uint32_t numericReference(std::string_view body) {
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  std::uint64_t value = 0;
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : -1;
    if (d < 0) return 0;
    value = value * (hex ? 16 : 10) + std::uint64_t(d);
  }
  return value > 0x10FFFF ? 0xFFFD : std::uint32_t(value);
}

// A reference at i ("&...;"): appends what it stands for and returns the
// index past it; i when it is no reference (the "&" then stays as text).
std::size_t reference(std::string_view s, std::size_t i, std::string& out) {
  const std::size_t semi = s.find(';', i);
  if (semi == std::string_view::npos || semi - i > 12 || semi == i + 1) return i;
  const std::string_view body = s.substr(i + 1, semi - i - 1);
  const std::uint32_t cp = body[0] == '#' ? numericReference(body) : namedReference(body);
  if (cp == 0) return i;
  appendUtf8(out, cp == 0xA0 ? ' ' : cp);
  return semi + 1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name of the tag that opens at i ("<p class=x>" gives "p", "</div>"
// gives "div").
std::string_view tagName(std::string_view s, std::size_t i) {
  std::size_t start = i + 1;
  if (start < s.size() && s[start] == '/') ++start;
  std::size_t end = start;
  while (end < s.size() && std::isalnum(static_cast<unsigned char>(s[end]))) ++end;
  return s.substr(start, end - start);
}

constexpr std::string_view kBlockTags[] = {"p",  "br", "div", "li", "h1", "h2", "h3", "h4",    "h5",
                                           "h6", "tr", "td",  "th", "title", "ul", "ol", "table",
                                           "pre", "blockquote", "hr", "section", "article", "dd", "dt"};

bool isBlock(std::string_view name) {
  for (std::string_view b : kBlockTags)
    if (equalsNoCase(b, name)) return true;
  return false;
}

// Index past the end of "</name>" from i, case-insensitive; the end of s
// when it never closes.
std::size_t pastClosing(std::string_view s, std::size_t i, std::string_view name) {
  for (std::size_t at = s.find("</", i); at != std::string_view::npos; at = s.find("</", at + 2)) {
    if (!equalsNoCase(s.substr(at + 2, name.size()), name)) continue;
    const std::size_t close = s.find('>', at);
    return close == std::string_view::npos ? s.size() : close + 1;
  }
  return s.size();
}

// A tag, comment or declaration at i: what it adds to the text and the
// index past it (and past the contents, for scripts and styles).
std::size_t markup(std::string_view s, std::size_t i, std::string& out) {
  if (s.substr(i, 4) == "<!--") {
    const std::size_t end = s.find("-->", i + 4);
    return end == std::string_view::npos ? s.size() : end + 3;
  }
  const std::string_view name = tagName(s, i);
  const std::size_t close = s.find('>', i);
  std::size_t past = close == std::string_view::npos ? s.size() : close + 1;
  const bool opening = s[i + 1] != '/';
  if (opening && (equalsNoCase(name, "script") || equalsNoCase(name, "style"))) past = pastClosing(s, past, name);
  if (isBlock(name)) out.push_back('\n');
  return past;
}

}  // namespace

std::string htmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() / 2);
  for (std::size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    const bool tagStart = c == '<' && i + 1 < utf8.size() &&
                          (std::isalpha(static_cast<unsigned char>(utf8[i + 1])) || utf8[i + 1] == '/' ||
                           utf8[i + 1] == '!' || utf8[i + 1] == '?');
    if (tagStart) {
      i = markup(utf8, i, out);
    } else if (c == '&') {
      const std::size_t past = reference(utf8, i, out);
      if (past == i) out.push_back(c);
      i = past == i ? i + 1 : past;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace velku
