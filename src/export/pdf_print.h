// What the plate pages, the outline pages and the document assembly share
// while one map is printed: options, faces, page geometry and the pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/pdf.h"
#include "export/pdf_face.h"
#include "export/pdf_pen.h"

namespace velku {

// What a plate page draws: only the links and cards that may show on it, or
// every one of them with the clip removing the rest (the same pictures, kept
// for comparing the two).
enum class PlateDrawing { Culled, Everything };

struct PrintJob {
  PrintJob(const Map& printed, const PdfOptions& o, Face& serif, Face& mono, std::string t)
      : map(printed), opt(o), f1(serif), f2(mono), title(std::move(t)), hidden(printed.hiddenMask()) {}

  const Map& map;
  const PdfOptions& opt;
  Face& f1;                  // serif: titles, headers, headings
  Face& f2;                  // mono: bodies, labels, lists, numbers
  PdfFallbacks* fallbacks = nullptr;  // faces for the characters f1 and f2 lack
  std::string title;         // T, the header text
  std::vector<bool> hidden;  // per node, in map order: hidden by a collapsed ancestor

  float W = 612, H = 792;  // page size after the orientation is chosen
  float m = 36;            // margin
  float f = 18;            // room kept above the bottom margin for page numbers
  float uw = 0;            // usable width
  float hd = 22;           // room of the page header
  float top = 0;           // top of the drawing area
  float ph = 0;            // plate height
  // The map's box in double precision: nodes may lie anywhere a float
  // reaches, and the box's size may pass a float's range.
  double ox = 0, oy = 0;   // map point at the top left of the first plate page
  double bw = 1, bh = 1;   // map bounds plus 12 units on every side
  float s = 1;             // plate scale, points per map unit
  int cols = 0, rows = 0;  // plate pages across and down

  std::vector<std::string> pages;  // content streams, in page order
  PlateDrawing drawing = PlateDrawing::Culled;

  // A map point's distance in points from the plate's left edge and down
  // from its top: within the grid for every node, whatever the map holds.
  float plateX(float x) const { return static_cast<float>((x - ox) * s); }
  float plateY(float y) const { return static_cast<float>((y - oy) * s); }
};

// No print has more plate pages than this: a map spread wider is printed at
// a smaller scale instead.
inline constexpr int kMostPlatePages = 500;

void drawBackground(Pen& pen, const PrintJob& job);
void drawHeader(Pen& pen, PrintJob& job, std::string_view text);
// Text advance in points.
float textWidth(Face& face, float size, std::string_view text);

// Lines no wider than width points when set in face at size; a word wider
// than that is cut between grapheme clusters into lines that fit (a link, a
// long compound), or, without breakWords, keeps a line of its own. Line
// feeds always break.
std::vector<std::string> wrap(Face& face, float size, std::string_view text, float width,
                              bool breakWords = true);
// The same lines, each with its paragraph's direction: a node's title and body.
std::vector<ParagraphLine> wrapParagraphs(Face& face, float size, std::string_view text, float width);

// buildMapPdf with the plate drawn as asked.
[[nodiscard]] bool buildMapPdf(const Map& map, const PdfOptions& options, std::string& pdf,
                               std::string& err, PlateDrawing drawing);

void drawPlatePages(PrintJob& job);
void drawOutlinePages(PrintJob& job);

}  // namespace velku
