// The text of an embedded document: PDF pages through poppler, plain text
// and source files (UTF-8, or Latin-1 when not valid UTF-8), Markdown
// without its marks and HTML without its tags, scripts and entities.
//   [kinds]    DocKind, docKind
//   [text]     TextPiece, DocText, extractText
//   [bounded]  ExtractLimits, extractTextBounded (a child process per PDF)
//   [bytes]    encodeDocText, decodeDocText (the child's answer and the cache)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "papers/child.h"

namespace velku {

// [kinds] --------------------------------------------------------------------

enum class DocKind : std::uint8_t { None = 0, Pdf, Html, Markdown, Plain };

// What a document is, by its content first and then its name's extension:
// None for pictures, archives and anything else without text to read.
DocKind docKind(std::string_view name, std::string_view bytes);

// [text] ---------------------------------------------------------------------

// A stretch of a document's text: one PDF page, or the whole of a document
// without pages (page 0). Text is UTF-8.
struct TextPiece {
  std::uint32_t page = 0;  // 1-based PDF page, 0 when the document has none
  std::string text;
  bool operator==(const TextPiece&) const = default;
};

struct DocText {
  std::vector<TextPiece> pieces;  // in page order; pages without text left out
  std::uint32_t pages = 0;        // pages read (PDF), else 0
  bool operator==(const DocText&) const = default;
};

// Most text kept of one document; the rest is dropped, so that a hostile
// document cannot make the index grow without end.
inline constexpr std::size_t kMaxDocText = std::size_t(64) << 20;

// Reads the document's text in this process. False with a few words in err
// ("encrypted", "damaged", "not a PDF", "took too long") when the text
// cannot be had; a document of kind None gives true and no pieces. Stops
// between PDF pages once deadlineMs (SDL-free monotonic milliseconds, see
// monotonicMs) passes, when it is not 0.
[[nodiscard]] bool extractText(std::string_view name, std::string_view bytes, DocText& out, std::string& err,
                               std::uint64_t deadlineMs = 0);

// How many documents have been read by extractText or extractTextBounded
// in this process (cache hits read none): the tests' proof of a reuse.
std::uint64_t extractionCount();

// [bounded] ------------------------------------------------------------------

// Seconds for one document, the address space its reading may add, and
// the flag that stops it ("stopped").
using ExtractLimits = ChildLimits;

// extractText for a PDF in a child process that has limits.seconds and
// limits.memory and nothing else to lose: a page poppler loops on, a
// stream that asks for gigabytes or a crash ends the child, and the
// answer is "took too long" or "damaged". Other kinds are read in
// process, where reading is linear and bounded by the bytes.
[[nodiscard]] bool extractTextBounded(std::string_view name, std::string_view bytes, DocText& out,
                                      std::string& err, const ExtractLimits& limits = {});

// [bytes] --------------------------------------------------------------------

// The text as bytes: a magic, the page count, each piece with its page and
// length, and a CRC-32 of all that before it.
std::string encodeDocText(const DocText& text);
// The other way; false for anything that is not exactly such bytes.
[[nodiscard]] bool decodeDocText(std::string_view bytes, DocText& out);

// "name: cannot read its text: reason", the line a document gets in the
// results when its text cannot be had.
std::string textNote(std::string_view name, std::string_view reason);

}  // namespace velku
