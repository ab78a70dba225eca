// Reading BibTeX through btparse, the parser of the standard BibTeX tools.
//
//   [session]  one caller at a time, btparse's messages caught, its macros dropped
//   [entries]  cutting the text into entries, each parsed on its own
//   [fields]   names, fields and the entry a node is made from
//
// btparse keeps its lexer state and the @string macros in globals, prints
// its messages to standard error and calls exit() when its parser stack
// overflows (an entry of about a hundred fields). So every use goes through
// one Session that holds a lock, lends btparse a memory stream for stderr
// and clears the macros afterwards; and the text is cut into entries here,
// first, so that an entry with too many fields never reaches the parser and
// a brace left open costs its own entry instead of the rest of the file.
#include <btparse.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "papers/bib.h"
#include "papers/bytes.h"
#include "papers/child.h"

namespace velku {

// btparse itself loses a few bytes in bt_postprocess_value for some entries
// (it strdups a value it then drops): the library's leak, not ours, and the
// leak checker of a sanitizer build would fail every import over it.
extern "C" const char* __lsan_default_suppressions() { return "leak:bt_postprocess_value\n"; }
// Quietly: the program's standard error is its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// [session] ------------------------------------------------------------------

std::mutex btparseLock;

class Session {
 public:
  // The caller holds btparseLock, or is a child process of its own.
  Session() {
    static const bool ready = (bt_initialize(), true);
    (void)ready;
    capture_ = open_memstream(&buffer_, &length_);
    // glibc's stderr is a variable that may be set; btparse writes through
    // it, so for the time of the parse it writes into memory. Other threads
    // print nothing on this path (the batch modes and the window's import
    // run on the main thread).
    if (capture_) {
      saved_ = stderr;
      stderr = capture_;
    }
  }

  ~Session() {
    // Frees the lexer's buffers; btparse aborts when there are none, that
    // is when no entry was parsed.
    if (parsed_) bt_parse_entry_s(nullptr, nullptr, 1, 0, nullptr);
    bt_delete_all_macros();
    if (capture_) {
      stderr = saved_;
      std::fclose(capture_);
    }
    std::free(buffer_);
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Parses one entry of text (a NUL-terminated copy) as bt_parse_entry_s.
  AST* parse(std::string& text, int line, boolean& ok) {
    parsed_ = true;
    return bt_parse_entry_s(text.data(), const_cast<char*>("bib"), line, 0, &ok);
  }

  // What btparse printed since the last call.
  std::string messages() {
    if (!capture_) return {};
    std::fflush(capture_);
    std::string out(buffer_ + taken_, length_ - taken_);
    taken_ = length_;
    return out;
  }

 private:
  FILE* capture_ = nullptr;
  FILE* saved_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t length_ = 0;
  std::size_t taken_ = 0;
  bool parsed_ = false;  // the lexer holds buffers to free
};

// The first message btparse printed, without its "file, line N, " prefix.
std::string firstMessage(const std::string& printed) {
  std::string line = printed.substr(0, printed.find('\n'));
  const std::size_t at = line.find("line ");
  if (at != std::string::npos) {
    const std::size_t comma = line.find(", ", at);
    if (comma != std::string::npos) line.erase(0, comma + 2);
  }
  return line;
}

// [entries] ------------------------------------------------------------------

// btparse's parser stack overflows, and it exits, at about a hundred
// fields in one entry; no reference manager writes half as many.
constexpr std::size_t kMaxFields = 64;

struct Piece {
  std::size_t begin = 0;  // the "@"
  std::size_t end = 0;    // after the closing delimiter
  bool closed = false;    // the delimiter was found
  bool entry = false;     // "@name" is followed by "{" or "("
  std::size_t commas = 0;
};

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The extent of the entry whose "@" is at text[at], by the rules BibTeX
// reads it with: braces nest (escaped ones too), a quoted value ends at a
// '"' outside braces, the entry ends at the delimiter matching its opener.
Piece scanPiece(std::string_view text, std::size_t at) {
  Piece p;
  p.begin = at;
  std::size_t i = at + 1;
  while (i < text.size() && isSpace(text[i])) ++i;
  while (i < text.size() && isNameChar(text[i])) ++i;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i >= text.size() || (text[i] != '{' && text[i] != '(')) return p.end = i, p;
  p.entry = true;
  const char close = text[i] == '{' ? '}' : ')';
  std::size_t depth = 0;
  bool quoted = false;
  for (++i; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') ++depth;
    else if (c == '}' && depth > 0) --depth;
    else if (depth == 0 && c == '"') quoted = !quoted;
    else if (depth == 0 && !quoted && c == ',') ++p.commas;
    else if (depth == 0 && !quoted && c == close) {
      p.end = i + 1;
      p.closed = true;
      return p;
    }
  }
  p.end = text.size();
  return p;
}

// The next "@" that opens a line (blanks before it allowed) after at.
std::size_t nextLineStart(std::string_view text, std::size_t at) {
  for (std::size_t nl = text.find('\n', at); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    std::size_t i = nl + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '@') return i;
  }
  return text.size();
}

