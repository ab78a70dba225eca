// Rendering PDF pages with poppler and cairo into memory.
#include "papers/preview.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace velku {

// The lock covers the whole parse so the text reader's fork never copies poppler mid-open. On
// failure pages_ becomes 0, so pages() reports none. A second open replaces doc_ and drops the
// earlier handle.
bool PdfPages::open(std::string_view bytes, std::string& err) {
  std::lock_guard<std::mutex> hold(popplerMutex());
  doc_ = openPdf(bytes, err);
  pages_ = doc_ ? pageCount(doc_.get()) : 0;
  return doc_ != nullptr;
}

// The page is fetched anew under the lock. A NaN, infinite, zero or negative size counts as no
// page, so render never sizes a surface from it; width and height are still written before that
// check.
bool PdfPages::pageSize(int index, double& width, double& height) const {
  std::lock_guard<std::mutex> hold(popplerMutex());
  PageHandle page = pdfPage(doc_.get(), index);
  if (!page) return false;
  poppler_page_get_size(page.get(), &width, &height);
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

namespace {

// The picture's size for a page at scale, with the scale cut so that it
// stays within kMaxPagePixels.
void pictureSize(double width, double height, double& scale, int& w, int& h) {
  // At scale 10, a 595 by 842 point page asks for 50,099,000 pixels, above 40 << 20 = 41,943,040.
  // Scale is multiplied by sqrt(0.8372) = 0.915 to about 9.15, giving w = 5445 and h = 7705.
  const double pixels = width * height * scale * scale;
  if (pixels > double(kMaxPagePixels)) scale *= std::sqrt(double(kMaxPagePixels) / pixels);
  // A page scaled very small still gets at least one pixel each way, so cairo is never asked for
  // an empty surface.
  w = std::max(1, int(std::ceil(width * scale)));
  h = std::max(1, int(std::ceil(height * scale)));
}

}  // namespace

bool PdfPages::render(int index, double scale, PagePicture& out, std::string& err) const {
  double width = 0, height = 0;
  // !(scale > 0) also rejects NaN. pageSize takes and releases the lock itself, so cairo's
  // allocation below runs without it.
  if (!(scale > 0) || !pageSize(index, width, height)) {
    err = "no such page";
    return false;
  }
  int w = 0, h = 0;
  pictureSize(width, height, scale, w, h);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    err = "out of memory";
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  // The white paint comes before the scale and covers the whole surface; poppler then draws the
  // page in points, which the scale maps to pixels.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  {
    // The lock is held only while poppler draws. A page that cannot be fetched leaves the picture
    // white, and render still returns true.
    std::lock_guard<std::mutex> hold(popplerMutex());
    PageHandle page = pdfPage(doc_.get(), index);
    if (page) poppler_page_render(page.get(), cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  out.width = w;
  out.height = h;
  out.pixels.resize(std::size_t(w) * std::size_t(h));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // cairo's stride can exceed w * 4 because of row padding, so rows are copied one at a time into
  // tightly packed rows of w words.
  for (int y = 0; y < h; ++y)
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(w), data + std::size_t(y) * std::size_t(stride),
                std::size_t(w) * 4);
  cairo_surface_destroy(surface);
  return true;
}

}  // namespace velku
