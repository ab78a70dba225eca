// The notes a reader left in a PDF (highlights, underlines, sticky notes,
// drawings) read through poppler, and the child nodes made from them.
//
//   [read]   PdfNote, readPdfNotes, isPdf
//   [nodes]  noteTitle, addNotes
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "map/map.h"

namespace velku {

// [read] ---------------------------------------------------------------------

struct PdfNote {
  int page = 0;          // from 1
  double top = 0;        // the annotation's top edge, points from the page's top
  double left = 0;       // its left edge, points from the page's left
  std::string text;      // marked text, a note's contents, or "drawing on p. N"
  std::string comment;   // a markup's own comment, when it has one
  bool operator==(const PdfNote&) const = default;
};

// Whether a document is a PDF: its name ends in ".pdf" or its bytes start
// with the PDF header.
bool isPdf(const Doc& doc);

// The markup annotations of a PDF in reading order (page, then top to
// bottom, then left to right): Highlight, Underline, Squiggly and StrikeOut
// with the text under their QuadPoints, Text and FreeText with their
// contents, Ink as a drawing. Fails with "<name> is encrypted" or "<name> is
// damaged (...)" when poppler cannot open it.
[[nodiscard]] bool readPdfNotes(const std::string& name, std::string_view pdf, std::vector<PdfNote>& notes,
                                std::string& err);

// [nodes] --------------------------------------------------------------------

// Blanks collapsed to single spaces; past 300 characters, cut there and
// ended with "…".
std::string noteTitle(std::string_view text);

// Adds a child of parent for each note that parent has no child for yet,
// in order; a child stands for a note when it has the note's title and its
// body's last line is the note's "p. N". Gives the number added.
std::size_t addNotes(Map& map, NodeId parent, const std::vector<PdfNote>& notes);

}  // namespace velku
