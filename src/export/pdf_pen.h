// The content stream of one PDF page, built as text: paths, fills, strokes
// and lines of text in PDF user space (points, origin bottom left, y up).
// The whole operator vocabulary of the printed pages is here.
#pragma once

#include <string>
#include <string_view>

#include "export/pdf_face.h"
#include "map/map.h"
#include "text/paragraph_lines.h"

namespace velku {

// The three fill or stroke colour operands of c; alpha is never written.
std::string rgb(Color c);

struct Pen {
  std::string out;  // the page's content stream

  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void rect(float x, float y, float w, float h);
  void fill(Color c);
  // One line of text with its baseline starting at (x, y); nothing at all
  // when the text shapes to no glyphs.
  void text(Face& face, float size, float x, float y, std::string_view text, Color c);
  // One wrapped line, ordered by its paragraph's direction, in the room
  // room points wide from left on (lineStart places it).
  void line(Face& face, float size, float left, float room, float y, const ParagraphLine& line, Color c);

  void stroke(Color c, float width);                // "RG", "w", "S"
  void fillStroke(Color fill, Color stroke, float width);  // "rg", "RG", "w", "B"
  void closePath() { out += "h\n"; }
  void save() { out += "q\n"; }
  void restore() { out += "Q\n"; }
  void clip() { out += "W n\n"; }
  void solid() { out += "[] 0 d\n"; }
  void dashed();  // 3 on, 2.5 off
  // A box with quarter-circle-like corners of radius rho, as four curves.
  void roundedBox(float left, float right, float bottom, float top, float rho);

 private:
  void numbers(std::initializer_list<float> values, std::string_view op);
  void shaped(Face& face, float size, float x, float y, const PdfRun& run, Color c);
};

}  // namespace velku
