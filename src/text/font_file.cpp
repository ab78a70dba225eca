#include "text/font_file.h"

#include <filesystem>
#include <map>

#include "text/fonts.h"

namespace velku {
namespace {

// What a font file held when it was read, and the bytes while a face holds
// them. A file rewritten since (another size or time) is read again.
struct ReadFont {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written;
  std::weak_ptr<const FontBytes> bytes;
};

std::shared_ptr<const FontBytes> sharedBytes(const std::string& path, std::string& err) {
  static std::map<std::string, ReadFont> read;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  const auto written = ec ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, ec);
  if (!ec) {
    if (auto it = read.find(path); it != read.end() && it->second.size == size &&
                                   it->second.written == written)
      if (auto held = it->second.bytes.lock()) return held;
  }
  auto bytes = std::make_shared<FontBytes>();
  if (!readFontFile(path, bytes->read, err)) return nullptr;
  if (!ec) read[path] = ReadFont{size, written, bytes};
  return bytes;
}

}  // namespace

std::string_view FontFile::bytes() const { return data ? data->view() : std::string_view(); }

bool FontFile::open(FT_Library library, const std::string& path, std::string& err, unsigned at) {
  close();
  data = sharedBytes(path, err);
  if (!data) return false;
  index = at;
  const std::string_view b = data->view();
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(b.data()),
                         static_cast<FT_Long>(b.size()), static_cast<FT_Long>(at), &ft) != 0) {
    ft = nullptr;
    data.reset();
    err = "not a usable font: " + path;
    return false;
  }
  blob = hb_blob_create(b.data(), static_cast<unsigned>(b.size()), HB_MEMORY_MODE_READONLY,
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
  data.reset();
}

}  // namespace velku
