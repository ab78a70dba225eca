// Printing a map: page geometry, page furniture (background, header, page
// numbers) and the assembly of pages and fonts into one PDF file.
//   [furniture]  drawBackground, drawHeader, textWidth, numberPages
//   [geometry]   setGeometry
//   [assembly]   pdfTextString, assemble, buildMapPdf, exportMapPdf
#include <algorithm>
#include <cmath>

#include "export/pdf_print.h"
#include "files/fail.h"
#include "files/file.h"
#include "version.h"

namespace velku {

// [furniture] --------------------------------------------------------------

void drawBackground(Pen& pen, const PrintJob& job) {
  pen.rect(0, 0, job.W, job.H);
  pen.fill(job.opt.cream);
}

void drawHeader(Pen& pen, PrintJob& job, std::string_view text) {
  pen.text(job.f1, job.opt.smallSize, job.m, job.H - job.m - 11, text, job.opt.muted);
  pen.moveTo(job.m, job.H - job.m - 15);
  pen.lineTo(job.W - job.m, job.H - job.m - 15);
  pen.stroke(job.opt.oxblood, 0.5f);
}

float textWidth(Face& face, float size, std::string_view text) {
  return face.advance(text) * size / 1000;
}

namespace {

void numberPages(PrintJob& job) {
  const float size = job.opt.smallSize - 1.5f;
  const std::string total = std::to_string(job.pages.size());
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    const std::string text = std::to_string(i + 1) + " / " + total;
    Pen pen;
    pen.out = std::move(job.pages[i]);
    pen.text(job.f2, size, (job.W - textWidth(job.f2, size, text)) / 2, 0.55f * job.m, text,
             job.opt.muted);
    job.pages[i] = std::move(pen.out);
  }
}

// [geometry] ---------------------------------------------------------------

constexpr float boundsRoom = 12;  // map units around the nodes on the plate

// Pages across and down at the job's scale, each at least 1; false when
// they are more than kMostPlatePages together. Counted in double precision,
// as a wide map at a fixed scale may need more pages than an int holds.
bool fitsGrid(PrintJob& job) {
  const double across = std::max(1.0, std::ceil(job.bw * job.s / job.uw - 0.001));
  const double down = std::max(1.0, std::ceil(job.bh * job.s / job.ph - 0.001));
  if (!(across * down <= kMostPlatePages)) return false;
  job.cols = static_cast<int>(across);
  job.rows = static_cast<int>(down);
  return true;
}

// The plate's scale and grid. The ceilings are of the single-precision
// quotient; the small subtraction keeps an exact fit on one page.
void setGrid(PrintJob& job) {
  const PdfOptions& o = job.opt;
  job.s = o.fit ? static_cast<float>(std::min(1.6, std::min(job.ph / job.bh, job.uw / job.bw)))
                : o.plateScale;
  job.s = std::max(0.02f, job.s);
  if (!o.plate) return;
  // Too many pages: the scale shrinks until the grid holds no more than the
  // most (as the scale nears 0 the grid nears one page).
  while (!fitsGrid(job)) {
    const double pages = std::ceil(job.bw * job.s / job.uw) * std::ceil(job.bh * job.s / job.ph);
    job.s = static_cast<float>(job.s * std::min(0.95, std::sqrt(kMostPlatePages / pages)));
  }
}

void setGeometry(PrintJob& job) {
  const PdfOptions& o = job.opt;
  double left, top, right, bottom;
  job.map.bounds(left, top, right, bottom);
  job.ox = left - boundsRoom;
  job.oy = top - boundsRoom;
  job.bw = std::max(1.0, right + boundsRoom - job.ox);
  job.bh = std::max(1.0, bottom + boundsRoom - job.oy);
  job.W = o.a4 ? 595.28f : 612;
  job.H = o.a4 ? 841.89f : 792;
  job.m = o.marginPt;
  job.f = o.pageNumbers ? 18 : 0;
  bool swap = o.landscape;
  if (o.autoOrient && o.plate) {
    const double r = job.hd + job.f, uw = job.W - 2 * job.m, uh = job.H - 2 * job.m;
    const double portrait = std::min((uh - r) / job.bh, uw / job.bw);
    const double landscape = std::min((uw - r) / job.bh, uh / job.bw);
    swap = landscape > portrait;
  }
  if (swap) std::swap(job.W, job.H);
  job.uw = job.W - 2 * job.m;
  job.top = job.H - job.m - job.hd;
  job.ph = job.H - 2 * job.m - job.hd - job.f;
  setGrid(job);
}

// [assembly] ---------------------------------------------------------------

// A PDF text string. ASCII stays a literal string with its delimiters
// escaped; anything else is UTF-16BE with a byte-order mark, the only
// Unicode form every reader shows correctly in its title bar.
std::string pdfTextString(std::string_view text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  std::string out;
  if (ascii) {
    out += '(';
    for (char ch : text) {
      if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
      out += ch;
    }
    return out + ')';
  }
  out += "<FEFF";
  appendUtf16Hex(out, decodeUtf8(text));
  return out + '>';
}

std::string ref(int obj) { return std::to_string(obj) + " 0 R"; }

std::string assemble(PrintJob& job) {
  Writer w;
  w.out = pdfHeader;
  const int catalog = w.reserve(), tree = w.reserve(), info = w.reserve();
  for (Face* face : {&job.f1, &job.f2}) {
    face->type0Obj = w.reserve();
    face->cidObj = w.reserve();
    face->descObj = w.reserve();
    face->fileObj = w.reserve();
    face->cmapObj = w.reserve();
  }
  std::vector<int> numbers;  // each page's object, then its content stream
  for (std::size_t i = 0; i < 2 * job.pages.size(); ++i) numbers.push_back(w.reserve());
  // The fallback faces come after the pages, so every number above stays
  // what it is in a print that needs none.
  std::vector<Face*> faces{&job.f1, &job.f2};
  if (job.fallbacks) {
    for (Face* face : job.fallbacks->fonts()) {
      face->type0Obj = w.reserve();
      face->cidObj = w.reserve();
      face->descObj = w.reserve();
      face->fileObj = w.reserve();
      face->cmapObj = w.reserve();
      faces.push_back(face);
    }
  }
  std::string fonts;
  for (const Face* face : faces) fonts += "/" + face->resName + " " + ref(face->type0Obj) + " ";
  fonts.pop_back();
  // Colour glyphs drawn as pictures, after everything above.
  std::vector<Face*> pictured;
  std::string images;
  if (job.fallbacks)
    for (Face* face : job.fallbacks->used())
      if (face->picturesOnly()) {
        images += face->reservePictures(w);
        pictured.push_back(face);
      }
  if (!images.empty()) images = "/XObject << " + images + ">> ";
  std::string kids;
  const std::string resources = "/MediaBox [0 0 " + fmt(job.W) + " " + fmt(job.H) +
                                "] /Resources << /Font << " + fonts + " >> " + images + ">> /Contents ";
  // The subsets number their glyphs anew: the pages' text takes the new numbers.
  for (Face* face : faces) face->subset();
  for (std::string& page : job.pages) renumberGlyphs(page, faces);
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    const int page = numbers[2 * i], stream = numbers[2 * i + 1];
    w.begin(page, "<< /Type /Page /Parent " + ref(tree) + " " + resources + ref(stream) + " >>");
    w.beginStream(stream, "", job.pages[i]);
    std::string().swap(job.pages[i]);  // written: the file holds it, so a print holds each page once
    kids += ref(page) + " ";
  }
  w.begin(tree, "<< /Type /Pages /Count " + std::to_string(job.pages.size()) + " /Kids [ " +
                    kids + "] >>");
  w.begin(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
  w.begin(info, "<< /Title " + pdfTextString(job.title) +
                    " /Producer (velku mapper " + kVersion + ") /Creator (velku mapper) >>");
  for (const Face* face : faces) face->write(w);
  for (const Face* face : pictured) face->writePictures(w);
  return w.finish(catalog, info);
}

struct FreeTypeLibrary {
  FT_Library handle = nullptr;
  ~FreeTypeLibrary() {
    if (handle) FT_Done_FreeType(handle);
  }
};

}  // namespace

