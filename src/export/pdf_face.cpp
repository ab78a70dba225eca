// Face: loading a font file, shaping, and writing it as a composite font.
//   [load]    load, release, extractFirstFace
//   [shape]   shape, record, decodeUtf8
//   [write]   widthArray, toUnicode, descriptor, write
#include "export/pdf_face.h"

#include <cmath>
#include <cstdio>

#include <hb-subset.h>

#include "text/fonts.h"
#include "zip/fail.h"

namespace velku {
namespace {

bool startsWith(const std::string& bytes, std::string_view tag) {
  return bytes.size() > tag.size() && std::string_view(bytes).substr(0, tag.size()) == tag;
}

// Keeps every glyph at its own number, every character, feature, script and
// name, and every table, so the result shapes exactly as the collection's
// first face does.
hb_subset_input_t* keepEverything(hb_face_t* face) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  const unsigned glyphs = hb_face_get_glyph_count(face);
  if (!input || glyphs == 0) {
    if (input) hb_subset_input_destroy(input);
    return nullptr;
  }
  hb_set_add_range(hb_subset_input_glyph_set(input), 0, glyphs - 1);
  hb_face_collect_unicodes(face, hb_subset_input_unicode_set(input));
  for (auto set : {HB_SUBSET_SETS_NAME_ID, HB_SUBSET_SETS_NAME_LANG_ID,
                   HB_SUBSET_SETS_LAYOUT_FEATURE_TAG, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG}) {
    hb_set_clear(hb_subset_input_set(input, set));
    hb_set_invert(hb_subset_input_set(input, set));
  }
  hb_set_clear(hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG));
  hb_subset_input_set_flags(
      input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                 HB_SUBSET_FLAGS_GLYPH_NAMES | HB_SUBSET_FLAGS_NAME_LEGACY |
                 HB_SUBSET_FLAGS_PASSTHROUGH_UNRECOGNIZED |
                 HB_SUBSET_FLAGS_NO_PRUNE_UNICODE_RANGES);
  return input;
}

}  // namespace

// [load] -------------------------------------------------------------------

bool extractFirstFace(const std::string& collection, std::string& font, const std::string& path,
                      std::string& err) {
  hb_blob_t* blob = hb_blob_create(collection.data(), static_cast<unsigned>(collection.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_subset_input_t* input = keepEverything(face);
  hb_face_t* single = input ? hb_subset_or_fail(face, input) : nullptr;
  bool ok = false;
  if (single) {
    hb_blob_t* out = hb_face_reference_blob(single);
    unsigned length = 0;
    const char* data = hb_blob_get_data(out, &length);
    if (data && length > 0) {
      font.assign(data, length);
      ok = true;
    }
    hb_blob_destroy(out);
    hb_face_destroy(single);
  }
  if (input) hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return ok || fail(err, "cannot take a font out of the collection: " + path);
}

bool Face::load(FT_Library library, const std::string& path, const char* res, std::string ps,
                std::string& err) {
  resName = res;
  psName = std::move(ps);
  if (!readFontFile(path, bytes, err)) return false;
  if (startsWith(bytes, "ttcf")) {
    std::string single;
    if (!extractFirstFace(bytes, single, path, err)) return false;
    bytes = std::move(single);
  }
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &ftFace) != 0) {
    ftFace = nullptr;
    return fail(err, "not a usable font: " + path);
  }
  hbBlob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hbFace = hb_face_create(hbBlob, 0);
  hbFont = hb_font_create(hbFace);
  hb_font_set_scale(hbFont, 1000, 1000);
  for (const char* tag : {"calt", "liga", "kern", "tnum"}) {
    hb_feature_t feature;
    if (hb_feature_from_string(tag, -1, &feature)) features.push_back(feature);
  }
  return true;
}

void Face::release() {
  if (hbFont) hb_font_destroy(hbFont);
  if (hbFace) hb_face_destroy(hbFace);
  if (hbBlob) hb_blob_destroy(hbBlob);
  if (ftFace) FT_Done_Face(ftFace);
  hbFont = nullptr;
  hbFace = nullptr;
  hbBlob = nullptr;
  ftFace = nullptr;
}

// [shape] ------------------------------------------------------------------

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    out += cp;
  }
  return out;
}

// Notes what each glyph stands for. HarfBuzz gives every glyph the byte
// offset of its cluster; a cluster runs to the next cluster's offset. One
// glyph for a cluster (a ligature such as "fi") stands for all its
// characters, so copied text reads as written; as many glyphs as characters
// pair up one by one; any other split maps each glyph to the first character.
void Face::record(const hb_glyph_info_t* info, unsigned count, std::string_view text) {
  unsigned i = 0;
  while (i < count) {
    const std::uint32_t cluster = info[i].cluster;
    unsigned j = i + 1;
    while (j < count && info[j].cluster == cluster) ++j;
    const std::size_t end =
        j < count && info[j].cluster > cluster ? std::size_t{info[j].cluster} : text.size();
    if (cluster < text.size()) {
      const std::u32string chars = decodeUtf8(text.substr(cluster, end - cluster));
      for (unsigned k = i; k < j; ++k) {
        std::u32string meaning = j - i == 1                ? chars
                                 : chars.size() == j - i ? chars.substr(k - i, 1)
                                                         : chars.substr(0, 1);
        unicode.emplace(info[k].codepoint, std::move(meaning));
      }
    }
    i = j;
  }
}