// [fields] -------------------------------------------------------------------

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string tokensText(char** tokens, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (!tokens[i]) continue;
    if (!out.empty()) out += ' ';
    out += tokens[i];
  }
  return latexToText(out);
}


std::string firstChar(const std::string& s) {
  if (s.empty()) return s;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return s.substr(0, n);
}

// "J." for Jan, "J.-P." for Jean-Pierre, "A." for A.
std::string initials(char** tokens, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (!tokens[i]) continue;
    const std::string word = latexToText(tokens[i]);
    std::string initial;
    for (std::size_t start = 0; start <= word.size();) {
      const std::size_t hyphen = std::min(word.find('-', start), word.size());
      const std::string part = word.substr(start, hyphen - start);
      if (!part.empty()) initial += (initial.empty() ? "" : "-") + firstChar(part) + ".";
      start = hyphen + 1;
    }
    if (initial.empty()) continue;
    if (!out.empty()) out += ' ';
    out += initial;
  }
  return out;
}

// "von Last Jr, F. M." of one name as bt_split_name cuts it.
std::string shortName(bt_name* name) {
  std::string last = tokensText(name->parts[BTN_VON], name->part_len[BTN_VON]);
  const std::string family = tokensText(name->parts[BTN_LAST], name->part_len[BTN_LAST]);
  last += (last.empty() || family.empty() ? "" : " ") + family;
  const std::string jr = tokensText(name->parts[BTN_JR], name->part_len[BTN_JR]);
  if (!jr.empty()) last += " " + jr;
  const std::string first = initials(name->parts[BTN_FIRST], name->part_len[BTN_FIRST]);
  if (last.empty()) return first;
  return first.empty() ? last : last + ", " + first;
}

// A name with its empty comma-separated parts left out ("a,,b" as "a, b",
// ",1" as "1"): btparse's name splitter reads past its tokens on them.
std::string withoutEmptyParts(std::string_view name) {
  std::string out;
  std::size_t depth = 0, start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : ',';
    if (c == '{') ++depth;
    else if (c == '}' && depth > 0) --depth;
    if (c != ',' || depth != 0) continue;
    std::string_view part = name.substr(start, i - start);
    while (!part.empty() && isSpace(part.front())) part.remove_prefix(1);
    while (!part.empty() && isSpace(part.back())) part.remove_suffix(1);
    if (!part.empty()) out += (out.empty() ? "" : ", ") + std::string(part);
    start = i + 1;
  }
  return out;
}

std::string authorList(const std::string& field, int line) {
  std::string copy = field;
  bt_stringlist* names = bt_split_list(copy.data(), const_cast<char*>("and"), nullptr, line,
                                       const_cast<char*>("name"));
  if (!names) return latexToText(field);
  std::string out;
  for (int i = 0; i < names->num_items; ++i) {
    if (!names->items[i]) continue;
    std::string one;
    if (std::string_view(names->items[i]) == "others") {
      one = "et al.";
    } else {
      std::string tidy = withoutEmptyParts(names->items[i]);
      if (bt_name* name = tidy.empty() ? nullptr : bt_split_name(tidy.data(), nullptr, line, i)) {
        one = shortName(name);
        bt_free_name(name);
      }
    }
    if (one.empty()) continue;
    if (!out.empty()) out += "; ";
    out += one;
  }
  bt_free_list(names);
  return out;
}

