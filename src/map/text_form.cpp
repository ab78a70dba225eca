// The map's text form: one record per node and per link, with key lines.
//
//   [helpers]  fmtF, splitLines, trim, field, safeName, number readers
//   [escapes]  the "~" keys that carry line feeds and other bytes a plain
//              key line would lose
//   [writer]   Map::serialize
//   [reader]   Map::parse
#include <algorithm>
#include <charconv>
#include <cmath>

#include "files/fail.h"
#include "map/lines.h"
#include "map/map.h"

namespace velku {

// [helpers] ------------------------------------------------------------------

std::vector<std::string> splitLines(std::string_view s) {
  std::vector<std::string> lines;
  LineCursor cursor(s);
  for (std::string_view line; cursor.next(line);) lines.emplace_back(line);
  return lines;
}

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::uint32_t readId(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  std::uint64_t v = 0;
  bool overflow = false;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    v = v * 10 + std::uint64_t(text[pos] - '0');
    if (v > 0xFFFFFFFFull) overflow = true, v = 0xFFFFFFFFull + 1;
  }
  return overflow ? 0 : std::uint32_t(v);
}

std::string safeName(const std::string& name) {
  constexpr std::size_t kLimit = 120;
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    bool reserved = static_cast<unsigned char>(c) < 32 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos;
    out.push_back(reserved ? '_' : c);
  }
  out.erase(0, out.find_first_not_of('.'));
  if (out.empty()) return "document";
  if (out.size() <= kLimit) return out;
  // The extension says what the document is: the stem gives way for it.
  const std::size_t dot = out.rfind('.');
  const std::size_t ext = dot != std::string::npos && dot > 0 && out.size() - dot <= kLimit / 2 ? out.size() - dot : 0;
  return utf8Prefix(out.substr(0, out.size() - ext), kLimit - ext) + out.substr(out.size() - ext);
}

