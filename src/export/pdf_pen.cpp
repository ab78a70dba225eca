// Pen: path, paint and text operators of a page's content stream.
#include "export/pdf_pen.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velku {

std::string rgb(Color c) {
  return fmt(c.r / 255.0f) + " " + fmt(c.g / 255.0f) + " " + fmt(c.b / 255.0f);
}

namespace {

// No number on a page goes past this: far beyond any paper, and within what
// every reader takes (an integer past 32 bits, as a node at 1e21 would give,
// is an error to qpdf).
constexpr float kFarthest = 1e7f;

float onPaper(float v) { return std::clamp(v, -kFarthest, kFarthest); }

}  // namespace

void Pen::numbers(std::initializer_list<float> values, std::string_view op) {
  for (float v : values) {
    appendFmt(out, onPaper(v));
    out += ' ';
  }
  out += op;
  out += '\n';
}

void Pen::moveTo(float x, float y) { numbers({x, y}, "m"); }
void Pen::lineTo(float x, float y) { numbers({x, y}, "l"); }
void Pen::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  numbers({x1, y1, x2, y2, x3, y3}, "c");
}
void Pen::rect(float x, float y, float w, float h) { numbers({x, y, w, h}, "re"); }

void Pen::fill(Color c) { out += rgb(c) + " rg\nf\n"; }

void Pen::stroke(Color c, float width) {
  out += rgb(c) + " RG\n";
  numbers({width}, "w\nS");
}

void Pen::fillStroke(Color fillC, Color strokeC, float width) {
  out += rgb(fillC) + " rg\n" + rgb(strokeC) + " RG\n";
  numbers({width}, "w\nB");
}

void Pen::dashed() {
  out += '[';
  appendFmt(out, 3);
  out += ' ';
  appendFmt(out, 2.5);
  out += "] 0 d\n";
}

void Pen::text(Face& face, float size, float x, float y, std::string_view text, Color c) {
  if (!text.empty()) shaped(face, size, x, y, face.shape(text), c);
}

void Pen::line(Face& face, float size, float left, float room, float y, const ParagraphLine& line, Color c) {
  if (line.text.empty()) return;
  const PdfRun& run = face.run(line.text, line.direction, line.levels);
  shaped(face, size, lineStart(line, run.width * size / 1000, left, room), y, run, c);
}

void Pen::shaped(Face& face, float size, float x, float y, const PdfRun& run, Color c) {
  if (run.pieces.empty()) return;
  out += "BT\n" + rgb(c) + " rg\n";
  // Marked content whose /ActualText is what copying and searching give for
  // the glyphs inside it.
  auto openSpan = [this](const std::string& hex) { out += "/Span << /ActualText <" + hex + "> >> BDC\n"; };
  const Face* current = nullptr;
  auto choose = [&](const Face* f) {
    if (f == current) return;
    out += '/' + f->resName + ' ';
    appendFmt(out, onPaper(size));
    out += " Tf\n";
    if (!current) {
      out += "1 0 0 1 ";
      numbers({x, y}, "Tm");
    }
    current = f;
  };
  // Colour glyphs are pictures drawn after the text; under each cluster of
  // them the space of the line's face, which draws nothing, carries its
  // characters. (Text set invisible with "3 Tr" would do as well on paper,
  // but poppler takes it out of the line when copying.)
  std::vector<std::pair<const PdfPicture*, float>> pictures;
  for (std::size_t i = 0; i < run.pieces.size(); ++i) {
    const PdfPiece& piece = run.pieces[i];
    if (!piece.pictures.empty()) {
      choose(&face);
      openSpan(piece.actualText);
      float scale = 100;
      const std::string tj = face.spaceTj(piece.advance, scale);
      numbers({scale}, "Tz");
      out += '[' + tj + "] TJ\n100 Tz\nEMC\n";
      for (const auto& [glyph, at] : piece.pictures)
        pictures.emplace_back(&piece.face->picture(glyph), at);
      continue;
    }
    choose(piece.face);
    if (!piece.actualText.empty() && !piece.continuesSpan) openSpan(piece.actualText);
    if (piece.rise != 0) numbers({piece.rise * size / 1000}, "Ts");
    out += '[' + piece.tj + "] TJ\n";
    if (piece.rise != 0) out += "0 Ts\n";
    const bool spanGoesOn = i + 1 < run.pieces.size() && run.pieces[i + 1].continuesSpan;
    if (!piece.actualText.empty() && !spanGoesOn) out += "EMC\n";
  }
  out += "ET\n";
  for (const auto& [p, at] : pictures) {
    if (p->columns == 0) continue;
    const float k = size / 1000;
    out += "q\n";
    numbers({p->width * k, 0, 0, p->height * k, x + (at + p->left) * k, y + p->bottom * k}, "cm");
    out += '/' + p->name + " Do\nQ\n";
  }
}

void Pen::roundedBox(float l, float r, float b, float t, float rho) {
  const float k = 0.5523f * rho;
  moveTo(l + rho, b);
  lineTo(r - rho, b);
  curveTo(r - rho + k, b, r, b + rho - k, r, b + rho);
  lineTo(r, t - rho);
  curveTo(r, t - rho + k, r - rho + k, t, r - rho, t);
  lineTo(l + rho, t);
  curveTo(l + rho - k, t, l, t - rho + k, l, t - rho);
  lineTo(l, b + rho);
  curveTo(l, b + rho - k, l + rho - k, b, l + rho, b);
  closePath();
}

}  // namespace velku
