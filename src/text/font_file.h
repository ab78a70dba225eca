// One font file open in FreeType and HarfBuzz at once, both reading the same
// bytes in place: what the canvas's text engine and the PDF faces share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace velku {

// The bytes of one font file, read whole. They are read into memory rather
// than mapped: a font file rewritten in place while mapped would bring the
// program down at its next glyph.
struct FontBytes {
  std::string_view view() const { return read; }
  std::string read;
};

class FontFile {
 public:
  FontFile() = default;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() { close(); }

  // Reads the file at path whole (or shares the bytes another open face read
  // from it, unchanged since) and opens face index of it (0 for a plain
  // font; a collection holds several). Fails with "cannot read font: " and
  // the path for anything but a readable, non-empty regular file, and with
  // "not a usable font: " and the path when FreeType rejects it or HarfBuzz
  // finds no glyphs in it (a WOFF file: FreeType reads it, HarfBuzz does not).
  [[nodiscard]] bool open(FT_Library library, const std::string& path, std::string& err,
                          unsigned index = 0);
  // Frees the HarfBuzz and FreeType objects and the bytes; safe to call twice.
  // Must run before the library given to open is done.
  void close();
  bool isOpen() const { return ft != nullptr; }

  // The whole file, read in place by FreeType and HarfBuzz. A file is read
  // once while any face holds it: every face opened from it shares the bytes.
  std::shared_ptr<const FontBytes> data;
  std::string_view bytes() const;
  FT_Face ft = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned index = 0;  // the face within the file
};

}  // namespace velku
