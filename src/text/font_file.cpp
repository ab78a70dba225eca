#include "text/font_file.h"

#include "text/fonts.h"

namespace velku {

bool FontFile::open(FT_Library library, const std::string& path, std::string& err, unsigned at) {
  close();
  if (!readFontFile(path, bytes, err)) return false;
  index = at;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(at), &ft) != 0) {
    ft = nullptr;
    bytes.clear();
    err = "not a usable font: " + path;
    return false;
  }
  blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                        nullptr, nullptr);
  face = hb_face_create(blob, at);
  if (hb_face_get_glyph_count(face) == 0) {
    close();
    err = "not a usable font: " + path;
    return false;
  }
  font = hb_font_create(face);
  return true;
}

void FontFile::close() {
  if (font) hb_font_destroy(font);
  if (face) hb_face_destroy(face);
  if (blob) hb_blob_destroy(blob);
  if (ft) FT_Done_Face(ft);
  font = nullptr;
  face = nullptr;
  blob = nullptr;
  ft = nullptr;
  bytes.clear();
}

}  // namespace velku
