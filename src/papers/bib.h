// Reference lists in BibTeX: recognising one, reading its entries through
// btparse, and turning them into nodes with the papers they name attached.
//
//   [recognise]  looksLikeBibtex
//   [text]       latexToText, the "file" field's paths
//   [parse]      BibEntry, BibList, parseBibtex, parseBibtexBounded
//   [import]     BibImport, addBibEntries, importBibtex
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"

namespace velku {

// [recognise] ----------------------------------------------------------------

// A BibTeX file by its extension (".bib", any case) or by its content: the
// first character that is not blank is "@" and a letter follows it.
bool looksLikeBibtex(const std::string& path, std::string_view text);

// [text] ---------------------------------------------------------------------

// A field's TeX as plain UTF-8: braces and math shifts removed, accents
// composed ({\"o} is ö), escapes and ligatures turned into their characters
// (\& is &, -- is an en dash, --- an em dash), commands other than those
// dropped with their arguments kept, blanks collapsed.
std::string latexToText(std::string_view tex);

// The paths a "file" field names, unescaped, in the forms reference
// managers write: a bare path; "description:path:type" (Zotero, JabRef,
// Mendeley); several joined by ";"; ":" and "\" escaped with "\" (and
// Mendeley's $\backslash$).
std::vector<std::string> filePaths(std::string_view field);

// [parse] --------------------------------------------------------------------

struct BibEntry {
  int line = 0;                    // where the entry's "@" stands, from 1
  std::string key;                 // citation key
  std::string type;                // article, book, ...
  std::string title;               // plain text
  std::string authors;             // "Last, F." of each, joined by "; "
  std::string year;
  std::string venue;               // journal, or else booktitle
  std::string link;                // https://doi.org/<doi>, or else url
  std::vector<std::string> files;  // as filePaths gives them
  bool operator==(const BibEntry&) const = default;
};

struct BibList {
  std::vector<BibEntry> entries;      // regular entries, in file order
  std::vector<std::string> warnings;  // "line N: ..." for each entry skipped
};

// Every well-formed entry of text; a malformed one is skipped with a
// warning naming its line. btparse keeps its state in globals and prints
// to standard error, so calls are serialised and what it prints is caught.
BibList parseBibtex(std::string_view text);

// parseBibtex in a child process with a time and memory limit: btparse
// crashes on some malformed input, and an import must cost at most the
// import. False, with why, when the child did not answer.
[[nodiscard]] bool parseBibtexBounded(std::string_view text, BibList& list, std::string& err);

// [import] -------------------------------------------------------------------

struct BibImport {
  std::size_t entries = 0;            // nodes made, one per entry
  std::size_t attached = 0;           // files embedded
  std::size_t notAttached = 0;        // files listed in a body instead
  std::vector<std::string> warnings;  // entries skipped
};

// Files are embedded up to this size; larger ones are listed.
inline constexpr std::uint64_t kMaxBibFile = std::uint64_t(64) << 20;

// Adds a root titled rootTitle with one child per entry, in order, and lays
// the map out. Each entry's files are looked for relative to folder; with an
// empty folder nothing is read and every file is listed as not attached.
void addBibEntries(Map& map, const std::string& rootTitle, const BibList& list, const std::string& folder,
                   BibImport& result);

// Parses text (the contents of bibPath) and adds its entries under a root
// named rootTitle, the files found relative to bibPath's folder. Fails, with
// the map unchanged, when no entry could be read.
[[nodiscard]] bool importBibtex(Map& map, const std::string& bibPath, const std::string& rootTitle,
                                std::string_view text, BibImport& result, std::string& err);

}  // namespace velku