// A DOI as a web address; one written as an address or with "doi:" is
// taken as it is.
std::string doiLink(std::string doi) {
  if (doi.starts_with("http://") || doi.starts_with("https://")) return doi;
  if (lower(doi.substr(0, 4)) == "doi:") doi.erase(0, 4);
  while (!doi.empty() && doi[0] == ' ') doi.erase(0, 1);
  return "https://doi.org/" + doi;
}

// Addresses and DOIs are not TeX, but exports escape a few characters in
// them and some wrap them in braces or \url{}.
std::string plainAddress(const std::string& value) {
  std::string v = value;
  if (v.starts_with("\\url")) v.erase(0, 4);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '{' || v[i] == '}') continue;
    if (v[i] == '\\' && i + 1 < v.size() && std::string_view("_%&#$~").find(v[i + 1]) != std::string_view::npos)
      continue;
    out += v[i];
  }
  std::size_t b = 0, e = out.size();
  while (b < e && isSpace(out[b])) ++b;
  while (e > b && isSpace(out[e - 1])) --e;
  return out.substr(b, e - b);
}

BibEntry entryOf(AST* ast, int line) {
  BibEntry e;
  e.line = line;
  e.type = lower(bt_entry_type(ast) ? bt_entry_type(ast) : "");
  e.key = bt_entry_key(ast) ? bt_entry_key(ast) : "";
  std::string doi, url, date, journal, booktitle;
  char* name = nullptr;
  for (AST* field = bt_next_field(ast, nullptr, &name); field; field = bt_next_field(ast, field, &name)) {
    const std::string key = lower(name ? name : "");
    const char* raw = bt_get_text(field);
    const std::string value = raw ? raw : "";
    if (key == "title") e.title = latexToText(value);
    else if (key == "author") e.authors = authorList(value, line);
    else if (key == "year") e.year = latexToText(value);
    else if (key == "date") date = latexToText(value);
    else if (key == "journal" || (key == "journaltitle" && journal.empty())) journal = latexToText(value);
    else if (key == "booktitle") booktitle = latexToText(value);
    else if (key == "doi") doi = plainAddress(value);
    else if (key == "url") url = plainAddress(value);
    else if (key == "file") {
      for (std::string& path : filePaths(value)) e.files.push_back(std::move(path));
    }
  }
  if (e.year.empty()) e.year = date.substr(0, 4);  // biblatex's date starts with the year
  e.venue = journal.empty() ? booktitle : journal;
  e.link = !doi.empty() ? doiLink(doi) : url;
  return e;
}

int lineAt(std::string_view text, std::size_t from, std::size_t to, int line) {
  for (std::size_t i = from; i < to; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// The names standing as values (after "=" or "#", outside braces and
// quotes) that no macro defines yet become empty macros, as BibTeX reads an
// undefined one. btparse itself leaves a macro whose value names an
// undefined one with no text at all, and reading its length later crashes.
void defineNamesUsed(std::string_view text) {
  const std::size_t open = text.find_first_of("{(");
  if (open == std::string_view::npos) return;
  std::size_t depth = 1;  // inside the entry, whichever its delimiter
  bool quoted = false, valueNext = false;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') ++depth;
    else if (c == '}' && depth > 0) --depth;
    else if (c == '"' && depth <= 1) quoted = !quoted;
    if (depth != 1 || quoted || c == '"' || c == '{' || c == '}') {
      valueNext = false;
      continue;
    }
    if (c == '=' || c == '#') {
      valueNext = true;
    } else if (valueNext && isNameChar(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < text.size() && isNameChar(text[end])) ++end;
      std::string name = lower(std::string(text.substr(i, end - i)));
      // bt_macro_length would read the missing text; bt_macro_text checks.
      char* bib = const_cast<char*>("bib");
      if (!bt_macro_text(name.data(), bib, 0)) bt_add_macro_text(name.data(), const_cast<char*>(""), bib, 0);
      i = end - 1;
      valueNext = false;
    } else if (!isSpace(c)) {
      valueNext = false;
    }
  }
}

// Parses one entry; a macro definition is stored by btparse for the
// entries after it. Gives false, with why, for an entry btparse refuses.
bool parsePiece(Session& session, std::string_view text, int line, BibList& list, std::string& why) {
  defineNamesUsed(text);
  (void)session.messages();  // what defining them printed is not this entry's
  std::string copy(text);
  boolean ok = 0;
  AST* ast = session.parse(copy, line, ok);
  const std::string printed = session.messages();
  if (!ast || !ok) {
    if (ast) bt_free_ast(ast);
    why = printed.empty() ? "not an entry" : firstMessage(printed);
    return false;
  }
  if (bt_entry_metatype(ast) == BTE_REGULAR) list.entries.push_back(entryOf(ast, line));
  bt_free_ast(ast);
  (void)session.messages();  // names' warnings: the names are used as split
  return true;
}

BibList parseHoldingTheLock(std::string_view text) {
  BibList list;
  Session session;
  std::size_t at = text.find('@');
  std::size_t counted = 0;
  int line = 1;
  while (at < text.size()) {
    line = lineAt(text, counted, at, line);
    counted = at;
    const Piece piece = scanPiece(text, at);
    std::string why;
    if (!piece.entry) {
      // An "@" in the text between entries (an address in a comment).
      at = text.find('@', at + 1);
      continue;
    }
    if (!piece.closed) why = "it never ends";
    else if (piece.commas > kMaxFields) why = "more than " + std::to_string(kMaxFields) + " fields";
    if (why.empty() && parsePiece(session, text.substr(piece.begin, piece.end - piece.begin), line, list, why)) {
      at = text.find('@', piece.end);
      continue;
    }
    list.warnings.push_back("line " + std::to_string(line) + ": skipped an entry: " + why);
    at = nextLineStart(text, at);
  }
  return list;
}

}  // namespace

