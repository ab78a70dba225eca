// A PDF opened from bytes with poppler-glib, for whoever reads pages out of
// an embedded document (its text, its pictures, its annotations). The bytes
// must outlive the document: poppler reads them where they lie.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

typedef struct _PopplerDocument PopplerDocument;
typedef struct _PopplerPage PopplerPage;

namespace velku {

// Releases a GObject reference; what the handles below hold.
struct GObjectRelease {
  void operator()(void* object) const;
};
using PdfHandle = std::unique_ptr<PopplerDocument, GObjectRelease>;
using PageHandle = std::unique_ptr<PopplerPage, GObjectRelease>;

// Opens bytes as a PDF without a password. On failure err says why in a
// few words ("encrypted", "damaged", "not a PDF") and the result is null.
[[nodiscard]] PdfHandle openPdf(std::string_view bytes, std::string& err);

// Whether the bytes begin like a PDF (the header may follow up to 1 KB of
// other bytes, as readers allow).
bool looksLikePdf(std::string_view bytes);

// Held by every thread of this process while it is inside poppler or glib
// (rendering a page, reading one), and by extractTextBounded around its
// fork: a child copied while another thread held one of glib's locks would
// find it locked for ever.
std::mutex& popplerMutex();

int pageCount(PopplerDocument* doc);
// The page at index (0-based), or null.
PageHandle pdfPage(PopplerDocument* doc, int index);

}  // namespace velku
