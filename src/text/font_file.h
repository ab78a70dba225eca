// One font file open in FreeType and HarfBuzz at once, both reading the same
// file: what the canvas's text engine and the PDF faces share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace velku {

// The bytes of one font file, read whole.
struct FontBytes {
  std::string_view view() const { return read; }
  std::string read;
};

// Where an open face reads its file: a descriptor FreeType reads through
// with pread as it needs a table or a glyph. The file is neither mapped
// (one rewritten in place while mapped would bring the program down at
// its next glyph) nor read whole (a colour emoji or CJK font is megabytes,
// of which a map uses a few glyphs): a file changed behind the program's
// back gives short reads and damaged tables, which both libraries check.
struct FontSource;

class FontFile {
 public:
  FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile();

  // Opens face index of the font file at path (0 for a plain font; a
  // collection holds several). Fails with "cannot read font: " and the
  // path for anything but a readable, non-empty regular file, and with
  // "not a usable font: " and the path for what is not a TrueType or
  // OpenType font or collection (a WOFF file, a bitmap font) or has no
  // glyphs.
  [[nodiscard]] bool open(FT_Library library, const std::string& path, std::string& err,
                          unsigned index = 0);
  // Frees the HarfBuzz and FreeType objects and the file; safe to call
  // twice. Must run before the library given to open is done.
  void close();
  bool isOpen() const { return ft != nullptr; }

  // The whole file, read on first use (a collection taken apart, a font
  // embedded whole) and shared by every face of the same file unchanged
  // since; empty when closed or when it cannot be read any more.
  std::string_view bytes() const;
  // Whether other is open on the same file as this (the same file on
  // disk, or one of the same bytes).
  bool sameFileAs(const FontFile& other) const;
  // Whether this is open on face index of the file at path as it is now:
  // the same file, of the same size and time of writing as when opened.
  bool openOn(const std::string& path, unsigned index) const;
  mutable std::shared_ptr<const FontBytes> data;  // what bytes() read

  FT_Face ft = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned index = 0;  // the face within the file

 private:
  std::unique_ptr<FontSource> source_;
};

}  // namespace velku
