// What a BibTeX field says, as plain text and as paths.
//
//   [recognise]  looksLikeBibtex
//   [tex]        accents, named symbols, escapes, dashes: latexToText
//   [files]      the "file" field: filePaths
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "papers/bib.h"

namespace velku {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// [recognise] ----------------------------------------------------------------

bool looksLikeBibtex(const std::string& path, std::string_view text) {
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "bib") return true;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return i + 1 < text.size() && text[i] == '@' && isLetter(text[i + 1]);
}

// [tex] ----------------------------------------------------------------------

namespace {

// The combining mark each TeX accent command stands for.
const char* combiningMark(std::string_view accent) {
  struct Row {
    std::string_view command;
    const char* mark;
  };
  static const Row kRows[] = {
      {"`", "\xCC\x80"}, {"'", "\xCC\x81"}, {"^", "\xCC\x82"}, {"~", "\xCC\x83"}, {"=", "\xCC\x84"},
      {"u", "\xCC\x86"}, {".", "\xCC\x87"}, {"\"", "\xCC\x88"}, {"r", "\xCC\x8A"}, {"H", "\xCC\x8B"},
      {"v", "\xCC\x8C"}, {"d", "\xCC\xA3"}, {"c", "\xCC\xA7"}, {"k", "\xCC\xA8"}, {"b", "\xCC\xB1"},
  };
  for (const Row& r : kRows)
    if (r.command == accent) return r.mark;
  return nullptr;
}

// Control words that stand for one character (or a few).
const char* namedSymbol(std::string_view name) {
  struct Row {
    std::string_view name;
    const char* text;
  };
  static const Row kRows[] = {
      {"ss", "ß"}, {"o", "ø"}, {"O", "Ø"}, {"ae", "æ"}, {"AE", "Æ"}, {"oe", "œ"}, {"OE", "Œ"},
      {"aa", "å"}, {"AA", "Å"}, {"l", "ł"}, {"L", "Ł"}, {"i", "ı"}, {"j", "ȷ"}, {"dh", "ð"},
      {"DH", "Ð"}, {"th", "þ"}, {"TH", "Þ"}, {"ng", "ŋ"}, {"NG", "Ŋ"}, {"S", "§"}, {"P", "¶"},
      {"dag", "†"}, {"ddag", "‡"}, {"copyright", "©"}, {"pounds", "£"}, {"euro", "€"},
      {"textendash", "–"}, {"textemdash", "—"}, {"ldots", "…"}, {"dots", "…"}, {"textellipsis", "…"},
      {"textquoteleft", "‘"}, {"textquoteright", "’"}, {"textquotedblleft", "“"},
      {"textquotedblright", "”"}, {"guillemotleft", "«"}, {"guillemotright", "»"},
      {"textbackslash", "\\"}, {"textasciitilde", "~"}, {"textasciicircum", "^"},
      {"textunderscore", "_"}, {"textbar", "|"}, {"textless", "<"}, {"textgreater", ">"},
      {"alpha", "α"}, {"beta", "β"}, {"gamma", "γ"}, {"delta", "δ"}, {"epsilon", "ε"},
      {"lambda", "λ"}, {"mu", "μ"}, {"pi", "π"}, {"sigma", "σ"}, {"omega", "ω"}, {"Omega", "Ω"},
      {"times", "×"}, {"pm", "±"}, {"textdegree", "°"}, {"degree", "°"}, {"LaTeX", "LaTeX"},
      {"TeX", "TeX"}, {"BibTeX", "BibTeX"},
  };
  for (const Row& r : kRows)
    if (r.name == name) return r.text;
  return nullptr;
}

// Control symbols (a backslash and one character that is not a letter)
// other than accents.
const char* controlSymbol(char c) {
  switch (c) {
    case '&': return "&";
    case '%': return "%";
    case '$': return "$";
    case '#': return "#";
    case '_': return "_";
    case '{': return "{";
    case '}': return "}";
    case ' ': case '\\': case ',': case ';': case ':': case '!': case '\n': case '\t': return " ";
    default: return "";  // \- (a hyphenation point), \/ and \@ leave nothing
  }
}

// The length of the UTF-8 sequence that starts at s[0] (1 for a stray byte).
std::size_t firstCharLength(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  n = std::min(n, s.size());
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 1;
  return n;
}

class TexReader {
 public:
  explicit TexReader(std::string_view tex, int depth = 0) : tex_(tex), depth_(depth) {}

  std::string read() {
    while (at_ < tex_.size()) step();
    return std::move(out_);
  }

 private:
  // Deeper accent arguments than this are read without their accents, so
  // a crafted field cannot exhaust the stack.
  static constexpr int kMaxDepth = 16;

  void step() {
    const char c = tex_[at_];
    if (c == '{' || c == '}' || c == '$') ++at_;
    else if (c == '~') ++at_, out_ += ' ';
    else if (c == '-') dashes();
    else if ((c == '`' || c == '\'') && at_ + 1 < tex_.size() && tex_[at_ + 1] == c)
      at_ += 2, out_ += c == '`' ? "“" : "”";
    else if (c == '\\') command();
    else out_ += c, ++at_;
  }

  void dashes() {
    std::size_t n = 0;
    while (at_ < tex_.size() && tex_[at_] == '-') ++n, ++at_;
    for (; n >= 3; n -= 3) out_ += "—";
    if (n == 2) out_ += "–";
    if (n == 1) out_ += "-";
  }

