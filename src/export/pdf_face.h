// A font file loaded for PDF output: shaped with HarfBuzz at 1000 units per
// em, and embedded whole as a Type0 font over a CID font whose CIDs are the
// glyph numbers, with the widths and the ToUnicode map of the glyphs used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "export/pdf_writer.h"

namespace velku {

// One shaped text: the operand of a TJ array without its brackets, and the
// advance in thousandths of an em (points = width * size / 1000).
struct PdfRun {
  std::string tj;
  float width = 0;
};

class Face {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() { release(); }

  [[nodiscard]] bool load(FT_Library library, const std::string& path, const char* resName,
                          std::string psName, std::string& err);
  // Shapes UTF-8 text; records every glyph met for the width array and the
  // ToUnicode map, also when the caller only measures.
  PdfRun shape(std::string_view text);
  // Frees the FreeType and HarfBuzz objects; must run before the library
  // handle given to load is done. Safe to call twice.
  void release();

  // The five font objects, numbered by the fields below.
  void write(Writer& writer) const;
  std::string widthArray() const;
  std::string toUnicode() const;
  bool isCff() const;

  std::string bytes;  // the whole font file, read in place by FreeType and HarfBuzz
  FT_Face ftFace = nullptr;
  hb_blob_t* hbBlob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  std::vector<hb_feature_t> features;
  std::map<std::uint32_t, int> widths;  // glyph -> nominal advance, 1/1000 em
  // glyph -> the characters it stands for (a ligature stands for several)
  std::map<std::uint32_t, std::u32string> unicode;
  int type0Obj = 0, cidObj = 0, descObj = 0, fileObj = 0, cmapObj = 0;
  const char* resName = "";
  std::string psName;

 private:
  void record(const hb_glyph_info_t* info, unsigned count, std::string_view text);
  std::string descriptor() const;
};

// Code points of UTF-8 bytes, read leniently: the lead byte gives the length
// and the following bytes are taken as they are (a cut sequence uses what
// is there).
std::u32string decodeUtf8(std::string_view text);

// A font collection ("ttcf") cannot be embedded as it is; this writes its
// first face as a standalone font that keeps every glyph and glyph number.
[[nodiscard]] bool extractFirstFace(const std::string& collection, std::string& font,
                                    const std::string& path, std::string& err);

}  // namespace velku