bool buildMapPdf(const Map& map, const PdfOptions& options, std::string& pdf, std::string& err) {
  return buildMapPdf(map, options, pdf, err, PlateDrawing::Culled);
}

bool buildMapPdf(const Map& map, const PdfOptions& options, std::string& pdf, std::string& err,
                 PlateDrawing drawing) {
  FreeTypeLibrary library;  // declared first: the faces are released before it goes
  if (FT_Init_FreeType(&library.handle) != 0) {
    library.handle = nullptr;
    return fail(err, "cannot start FreeType");
  }
  PdfFallbacks fallbacks(library.handle);  // before the faces: they use it
  Face f1, f2;
  if (!f1.open(library.handle, options.serifFont, "F1", "VelkuSerif", err)) return false;
  const std::string& mono = options.monoFont.empty() ? options.serifFont : options.monoFont;
  if (!f2.open(library.handle, mono, "F2", "VelkuMono", err)) return false;
  f1.fallbacks = f2.fallbacks = &fallbacks;
  if (f1.file.sameFileAs(f2.file)) {  // one file for both: embedded once
    f2.sharesFileOf = &f1;
    f1.sharedBy = &f2;
  }
  const std::string title = !options.title.empty() ? options.title
                            : !map.title.empty()   ? map.title
                                                   : "velku map";
  PrintJob job(map, options, f1, f2, title);
  job.drawing = drawing;
  job.fallbacks = &fallbacks;
  setGeometry(job);
  if (options.plate) drawPlatePages(job);
  if (options.outline) drawOutlinePages(job);
  if (job.pages.empty())
    return fail(err, "nothing to print: both the plate and the outline were disabled");
  if (options.pageNumbers) numberPages(job);
  pdf = assemble(job);
  return true;
}

bool exportMapPdf(const std::string& path, const Map& map, const PdfOptions& options,
                  std::string& err) {
  std::string pdf;
  return buildMapPdf(map, options, pdf, err) && writeFileSafely(path, pdf, err);
}

}  // namespace velku
