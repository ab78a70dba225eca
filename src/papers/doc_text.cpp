// Reading a document's text in this process.
//   [kinds]  docKind by content, then by extension
//   [text]   PDF pages through poppler; text, Markdown and HTML
//   [bytes]  encodeDocText, decodeDocText
#include "papers/doc_text.h"

#include <poppler.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "files/crc32.h"
#include "papers/bytes.h"
#include "papers/markup_text.h"
#include "papers/pdf_document.h"
#include "zip/zip.h"

namespace velku {

namespace {

// Counts documents read in this process: extractText adds one for each document not of kind None,
// and countExtraction one for each PDF sent to a child, whose own increments stay in the child's
// copy.
std::atomic<std::uint64_t> gExtractions{0};

// [kinds] --------------------------------------------------------------------

std::string lowerExtension(std::string_view name) {
  // Text after the last dot, lowered: "paper.Tar.GZ" gives "gz"; with no dot it gives an empty
  // string, which matches no list.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool startsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

bool looksLikeHtml(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  // Leading whitespace is skipped before the 64-byte look; substr clamps when fewer bytes remain.
  const std::string_view head = bytes.substr(first, 64);
  return startsNoCase(head, "<!doctype html") || startsNoCase(head, "<html");
}

// Text has no NUL and few other control bytes in its first 8 KB.
bool looksLikeText(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 8192);
  std::size_t controls = 0;
  for (unsigned char c : head) {
    if (c == 0) return false;
    if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++controls;
  }
  // At most one control byte in twenty: 8192 bytes allow 409. Empty input passes (0 <= 0), so an
  // empty document is Plain.
  return controls * 20 <= head.size();
}

constexpr std::array<std::string_view, 3> kHtml = {"html", "htm", "xhtml"};
constexpr std::array<std::string_view, 3> kMarkdown = {"md", "markdown", "mdown"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& list, const std::string& ext) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

DocKind docKind(std::string_view name, std::string_view bytes) {
  // The PDF magic wins over any name, and binary content is rejected before the extension is
  // consulted, so "x.html" holding NUL bytes is None.
  if (looksLikePdf(bytes)) return DocKind::Pdf;
  if (!looksLikeText(bytes)) return DocKind::None;
  const std::string ext = lowerExtension(name);
  // HTML is found by extension or by its opening tag; Markdown only by extension.
  if (oneOf(kHtml, ext) || looksLikeHtml(bytes)) return DocKind::Html;
  if (oneOf(kMarkdown, ext)) return DocKind::Markdown;
  return DocKind::Plain;
}

// [text] ---------------------------------------------------------------------

std::uint64_t extractionCount() { return gExtractions.load(); }

std::string textNote(std::string_view name, std::string_view reason) {
  return std::string(name) + ": cannot read its text: " + std::string(reason);
}

namespace {

// Appends a page's text, keeping the whole document within kMaxDocText;
// false once the bound is reached.
bool keepPage(DocText& out, std::size_t& total, std::uint32_t page, std::string_view text) {
  // Empty pages add no piece, so pieces may skip page numbers.
  if (text.empty()) return true;
  // Callers stop once this returns false, so total is below kMaxDocText here and room is never
  // negative. With 63 MB kept, a 2 MB page keeps 1 MB and ends the reading.
  const std::size_t room = kMaxDocText - total;
  std::string kept(text.substr(0, room));
  total += kept.size();
  out.pieces.push_back({page, std::move(kept)});
  return total < kMaxDocText;
}

// Bytes of 0x80 and above count as letters, so words in UTF-8 scripts beyond ASCII are joined too.
bool isLetter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

// A word broken at a line's end ("manip-" and "ulation") joined again, as
// pdftotext joins it: a hyphen after a letter, ending a line, before a
// letter.
std::string joinBrokenWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "manip-\nulation" becomes "manipulation"; a hyphen at the very end, or before a line
    // starting with a digit or space, stays.
    const bool broken = text[i] == '-' && i > 0 && isLetter(static_cast<unsigned char>(text[i - 1])) &&
                        i + 2 < text.size() && text[i + 1] == '\n' &&
                        isLetter(static_cast<unsigned char>(text[i + 2]));
    if (broken) {
      ++i;  // the line break goes with the hyphen
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

bool pdfText(std::string_view bytes, DocText& out, std::string& err, std::uint64_t deadlineMs) {
  PdfHandle doc = openPdf(bytes, err);
  if (!doc) return false;
  const int pages = pageCount(doc.get());
  // The page count is set before reading and clamped to 0 when negative.
  out.pages = std::uint32_t(std::max(pages, 0));
  std::size_t total = 0;
  for (int i = 0; i < pages; ++i) {
    // The deadline is checked only between pages; a single slow page is not cut short here.
    if (deadlineMs && monotonicMs() > deadlineMs) {
      err = "took too long";
      return false;
    }
    PageHandle page = pdfPage(doc.get(), i);
    if (!page) continue;
    char* text = poppler_page_get_text(page.get());
    // A page with no text means read on; page numbers are 1-based.
    const bool more = !text || keepPage(out, total, std::uint32_t(i + 1), joinBrokenWords(text));
    g_free(text);
    if (!more) break;
  }
  // Reaching the size bound still returns true with the text cut short.
  return true;
}

}  // namespace

bool extractText(std::string_view name, std::string_view bytes, DocText& out, std::string& err,
                 std::uint64_t deadlineMs) {
  out = DocText();
  const DocKind kind = docKind(name, bytes);
  if (kind == DocKind::None) return true;
  ++gExtractions;
  if (kind == DocKind::Pdf) return pdfText(bytes, out, err, deadlineMs);
  // Only the first kMaxDocText bytes are decoded; Latin-1 can widen them, which keepPage trims
  // again.
  std::string text = utf8OrLatin1(bytes.substr(0, kMaxDocText));
  if (kind == DocKind::Html) text = htmlText(text);
  if (kind == DocKind::Markdown) text = markdownText(text);
  std::size_t total = 0;
  (void)keepPage(out, total, 0, text);
  return true;
}

// For the reading done in a child process, which counts in its own copy.
void countExtraction() { ++gExtractions; }

// [bytes] --------------------------------------------------------------------

namespace {

constexpr std::string_view kMagic = "VKTX\1";

}  // namespace

std::string encodeDocText(const DocText& text) {
  std::string out(kMagic);
  putU32(out, text.pages);
  putU32(out, std::uint32_t(text.pieces.size()));
  for (const TextPiece& p : text.pieces) {
    putU32(out, p.page);
    putU32(out, std::uint32_t(p.text.size()));
    out += p.text;
  }
  // The CRC covers every byte before it, magic included.
  putU32(out, crc32(out.data(), out.size()));
  return out;
}

bool decodeDocText(std::string_view bytes, DocText& out) {
  out = DocText();
  // The shortest valid input is magic, page count, piece count and CRC: 17 bytes, exactly what an
  // empty DocText encodes to.
  if (bytes.size() < kMagic.size() + 12 || bytes.substr(0, kMagic.size()) != kMagic) return false;
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Cursor tail{bytes.substr(bytes.size() - 4)};
  std::uint32_t crc = 0, count = 0;
  if (!tail.u32(crc) || crc != crc32(body.data(), body.size())) return false;
  Cursor c{body.substr(kMagic.size())};
  // Each piece needs at least 8 bytes, so the count is bounded by what remains: 80 bytes allow at
  // most 10, and a forged count cannot make resize allocate far beyond the input.
  if (!c.u32(out.pages) || !c.u32(count) || count > c.rest.size() / 8) {
    out = DocText();
    return false;
  }
  out.pieces.resize(count);
  for (TextPiece& p : out.pieces) {
    std::uint32_t size = 0;
    std::string_view text;
    // Any failure resets out, so false never leaves partial text behind.
    if (!c.u32(p.page) || !c.u32(size) || !c.take(size, text)) {
      out = DocText();
      return false;
    }
    p.text = std::string(text);
  }
  // Bytes left over after the last piece are refused, so only exactly what encodeDocText writes is
  // accepted.
  if (c.rest.empty()) return true;
  out = DocText();
  return false;
}

}  // namespace velku
