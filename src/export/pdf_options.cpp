// The print options taken from the settings.
#include "export/pdf.h"
#include "text/fonts.h"

namespace velku {

PdfOptions pdfOptionsFrom(const Config& cfg, std::string title) {
  PdfOptions o;
  // An empty configured font name falls back to findSystemFont: false for the serif face, true for
  // the mono face below.
  o.serifFont = cfg.serif_font.empty() ? findSystemFont(false) : cfg.serif_font;
  o.monoFont = cfg.mono_font.empty() ? findSystemFont(true) : cfg.mono_font;
  // The title is taken by value and moved in, so a caller passing a temporary costs no copy.
  o.title = std::move(title);
  o.titleSize = cfg.title_size;
  o.bodySize = cfg.body_size;
  o.marginPt = cfg.pdf_margin_pt;
  o.a4 = cfg.pdf_a4;
  o.landscape = cfg.pdf_landscape;
  return o;
}

}  // namespace velku