PdfRun Face::shape(std::string_view text) {
  PdfRun run;
  if (text.empty() || !hbFont) return run;
  hb_buffer_t* buffer = hb_buffer_create();
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf8(buffer, text.data(), length, 0, length);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hbFont, buffer, features.empty() ? nullptr : features.data(),
           static_cast<unsigned>(features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  record(info, count, text);
  std::string pending;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t glyph = info[i].codepoint;
    const float advance = static_cast<float>(pos[i].x_advance);
    run.width += advance;
    auto [it, fresh] = widths.try_emplace(glyph, 0);
    if (fresh) it->second = hb_font_get_glyph_h_advance(hbFont, glyph);
    appendHex4(pending, glyph);
    // A positive adjustment (kerning that tightens) moves the next glyph left.
    const float d = static_cast<float>(it->second) - advance;
    if (std::fabs(d) > 0.5f) {
      run.tj += '<' + pending + '>';
      appendFmt(run.tj, d);
      run.tj += ' ';
      pending.clear();
    }
  }
  if (!pending.empty()) run.tj += '<' + pending + '>';
  hb_buffer_destroy(buffer);
  return run;
}

// [write] ------------------------------------------------------------------

std::string Face::widthArray() const {
  std::string w;
  for (auto it = widths.begin(); it != widths.end();) {
    w += std::to_string(it->first) + " [ ";
    std::uint32_t expect = it->first;
    for (; it != widths.end() && it->first == expect; ++it, ++expect)
      w += std::to_string(it->second) + " ";
    w += "] ";
  }
  return w;
}

namespace {

constexpr std::string_view cmapHeader =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CMapName /VelkuToUnicode def\n"
    "/CMapType 2 def\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n";

constexpr std::string_view cmapTrailer =
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

constexpr std::size_t bfcharBlock = 100;  // the most entries one bfchar block may hold

}  // namespace

std::string Face::toUnicode() const {
  std::string text(cmapHeader);
  std::string block;
  std::size_t inBlock = 0;
  auto closeBlock = [&] {
    text += std::to_string(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
    block.clear();
    inBlock = 0;
  };
  for (const auto& [glyph, chars] : unicode) {
    block += '<';
    appendHex4(block, glyph);
    block += "> <";
    appendUtf16Hex(block, chars);
    block += ">\n";
    if (++inBlock == bfcharBlock) closeBlock();
  }
  if (inBlock > 0) closeBlock();
  text += cmapTrailer;
  return text;
}

bool Face::isCff() const { return bytes.size() > 4 && bytes.compare(0, 4, "OTTO") == 0; }

std::string Face::descriptor() const {
  const double units = ftFace && ftFace->units_per_EM ? ftFace->units_per_EM : 1000;
  auto metric = [&](long value) { return fmt(value * 1000.0 / units); };
  const FT_BBox box = ftFace ? ftFace->bbox : FT_BBox{};
  const long ascender = ftFace ? ftFace->ascender : 0;
  const long descender = ftFace ? ftFace->descender : 0;
  return "<< /Type /FontDescriptor /FontName /" + psName + " /Flags 4 /FontBBox [" +
         metric(box.xMin) + " " + metric(box.yMin) + " " + metric(box.xMax) + " " +
         metric(box.yMax) + "] /ItalicAngle 0 /Ascent " + metric(ascender) + " /Descent " +
         metric(descender) + " /CapHeight 700 /StemV 80 " +
         (isCff() ? "/FontFile3 " : "/FontFile2 ") + std::to_string(fileObj) + " 0 R >>";
}

void Face::write(Writer& writer) const {
  const bool cff = isCff();
  const auto ref = [](int obj) { return std::to_string(obj) + " 0 R"; };
  writer.begin(type0Obj, "<< /Type /Font /Subtype /Type0 /BaseFont /" + psName +
                             " /Encoding /Identity-H /DescendantFonts [ " + ref(cidObj) +
                             " ] /ToUnicode " + ref(cmapObj) + " >>");
  writer.begin(cidObj, "<< /Type /Font /Subtype /CIDFontType" + std::string(cff ? "0" : "2") +
                           " /BaseFont /" + psName +
                           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                           "/Supplement 0 >> /FontDescriptor " +
                           ref(descObj) + " /DW 600 /W [ " + widthArray() + "] " +
                           (cff ? "" : "/CIDToGIDMap /Identity ") + ">>");
  writer.begin(descObj, descriptor());
  writer.beginStream(fileObj,
                     cff ? std::string("/Subtype /OpenType")
                         : "/Length1 " + std::to_string(bytes.size()),
                     bytes);
  writer.beginStream(cmapObj, "", toUnicode());
}

}  // namespace velku
