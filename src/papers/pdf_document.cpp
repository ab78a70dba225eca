// Opening a PDF held in memory with poppler-glib and the few words that
// say why one cannot be opened.
#include "papers/pdf_document.h"

#include <poppler.h>

namespace velku {

void GObjectRelease::operator()(void* object) const {
  if (object) g_object_unref(object);
}

bool looksLikePdf(std::string_view bytes) {
  return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

namespace {

std::string reasonOf(const GError* error) {
  if (!error || error->domain != POPPLER_ERROR) return "damaged";
  switch (error->code) {
    case POPPLER_ERROR_ENCRYPTED: return "encrypted";
    case POPPLER_ERROR_OPEN_FILE: return "cannot open";
    default: return "damaged";
  }
}

}  // namespace

PdfHandle openPdf(std::string_view bytes, std::string& err) {
  if (!looksLikePdf(bytes)) {
    err = "not a PDF";
    return nullptr;
  }
  // poppler keeps the pointer and reads from it for as long as the
  // document lives; GBytes without a copy would need the same promise.
  GBytes* shared = g_bytes_new_static(bytes.data(), bytes.size());
  GError* error = nullptr;
  PopplerDocument* doc = poppler_document_new_from_bytes(shared, nullptr, &error);
  g_bytes_unref(shared);
  if (!doc) {
    err = reasonOf(error);
    if (error) g_error_free(error);
    return nullptr;
  }
  return PdfHandle(doc);
}

std::mutex& popplerMutex() {
  static std::mutex mutex;
  return mutex;
}

int pageCount(PopplerDocument* doc) { return doc ? poppler_document_get_n_pages(doc) : 0; }

PageHandle pdfPage(PopplerDocument* doc, int index) {
  if (!doc || index < 0 || index >= pageCount(doc)) return nullptr;
  return PageHandle(poppler_document_get_page(doc, index));
}

}  // namespace velku