// A character has at most three continuation bytes; more in a row are not
// UTF-8 at all, and the cut then falls at max itself rather than eating the
// whole run (a name cut to nothing would change on every reading).
std::string utf8Prefix(const std::string& s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t n = max;
  while (n > 0 && max - n < 3 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  if ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n = max;
  return s.substr(0, n);
}

namespace {

// A number with at most two decimals; values within 0.005 of an integer as
// that integer. Formatted through double so no value, however large, goes
// through an integer type; a value that is not finite is written as 0.
std::string fmtF(float v) {
  if (!std::isfinite(v)) return "0";
  double r = std::round(double(v));
  char buf[64];
  std::to_chars_result res;
  if (std::fabs(double(v) - r) < 0.005) {
    res = std::to_chars(buf, buf + sizeof buf, r + 0.0, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
  }
  res = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// True if line is key alone or key, one space and a value.
bool field(std::string_view line, std::string_view key, std::string& value) {
  if (!line.starts_with(key)) return false;
  if (line.size() == key.size()) {
    value.clear();
    return true;
  }
  if (line[key.size()] != ' ') return false;
  value = line.substr(key.size() + 1);
  return true;
}

// Reads floats in turn the way stream extraction does: a missing value
// leaves its variable and stops; one that is not a number sets it to 0 and
// stops the rest of the line. Infinities, NaN and values out of range count
// as not a number, so nothing but finite values reaches the map.
class FloatReader {
 public:
  explicit FloatReader(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  FloatReader& operator>>(float& v) {
    if (stopped_) return *this;
    while (p_ < end_ && isSpace(*p_)) ++p_;
    if (p_ == end_) {
      stopped_ = true;
      return *this;
    }
    const char* s = p_;
    if (*s == '+' && s + 1 < end_ && *(s + 1) != '-') ++s;
    const char* digits = s < end_ && *s == '-' ? s + 1 : s;
    float value = 0;
    auto res = digits < end_ && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')
                   ? std::from_chars(s, end_, value)
                   : std::from_chars_result{s, std::errc::invalid_argument};
    if (res.ec != std::errc() || !std::isfinite(value)) {
      v = 0;
      stopped_ = true;
      return *this;
    }
    v = value;
    p_ = res.ptr;
    return *this;
  }

 private:
  const char* p_;
  const char* end_;
  bool stopped_ = false;
};

// [escapes] ------------------------------------------------------------------
//
// A plain key line cannot hold a line feed or a carriage return, and a
// top-level line loses blanks at its end. Values with such bytes are written
// under the key with "~" appended ("title~", "body~", "link~", "label~"),
// escaped with backslashes: \\ \n \r \t, and \s for a space at the very end.
// Values without them are written plainly, so files without such bytes are
// exactly as before; readers that do not know the "~" keys skip them.

std::string escapeValue(const std::string& v) {
  std::string out;
  out.reserve(v.size() + 8);
  for (std::size_t i = 0; i < v.size(); ++i) {
    switch (v[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case ' ': out += i + 1 == v.size() ? "\\s" : " "; break;
      default: out.push_back(v[i]);
    }
  }
  return out;
}

std::string unescapeValue(const std::string& v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    char next = i + 1 < v.size() ? v[i + 1] : '\0';
    std::string_view codes = "\\nrts";
    std::size_t k = v[i] == '\\' && next ? codes.find(next) : std::string_view::npos;
    if (k == std::string_view::npos) {
      out.push_back(v[i]);
      continue;
    }
    out.push_back("\\\n\r\t "[k]);
    ++i;
  }
  return out;
}

bool hasLineBreak(const std::string& v) { return v.find_first_of("\r\n") != std::string::npos; }

// Appends "<indent><key> <value>\n", or the escaped form when needsEscape.
void putValue(std::string& out, const char* indent, const char* key, const std::string& value, bool needsEscape) {
  out += indent;
  out += key;
  if (needsEscape) {
    out += "~ ";
    out += escapeValue(value);
  } else {
    out += ' ';
    out += value;
  }
  out += '\n';
}

// The field for key, read from either its plain or its escaped form.
bool valueField(std::string_view line, std::string_view key, std::string& value) {
  if (field(line, key, value)) return true;
  std::string escaped(key);
  escaped += '~';
  if (!field(line, escaped, value)) return false;
  value = unescapeValue(value);
  return true;
}

// A body written as "body" lines loses carriage returns and leading empty
// lines; such a body goes on one escaped line instead.
bool bodyNeedsEscape(const std::string& body) {
  return body.find('\r') != std::string::npos || body.front() == '\n';
}

// Top-level lines are trimmed, so the map title also needs the escaped form
// for blanks at its end.
bool titleNeedsEscape(const std::string& title) {
  return hasLineBreak(title) || title.back() == ' ' || title.back() == '\t';
}

void putBody(std::string& out, const std::string& body) {
  if (bodyNeedsEscape(body)) return putValue(out, "  ", "body", body, true);
  const std::string ended = body + "\n";
  LineCursor lines(ended);
  for (std::string_view line; lines.next(line);) {
    out += line.empty() ? "  body" : "  body ";
    out += line;
    out += '\n';
  }
}

void putNode(std::string& out, const Node& n) {
  out += "\nnode " + std::to_string(n.id) + "\n";
  out += "  at " + fmtF(n.x) + " " + fmtF(n.y) + "\n";
  out += "  size " + fmtF(n.w) + " " + fmtF(n.h) + "\n";
  if (n.accent != Accent::None) out += std::string("  accent ") + accentName(n.accent) + "\n";
  if (n.collapsed) out += "  collapsed\n";
  if (!n.title.empty()) putValue(out, "  ", "title", n.title, hasLineBreak(n.title));
  if (!n.body.empty()) putBody(out, n.body);
  if (!n.link.empty()) putValue(out, "  ", "link", n.link, hasLineBreak(n.link));
  for (const std::string& d : n.docs) out += "  doc " + d + "\n";
}

void putEdge(std::string& out, const Edge& e) {
  out += "\nedge " + std::to_string(e.from) + " " + std::to_string(e.to) + "\n";
  if (!e.label.empty()) putValue(out, "  ", "label", e.label, hasLineBreak(e.label));
  if (!e.arrow) out += "  noarrow\n";
  if (e.dashed) out += "  dashed\n";
}

bool readAccent(const std::string& name, Accent& accent) {
  for (int a = 0; a <= int(Accent::Dim); ++a) {
    if (name == accentName(Accent(a))) {
      accent = Accent(a);
      return true;
    }
  }
  return false;
}

using DocNames = std::unordered_map<std::string, std::string>;

void readNodeKey(Node& n, std::string_view line, const DocNames* docNames) {
  std::string v;
  if (field(line, "at", v)) {
    FloatReader(v) >> n.x >> n.y;
  } else if (field(line, "size", v)) {
    FloatReader(v) >> n.w >> n.h;
    if (n.w < 40) n.w = 40;
    if (n.h < 20) n.h = 20;
  } else if (field(line, "accent", v)) {
    readAccent(v, n.accent);
  } else if (field(line, "collapsed", v)) {
    n.collapsed = true;
  } else if (valueField(line, "title", v)) {
    n.title = std::move(v);
  } else if (valueField(line, "body", v)) {
    if (n.body.empty()) n.body = std::move(v);
    else n.body += "\n" + v;
  } else if (valueField(line, "link", v)) {
    n.link = std::move(v);
  } else if (field(line, "doc", v)) {
    const auto known = docNames ? docNames->find(v) : DocNames::const_iterator();
    n.docs.push_back(docNames && known != docNames->end() ? known->second : safeName(v));
  }
}

void readEdgeKey(Edge& e, std::string_view line) {
  std::string v;
  if (valueField(line, "label", v)) e.label = std::move(v);
  else if (field(line, "noarrow", v)) e.arrow = false;
  else if (field(line, "dashed", v)) e.dashed = true;
}

}  // namespace

// [writer] -------------------------------------------------------------------

std::string Map::serialize() const {
  std::string out = "velku mapper 1\n";
  out.reserve(64 + nodes.size() * 96 + edges.size() * 24);
  if (!title.empty()) putValue(out, "", "title", title, titleNeedsEscape(title));
  out += "view " + fmtF(viewX) + " " + fmtF(viewY) + " " + fmtF(zoom) + "\n";
  out += "next " + std::to_string(nextId()) + "\n";
  for (const Node& n : nodes) putNode(out, n);
  for (const Edge& e : edges) putEdge(out, e);
  return out;
}

// [reader] -------------------------------------------------------------------

bool Map::parse(std::string_view text, std::string& err, const DocNames* docNames) {
  nodes.clear();
  edges.clear();
  index.clear();
  title.clear();
  next = 1;
  LineCursor lines(text);
  std::string_view header;
  if (!lines.next(header) || !header.starts_with("velku mapper ")) return fail(err, "not a velku map");

  enum class Current { None, Node, Edge } current = Current::None;
  std::string v;
  for (std::string_view raw; lines.next(raw);) {
    if (raw.empty()) continue;
    bool topLevel = raw[0] != ' ' && raw[0] != '\t';
    std::string_view line = topLevel ? trim(raw) : raw.substr(std::min(raw.find_first_not_of(" \t"), raw.size()));
    if (line.empty() || line[0] == '#') continue;
    if (!topLevel) {
      if (current == Current::Node) readNodeKey(nodes.back(), line, docNames);
      else if (current == Current::Edge) readEdgeKey(edges.back(), line);
      continue;
    }
    current = Current::None;
    if (field(line, "node", v)) {
      std::size_t pos = 0;
      NodeId id = readId(v, pos);
      if (id == 0) return fail(err, "node with no id");
      Node n;
      n.id = id;
      nodes.push_back(std::move(n));
      current = Current::Node;
    } else if (field(line, "edge", v)) {
      std::size_t pos = 0;
      NodeId from = readId(v, pos);
      NodeId to = readId(v, pos);
      if (from == 0 || to == 0) return fail(err, "edge with no endpoint");
      edges.push_back(Edge{from, to, {}, true, false});
      current = Current::Edge;
    } else if (valueField(line, "title", v)) {
      title = std::move(v);
    } else if (field(line, "view", v)) {
      FloatReader(v) >> viewX >> viewY >> zoom;
      if (!(zoom >= 0.05f && zoom <= 20)) zoom = 1;
    } else if (field(line, "next", v)) {
      std::size_t pos = 0;
      next = readId(v, pos);
    }
  }
  reindex();
  std::erase_if(edges, [&](const Edge& e) { return !index.count(e.from) || !index.count(e.to); });
  settleNext();
  dirty = false;
  return true;
}

}  // namespace velku