  void command() {
    ++at_;
    if (at_ >= tex_.size()) return;
    std::string_view name = tex_.substr(at_, 1);
    if (isLetter(tex_[at_])) {
      std::size_t end = at_;
      while (end < tex_.size() && isLetter(tex_[end])) ++end;
      name = tex_.substr(at_, end - at_);
      at_ = end;
      while (at_ < tex_.size() && isBlank(tex_[at_])) ++at_;
    } else {
      ++at_;
    }
    if (const char* mark = combiningMark(name)) return accent(mark);
    if (const char* symbol = namedSymbol(name)) {
      // \ss{} and \o{} end their name with an empty group.
      if (tex_.substr(at_).starts_with("{}")) at_ += 2;
      out_ += symbol;
      return;
    }
    if (name.size() == 1 && !isLetter(name[0])) out_ += controlSymbol(name[0]);
    // Any other command (\emph, \textbf, \url, ...) goes; its argument stays.
  }

  // The accent's argument: a group, a control word such as \i, or one
  // character; the mark goes after the argument's first character.
  void accent(const char* mark) {
    std::string_view arg;
    if (at_ < tex_.size() && tex_[at_] == '{') {
      std::size_t depth = 0, end = at_;
      for (; end < tex_.size(); ++end) {
        if (tex_[end] == '{') ++depth;
        else if (tex_[end] == '}' && --depth == 0) break;
      }
      arg = tex_.substr(at_ + 1, std::min(end, tex_.size()) - at_ - 1);
      at_ = std::min(end + 1, tex_.size());
    } else if (at_ < tex_.size() && tex_[at_] == '\\') {
      std::size_t end = at_ + 1;
      while (end < tex_.size() && isLetter(tex_[end])) ++end;
      arg = tex_.substr(at_, end - at_);
      at_ = end;
    } else {
      arg = tex_.substr(at_, firstCharLength(tex_.substr(at_)));
      at_ += arg.size();
    }
    std::string base = depth_ < kMaxDepth ? TexReader(arg, depth_ + 1).read() : std::string(arg);
    // A mark on a dotless i or j is the accented i or j.
    if (base.starts_with("ı")) base.replace(0, 2, "i");
    if (base.starts_with("ȷ")) base.replace(0, 2, "j");
    const std::size_t first = firstCharLength(base);
    out_ += base.substr(0, first);
    out_ += mark;
    out_ += base.substr(first);
  }

  std::string_view tex_;
  int depth_;
  std::size_t at_ = 0;
  std::string out_;
};

std::string collapseBlanks(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (isBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Marks composed with their letters where Unicode has one character for
// both; text that is not UTF-8 is left as it is.
std::string composed(const std::string& s) {
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
  gchar* nfc = g_utf8_normalize(s.data(), static_cast<gssize>(s.size()), G_NORMALIZE_NFC);
  if (!nfc) return s;
  std::string out(nfc);
  g_free(nfc);
  return out;
}

}  // namespace

std::string latexToText(std::string_view tex) { return collapseBlanks(composed(TexReader(tex).read())); }

// [files] --------------------------------------------------------------------

namespace {

// Splits at every sep not escaped by a backslash, turning "\:", "\;" and
// "\\" into the character itself; other backslashes (Windows folders
// written plainly) stay.
std::vector<std::string> splitEscaped(std::string_view s, char sep) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == ':' || s[i + 1] == ';' || s[i + 1] == '\\')) {
      parts.back() += s[++i];
    } else if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

bool isDriveLetter(const std::string& s) { return s.size() == 1 && isLetter(s[0]); }

// A single letter before a part that starts a folder is a Windows drive
// whose colon was not escaped ("C:\Users\..."): the two are one part.
std::vector<std::string> joinDrives(std::vector<std::string> parts) {
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& next = parts[i + 1];
    if (isDriveLetter(parts[i]) && !next.empty() && (next[0] == '\\' || next[0] == '/')) {
      parts[i] += ":" + next;
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  return parts;
}

// Which part of "description:path:type" (or a shorter form) is the path.
std::string pathOf(const std::vector<std::string>& parts) {
  if (parts.size() == 1) return parts[0];
  if (parts.size() == 2) {
    // "path:type" when the second part looks like a type (pdf, PDF,
    // application/pdf), else "description:path".
    const std::string& second = parts[1];
    const bool type = second.find('.') == std::string::npos && second.find('\\') == std::string::npos &&
                      (second.find('/') == std::string::npos || second.starts_with("application/") ||
                       second.starts_with("text/"));
    return type ? parts[0] : parts[1];
  }
  // A path may hold colons of its own: everything between the description
  // and the type.
  std::string path = parts[1];
  for (std::size_t i = 2; i + 1 < parts.size(); ++i) path += ":" + parts[i];
  return path;
}

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::vector<std::string> filePaths(std::string_view field) {
  std::string text = replaceAll(std::string(field), "$\\backslash$", "\\");
  text = replaceAll(std::move(text), "{", "");
  text = replaceAll(std::move(text), "}", "");
  std::vector<std::string> paths;
  // The ";" between files is split first, keeping the escapes for the
  // second split at ":".
  std::vector<std::string> items(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      items.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == ';') {
      items.emplace_back();
    } else {
      items.back() += text[i];
    }
  }
  for (const std::string& item : items) {
    if (trimmed(item).empty()) continue;
    const std::string path = trimmed(pathOf(joinDrives(splitEscaped(item, ':'))));
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

}  // namespace velku
