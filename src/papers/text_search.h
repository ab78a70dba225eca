// Searching the text of documents: text folded so that case and Latin
// diacritics do not matter, and hits with the words around them.
//   [fold]    foldForSearch
//   [index]   SearchDoc, makeSearchDoc
//   [search]  TextHit, searchDocs
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "papers/doc_text.h"

namespace velku {

// [fold] ---------------------------------------------------------------------

// The text as search compares it: lower case, Latin letters without their
// marks ("É" as "e", "ß" as "ss"), ligatures taken apart ("ﬁ" as "fi"),
// every run of white space as one space. When origin is given it receives,
// for each byte of the result, the offset in utf8 of the character it
// came from.
std::string foldForSearch(std::string_view utf8, std::vector<std::uint32_t>* origin = nullptr);

// [index] --------------------------------------------------------------------

// One document as the search holds it.
struct SearchDoc {
  std::string name;                 // the document's name in the map's store
  DocText text;                     // as read (or as the cache had it)
  std::vector<std::string> folded;  // foldForSearch of each piece
  std::string note;                 // textNote when its text cannot be had; else empty
};

// The folded pieces of text, made once.
SearchDoc makeSearchDoc(std::string name, DocText text, std::string note);

// [search] -------------------------------------------------------------------

struct TextHit {
  std::size_t doc = 0;      // index in the documents searched
  std::uint32_t page = 0;   // 1-based PDF page; 0 when the document has none
  std::string before;       // the words before the hit, white space as single spaces
  std::string match;        // the hit as the document writes it
  std::string after;        // the words after it
};

// Counting stops here: a word on every line of 200 papers is found in a
// few milliseconds, but visiting each of its million places is not.
inline constexpr std::size_t kMaxCountedHits = 10000;

// Every place where the words stand in the documents' text (the words as
// one phrase, folded as foldForSearch folds), in document and page order,
// at most limit of them; total counts them, up to kMaxCountedHits.
std::vector<TextHit> searchDocs(const std::vector<SearchDoc>& docs, std::string_view words, std::size_t limit,
                                std::size_t* total = nullptr);

}  // namespace velku
