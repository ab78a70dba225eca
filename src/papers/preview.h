// PDF pages as pictures for reading a document in place. One thread at a
// time uses a PdfPages; it takes popplerMutex around each use so that the
// text reader's fork never copies glib in the middle of a call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "papers/pdf_document.h"

namespace velku {

// Pixels as cairo's ARGB32 writes them: one 32-bit word per pixel, alpha
// in the high byte, rows of width words (SDL's ARGB8888).
struct PagePicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Largest picture rendered, in pixels: a page zoomed far in is cut to it
// (scaled down) so one page never asks for gigabytes.
inline constexpr std::uint64_t kMaxPagePixels = std::uint64_t(40) << 20;

class PdfPages {
 public:
  // Opens the bytes, which must outlive this object; false with the reason.
  [[nodiscard]] bool open(std::string_view bytes, std::string& err);
  int pages() const { return pages_; }
  // The page's size in points (1/72 inch); false for a page that is not there.
  [[nodiscard]] bool pageSize(int index, double& width, double& height) const;
  // The page (0-based) on white at scale pixels per point.
  [[nodiscard]] bool render(int index, double scale, PagePicture& out, std::string& err) const;

 private:
  PdfHandle doc_;
  int pages_ = 0;
};

}  // namespace velku