BibList parseBibtex(std::string_view text) {
  std::lock_guard<std::mutex> hold(btparseLock);
  return parseHoldingTheLock(text);
}

// [bounded] ------------------------------------------------------------------

namespace {

// The child's answer in the papers level's byte form.
std::string encodeBibList(const BibList& list) {
  std::string out;
  putU32(out, std::uint32_t(list.entries.size()));
  for (const BibEntry& e : list.entries) {
    putU32(out, std::uint32_t(e.line));
    for (const std::string* f : {&e.key, &e.type, &e.title, &e.authors, &e.year, &e.venue, &e.link}) putString(out, *f);
    putU32(out, std::uint32_t(e.files.size()));
    for (const std::string& f : e.files) putString(out, f);
  }
  putU32(out, std::uint32_t(list.warnings.size()));
  for (const std::string& w : list.warnings) putString(out, w);
  return out;
}

bool decodeBibList(std::string_view in, BibList& list) {
  Cursor c{in};
  std::uint32_t entries = 0;
  if (!c.u32(entries)) return false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    BibEntry e;
    std::uint32_t line = 0, files = 0;
    if (!c.u32(line)) return false;
    e.line = int(line);
    for (std::string* f : {&e.key, &e.type, &e.title, &e.authors, &e.year, &e.venue, &e.link})
      if (!c.string(*f)) return false;
    if (!c.u32(files)) return false;
    for (std::uint32_t k = 0; k < files; ++k)
      if (!c.string(e.files.emplace_back())) return false;
    list.entries.push_back(std::move(e));
  }
  std::uint32_t warnings = 0;
  if (!c.u32(warnings)) return false;
  for (std::uint32_t k = 0; k < warnings; ++k)
    if (!c.string(list.warnings.emplace_back())) return false;
  return c.rest.empty();
}

}  // namespace

bool parseBibtexBounded(std::string_view text, BibList& list, std::string& err) {
  list = BibList();
  ChildLimits limits;
  limits.memory = std::uint64_t(1) << 30;
  std::string answer;
  switch (runInChild([&] { return encodeBibList(parseHoldingTheLock(text)); }, limits, &btparseLock, answer)) {
    case ChildEnd::Answered:
      if (decodeBibList(answer, list)) return true;
      list = BibList();
      break;
    case ChildEnd::Overran:
    case ChildEnd::Stopped: err = "the BibTeX reader took too long"; return false;
    case ChildEnd::NoProcess: err = "no process to read it in"; return false;
    case ChildEnd::Failed: break;
  }
  err = "the BibTeX reader failed on it";
  return false;
}

}  // namespace velku
