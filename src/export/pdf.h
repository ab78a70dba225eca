// Printing a map to PDF: the plate (the map drawn to scale over one or more
// pages), the outline pages and the list of embedded documents, with two
// embedded fonts, page headers and page numbers.
#pragma once

#include <string>

#include "map/map.h"
#include "text/config.h"

namespace velku {

struct PdfOptions {
  std::string serifFont;  // font file for titles, headers and headings (F1)
  std::string monoFont;   // font file for everything else (F2); empty: serifFont
  std::string title;      // empty: the map's title, else "velku map"
  float titleSize = 19;   // node titles on the plate, points at scale 1
  float bodySize = 13;    // node bodies and link labels on the plate
  float smallSize = 9.5;  // header text and outline titles
  float marginPt = 36;    // page margin on all four sides
  bool a4 = false;        // A4 instead of US Letter
  bool landscape = true;  // used when the orientation is not chosen automatically
  bool autoOrient = true; // with a plate: the orientation giving the larger scale
  bool plate = true;      // print the plate pages
  bool outline = true;    // print the outline pages and the document list
  bool pageNumbers = true;
  bool docList = true;
  bool fit = true;        // fit the plate on one page (at most 1.6) instead of plateScale
  float plateScale = 1;   // points per map unit when fit is off
  Color ink{43, 37, 31};
  Color cream{245, 239, 226};
  Color card{236, 228, 212};
  Color line{201, 191, 172};
  Color oxblood{157, 52, 54};
  Color muted{140, 130, 114};
};

// The options a print from the program takes: fonts from the settings or,
// when those are empty, from the font search; sizes, margin and paper from
// the settings; everything else at its default.
PdfOptions pdfOptionsFrom(const Config& cfg, std::string title);

// Builds the whole PDF file in memory.
[[nodiscard]] bool buildMapPdf(const Map& map, const PdfOptions& options, std::string& pdf,
                               std::string& err);

// Builds the PDF and writes it through a temporary file and a rename, so a
// failed print never replaces an earlier good file.
[[nodiscard]] bool exportMapPdf(const std::string& path, const Map& map,
                                const PdfOptions& options, std::string& err);

}  // namespace velku
