// Face: opening a font file, shaping, and writing it as a composite font.
//   [open]    open, close, extractFirstFace, PdfFallbacks
//   [shape]   shape, shapeRun, note, decodeUtf8
//   [write]   subset, widthArray, toUnicode, descriptor, write
#include "export/pdf_face.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <hb-subset.h>

#include "files/fail.h"
#include "text/caret_stops.h"
#include "text/fallback.h"
#include "text/runs.h"

namespace velku {
namespace {

bool startsWith(std::string_view bytes, std::string_view tag) {
  return bytes.size() > tag.size() && bytes.substr(0, tag.size()) == tag;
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

// The bytes of a subset face, or "" when the subsetter failed.
std::string runSubset(hb_face_t* face, hb_subset_input_t* input) {
  std::string out;
  if (hb_face_t* result = input ? hb_subset_or_fail(face, input) : nullptr) {
    hb_blob_t* blob = hb_face_reference_blob(result);
    unsigned length = 0;
    if (const char* data = hb_blob_get_data(blob, &length); data && length > 0) out.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(result);
  }
  if (input) hb_subset_input_destroy(input);
  return out;
}

// Characters that draw nothing of their own (variation selectors, joiners):
// a glyph that stands for a character and such a selector stands for the
// character alone.
bool ignorable(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
         (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F);
}

std::u32string withoutIgnorables(std::u32string chars) {
  std::u32string out;
  for (char32_t c : chars)
    if (!ignorable(c)) out += c;
  return out.empty() ? chars : out;
}

std::string utf16Hex(const std::u32string& chars) {
  std::string hex = "FEFF";
  appendUtf16Hex(hex, chars);
  return hex;
}

}  // namespace

// [open] -------------------------------------------------------------------

bool extractFirstFace(std::string_view collection, std::string& font, const std::string& path,
                      std::string& err) {
  hb_blob_t* blob = hb_blob_create(collection.data(), static_cast<unsigned>(collection.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  font = runSubset(face, keepEverything(face));
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return !font.empty() || fail(err, "cannot take a font out of the collection: " + path);
}

bool Face::open(FT_Library library, const std::string& path, const char* res, std::string ps,
                std::string& err, unsigned index) {
  resName = res;
  psName = std::move(ps);
  if (!file.open(library, path, err, index)) return false;
  hb_font_set_scale(file.font, 1000, 1000);
  // Colour bitmaps without outlines: their largest pictures are printed.
  FT_Face ft = file.ft;
  pictureFace_ = FT_HAS_COLOR(ft) && !FT_IS_SCALABLE(ft) && ft->num_fixed_sizes > 0;
  if (pictureFace_) {
    int largest = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i)
      if (ft->available_sizes[i].y_ppem > ft->available_sizes[largest].y_ppem) largest = i;
    pictureFace_ = FT_Select_Size(ft, largest) == 0 && ft->size->metrics.y_ppem > 0;
  }
  for (const char* tag : {"calt", "liga", "kern", "tnum"}) {
    hb_feature_t feature;
    if (hb_feature_from_string(tag, -1, &feature)) features.push_back(feature);
  }
  return true;
}

void Face::close() { file.close(); }

std::vector<Face*> PdfFallbacks::fonts() const {
  std::vector<Face*> out;
  for (Face* f : order_)
    if (!f->picturesOnly()) out.push_back(f);
  return out;
}

Face* PdfFallbacks::face(int id) {
  auto [it, fresh] = faces_.try_emplace(id);
  if (fresh) {
    auto f = std::make_unique<Face>();
    const FontRef& ref = fallbackFont(id);
    const std::string name = "F" + std::to_string(3 + order_.size());
    std::string err;
    if (f->open(library_, ref.path, name.c_str(), "VelkuFallback" + std::to_string(1 + order_.size()),
                err, ref.index)) {
      order_.push_back(f.get());
      it->second = std::move(f);
    }
  }
  return it->second.get();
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

// Records what a glyph stands for. The first sure entry (one glyph for one
// character) wins; an entry guessed from a cluster of another shape only
// holds until a sure one comes.
void Face::note(std::uint32_t glyph, std::u32string chars, bool sure) {
  auto [it, fresh] = unicode.try_emplace(glyph, chars);
  if (fresh) {
    if (!sure) guessed_.insert(glyph);
  } else if (sure && guessed_.erase(glyph)) {
    it->second = std::move(chars);
  }
}

// Shapes text[start, end) into run. HarfBuzz gives every glyph the byte
// offset of its cluster; a cluster runs to the next larger offset. A cluster
// of one glyph for one character is plain; any other (a ligature, a
// character drawn with several glyphs, glyphs reordered within the cluster)
// gets a span of its own with the characters as written. Runs written right
// to left are set in drawing order, cluster by cluster, as readers expect:
// they put such runs back into reading order themselves.
void Face::shapeRun(std::string_view text, std::uint32_t start, std::uint32_t end, bool rtl,
                    PdfRun& run, ShapedLine* glyphs) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), start,
                     static_cast<int>(end - start));
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  // Selectors and joiners leave no glyph: a blank one in their place would
  // widen their cluster's span, and readers take it for a space.
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape(file.font, buffer, features.empty() ? nullptr : features.data(),
           static_cast<unsigned>(features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  std::set<std::uint32_t> starts;
  for (unsigned i = 0; i < count; ++i) starts.insert(info[i].cluster);
  if (glyphs) {
    float pen = run.width;
    for (unsigned k = 0; k < count; ++k) {
      glyphs->penX.push_back(pen);
      const bool breakable = !(hb_glyph_info_get_glyph_flags(&info[k]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
      glyphs->glyphs.push_back({info[k].codepoint, 0, 0, info[k].cluster, 0, breakable, k == 0});
      pen += static_cast<float>(pos[k].x_advance);
    }
  }

  // The piece a glyph goes into: a new one for a new face, rise or span; the
  // glyphs of one cluster with a span of its own share that span.
  auto piece = [&](const std::string& actual, float rise, bool clusterStart) -> PdfPiece& {
    if (run.pieces.empty() || run.pieces.back().face != this || run.pieces.back().rise != rise ||
        run.pieces.back().actualText != actual || (clusterStart && !actual.empty()))
      run.pieces.push_back(PdfPiece{this, "", actual, rise, !clusterStart && !actual.empty(), {}, 0});
    return run.pieces.back();
  };
  std::string pending;
  unsigned i = 0;
  while (i < count) {
    const std::uint32_t cluster = info[i].cluster;
    unsigned j = i + 1;
    while (j < count && info[j].cluster == cluster) ++j;
    const auto next = starts.upper_bound(cluster);
    const std::uint32_t stop = next == starts.end() ? end : *next;
    const std::u32string chars = decodeUtf8(text.substr(cluster, stop - cluster));
    const bool plain = j - i == 1 && chars.size() == 1;
    if (plain) {
      note(info[i].codepoint, chars, true);
    } else if (j - i == 1) {
      note(info[i].codepoint, withoutIgnorables(chars), false);
    } else if (chars.size() == j - i && !rtl) {
      for (unsigned k = i; k < j; ++k) note(info[k].codepoint, chars.substr(k - i, 1), false);
    }
    // Readers lay a span's characters out in drawing order and then turn a
    // right-to-left run back into reading order, so such a cluster gives
    // its characters reversed.
    std::u32string spoken = chars;
    if (rtl) std::reverse(spoken.begin(), spoken.end());
    const std::string actual = plain ? std::string() : utf16Hex(spoken);
    if (pictureFace_) {
      PdfPiece p{this, "", utf16Hex(spoken), 0, false, {}, 0};
      for (unsigned k = i; k < j; ++k) {
        p.pictures.emplace_back(info[k].codepoint, run.width + static_cast<float>(pos[k].x_offset));
        run.width += static_cast<float>(pos[k].x_advance);
        p.advance += static_cast<float>(pos[k].x_advance);
      }
      run.pieces.push_back(std::move(p));
      i = j;
      continue;
    }
    for (unsigned k = i; k < j; ++k) {
      const std::uint32_t glyph = info[k].codepoint;
      const float advance = static_cast<float>(pos[k].x_advance);
      const float dx = static_cast<float>(pos[k].x_offset);
      run.width += advance;
      auto [it, fresh] = widths.try_emplace(glyph, 0);
      if (fresh) it->second = hb_font_get_glyph_h_advance(file.font, glyph);
      PdfPiece& p = piece(actual, static_cast<float>(pos[k].y_offset), k == i);
      // An offset glyph is moved right by its offset and back after it.
      if (std::fabs(dx) > 0.5f) {
        p.tj += ' ';
        appendFmt(p.tj, -dx);
        p.tj += ' ';
      }
      p.tj += '<';
      appendHex4(p.tj, glyph);
      p.tj += '>';
      // A positive adjustment (kerning that tightens) moves the next glyph left.
      const float d = static_cast<float>(it->second) - advance + dx;
      if (std::fabs(d) > 0.5f) {
        appendFmt(p.tj, d);
        p.tj += ' ';
      }
    }
    i = j;
  }
  hb_buffer_destroy(buffer);
}

PdfRun Face::shape(std::string_view text, BaseDirection base, std::string_view levels, ShapedLine* glyphs) {
  PdfRun run;
  if (glyphs) *glyphs = ShapedLine{};
  if (text.empty() || !file.font) return run;
  const std::function<bool(char32_t)> has = [&](char32_t cp) {
    return !fallbacks || FT_Get_Char_Index(file.ft, cp) != 0;
  };
  const std::function<bool(int)> loads = [&](int id) { return fallbacks && fallbacks->face(id); };
  const std::function<bool(std::u32string_view)> places = [&](std::u32string_view cluster) {
    auto [it, fresh] = placed_.try_emplace(std::u32string(cluster), true);
    if (fresh) it->second = placesMarks(file.font, cluster);
    return it->second;
  };
  std::vector<TextRun> runs = splitRuns(
      text, [&](std::u32string_view cluster) { return clusterFaces_.face(cluster, has, loads, places); }, base,
      levels);
  for (const TextRun& r : runs) {
    Face* face = r.face ? fallbacks->face(r.face - 1) : this;
    face->shapeRun(text, r.start, r.end, r.rtl, run, glyphs);
  }
  if (glyphs) glyphs->penX.push_back(run.width);
  // Glyph strings side by side in one piece merge: "<0001><0002>" is "<00010002>".
  for (PdfPiece& p : run.pieces) {
    std::string merged;
    for (std::size_t k = 0; k < p.tj.size(); ++k) {
      if (p.tj[k] == '>' && k + 1 < p.tj.size() && p.tj[k + 1] == '<') {
        ++k;
        continue;
      }
      merged += p.tj[k];
    }
    if (!merged.empty() && merged.front() == ' ') merged.erase(0, 1);
    p.tj = std::move(merged);
  }
  if (run.pieces.size() == 1 && run.pieces[0].face == this && run.pieces[0].actualText.empty() &&
      run.pieces[0].rise == 0 && run.pieces[0].pictures.empty())
    run.tj = run.pieces[0].tj;
  return run;
}

namespace {

// Stretches a line can hold and paragraphs of a card are kept, up to a
// number that bounds the memory for any map; then the whole store goes,
// never part of it.
constexpr std::size_t kLongest = 256, kMost = std::size_t(1) << 16;
constexpr std::size_t kLongestShaped = 1024, kMostShaped = 4096;

}  // namespace

// The store's key: text's length, text, the direction and the levels. The
// paragraph's own direction is the one Auto resolves to (its first strong
// character, unless an isolate comes first), so a paragraph shaped for
// measuring and printed whole as one line finds itself.
Face::Shaped& Face::shaped(std::string_view text, BaseDirection base, std::string_view levels,
                           bool withGlyphs) {
  if (text.size() > kLongestShaped) {
    long_.run = shape(text, base, levels, withGlyphs ? &long_.glyphs : nullptr);
    long_.hasGlyphs = withGlyphs;
    return long_;
  }
  if (base == BaseDirection::Auto && text.find("\xE2\x81") == std::string_view::npos)
    base = rightToLeft(text) ? BaseDirection::RightToLeft : BaseDirection::LeftToRight;
  const std::size_t length = text.size();
  std::string key(reinterpret_cast<const char*>(&length), sizeof length);
  key.append(text).append(1, static_cast<char>(base)).append(levels);
  auto it = shaped_.find(key);
  if (it == shaped_.end()) {
    // A full store becomes the older one, and what is asked for again
    // comes back from it: the plate and the outline pages, each going
    // through every card, meet the same texts that far apart.
    if (shaped_.size() >= kMostShaped) std::swap(shaped_, older_), shaped_.clear();
    const auto old = older_.find(key);
    it = shaped_.emplace(std::move(key), old == older_.end() ? Shaped{} : std::move(old->second)).first;
    if (old != older_.end()) older_.erase(old);
  }
  if (it->second.hasGlyphs || (!withGlyphs && it->second.hasRun)) {
    return it->second;
  }
  Shaped& s = it->second;
  s.run = shape(text, base, levels, withGlyphs ? &s.glyphs : nullptr);
  s.hasRun = true;
  s.hasGlyphs = withGlyphs;
  return s;
}

const ShapedLine& Face::glyphs(std::string_view text) {
  return shaped(text, BaseDirection::Auto, {}, true).glyphs;
}

const PdfRun& Face::run(std::string_view text, BaseDirection base, std::string_view levels) {
  return shaped(text, base, levels, false).run;
}

float Face::advance(std::string_view text) {
  if (text.size() > kLongest) return shape(text).width;
  if (auto it = advances_.find(text); it != advances_.end()) return it->second;
  if (advances_.size() >= kMost) advances_.clear();
  const float width = shape(text).width;
  advances_.emplace(std::string(text), width);
  return width;
}

// [pictures] ---------------------------------------------------------------

const PdfPicture& Face::picture(std::uint32_t glyph) const {
  auto [it, fresh] = pictures_.try_emplace(glyph);
  PdfPicture& p = it->second;
  if (!fresh) return p;
  p.name = "E" + resName.substr(1) + "x" + std::to_string(glyph);
  FT_Face ft = file.ft;
  if (!ft || FT_Load_Glyph(ft, glyph, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return p;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  const float em = 1000.f / static_cast<float>(ft->size->metrics.y_ppem);
  p.columns = static_cast<int>(bm.width);
  p.rows = static_cast<int>(bm.rows);
  p.left = static_cast<float>(ft->glyph->bitmap_left) * em;
  p.width = static_cast<float>(bm.width) * em;
  p.height = static_cast<float>(bm.rows) * em;
  p.bottom = static_cast<float>(ft->glyph->bitmap_top) * em - p.height;
  const std::size_t pixels = static_cast<std::size_t>(bm.width) * bm.rows;
  p.rgb.reserve(3 * pixels);
  p.alpha.reserve(pixels);
  for (unsigned y = 0; y < bm.rows; ++y) {
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.pitch)
                                             : bm.buffer + static_cast<std::size_t>(bm.rows - 1 - y) * static_cast<std::size_t>(-bm.pitch);
    for (unsigned x = 0; x < bm.width; ++x) {
      unsigned char px[4] = {0, 0, 0, 255};  // blue, green, red (premultiplied), alpha
      if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) std::copy(row + 4 * x, row + 4 * x + 4, px);
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) px[3] = row[x];
      const unsigned a = px[3];
      for (int c : {2, 1, 0})
        p.rgb += static_cast<char>(a ? std::min(255u, (px[c] * 255u + a / 2) / a) : 0u);
      p.alpha += static_cast<char>(a);
    }
  }
  return p;
}

std::string Face::reservePictures(Writer& writer) {
  std::string entries;
  for (auto& [glyph, p] : pictures_) {
    if (p.columns == 0 || p.rows == 0) continue;
    p.imageObj = writer.reserve();
    p.maskObj = writer.reserve();
    entries += "/" + p.name + " " + std::to_string(p.imageObj) + " 0 R ";
  }
  return entries;
}

void Face::writePictures(Writer& writer) const {
  // Pixels take the best level's search many times as long as fonts do, for
  // hardly a smaller stream: zlib's default level serves them.
  constexpr int kPictureLevel = 6;
  for (const auto& [glyph, p] : pictures_) {
    if (p.imageObj == 0) continue;
    const std::string size = "/Type /XObject /Subtype /Image /Width " + std::to_string(p.columns) +
                             " /Height " + std::to_string(p.rows) + " /BitsPerComponent 8 ";
    writer.beginStream(p.maskObj, size + "/ColorSpace /DeviceGray /Filter /FlateDecode",
                       flate(p.alpha, kPictureLevel));
    writer.beginStream(p.imageObj,
                       size + "/ColorSpace /DeviceRGB /SMask " + std::to_string(p.maskObj) +
                           " 0 R /Filter /FlateDecode",
                       flate(p.rgb, kPictureLevel));
  }
}

std::string Face::spaceTj(float advance, float& scale) {
  const std::uint32_t space = file.ft ? FT_Get_Char_Index(file.ft, ' ') : 0;
  auto [it, fresh] = widths.try_emplace(space, 0);
  if (fresh) it->second = hb_font_get_glyph_h_advance(file.font, space);
  if (space) note(space, U" ", true);
  std::string tj = "<";
  appendHex4(tj, space);
  tj += ">";
  scale = it->second > 0 ? 100 * advance / static_cast<float>(it->second) : 100;
  if (it->second <= 0) {
    tj += ' ';
    appendFmt(tj, -advance);
  }
  return tj;
}

// [write] ------------------------------------------------------------------

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The glyphs of one "[...] TJ" line, each four hex digits within <>,
// renumbered in place for face.
void renumberLine(char* at, char* end, const Face& face) {
  bool inHex = false;
  for (char* p = at; p < end; ++p) {
    if (*p == '<' || *p == '>') {
      inHex = *p == '<';
      continue;
    }
    if (!inHex || p + 4 > end) continue;
    std::uint32_t glyph = 0;
    for (int k = 0; k < 4; ++k) glyph = glyph * 16 + static_cast<std::uint32_t>(hexValue(p[k]));
    std::string quad;
    appendHex4(quad, face.embeddedNumber(glyph));
    std::copy(quad.begin(), quad.end(), p);
    p += 3;
  }
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

void renumberGlyphs(std::string& content, const std::vector<Face*>& faces) {
  const Face* current = nullptr;
  for (std::size_t at = 0; at < content.size();) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    const std::string_view line(content.data() + at, end - at);
    if (line.size() > 1 && line.front() == '/' && endsWith(line, " Tf")) {
      const std::string_view name = line.substr(1, line.find(' ') - 1);
      current = nullptr;
      for (const Face* f : faces)
        if (f->resName == name) current = f;
    } else if (current && line.size() > 1 && line.front() == '[' && endsWith(line, "] TJ")) {
      renumberLine(content.data() + at, content.data() + end, *current);
    }
    at = end + 1;
  }
}

void Face::subset() {
  bytes.clear();
  renumbered.clear();
  if (!file.isOpen() || sharesFileOf) return;
  std::set<std::uint32_t> used{0};
  for (const auto& [glyph, width] : widths) used.insert(glyph);
  if (sharedBy)
    for (const auto& [glyph, width] : sharedBy->widths) used.insert(glyph);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_subset_plan_t* plan = nullptr;
  if (input) {
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (std::uint32_t glyph : used) hb_set_add(glyphs, glyph);
    // The text is shaped already: readers need outlines and metrics, not
    // the substitution and positioning tables, whose closure would keep
    // glyphs nothing uses.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "morx", "kerx", "JSTF", "BASE"})
      hb_set_add(hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG), hb_tag_from_string(tag, 4));
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    plan = hb_subset_plan_create_or_fail(file.face, input);
    hb_subset_input_destroy(input);
  }
  if (hb_face_t* result = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr) {
    const hb_map_t* numbers = hb_subset_plan_old_to_new_glyph_mapping(plan);
    bool whole = true;
    for (std::uint32_t glyph : used) {
      const hb_codepoint_t to = hb_map_get(numbers, glyph);
      whole = whole && to != HB_MAP_VALUE_INVALID;
      renumbered[glyph] = to;
    }
    hb_blob_t* blob = hb_face_reference_blob(result);
    unsigned length = 0;
    if (const char* data = hb_blob_get_data(blob, &length); whole && data && length > 0)
      bytes.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(result);
  }
  if (plan) hb_subset_plan_destroy(plan);
  if (!bytes.empty()) return;
  // The whole face with its own numbers, taken out of its collection when
  // it is in one.
  renumbered.clear();
  std::string err;
  if (startsWith(file.bytes(), "ttcf") && extractFirstFace(file.bytes(), bytes, psName, err)) return;
  bytes = file.bytes();
}

std::uint32_t Face::embeddedNumber(std::uint32_t glyph) const {
  const auto& numbers = sharesFileOf ? sharesFileOf->renumbered : renumbered;
  const auto it = numbers.find(glyph);
  return it == numbers.end() ? glyph : it->second;
}

std::string Face::baseName() const {
  // The tag is a hash of the glyphs embedded, as six capitals.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const auto& [glyph, width] : widths) mix(glyph);
  if (sharedBy)
    for (const auto& [glyph, width] : sharedBy->widths) mix(glyph);
  if (sharesFileOf)
    for (const auto& [glyph, width] : sharesFileOf->widths) mix(glyph);
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag + "+" + psName;
}

std::string Face::widthArray() const {
  std::map<std::uint32_t, int> embedded;
  for (const auto& [glyph, width] : widths) embedded.emplace(embeddedNumber(glyph), width);
  std::string w;
  for (auto it = embedded.begin(); it != embedded.end();) {
    w += std::to_string(it->first) + " [ ";
    std::uint32_t expect = it->first;
    for (; it != embedded.end() && it->first == expect; ++it, ++expect)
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
  std::map<std::uint32_t, const std::u32string*> embedded;
  for (const auto& [glyph, chars] : unicode) embedded.emplace(embeddedNumber(glyph), &chars);
  for (const auto& [glyph, chars] : embedded) {
    block += '<';
    appendHex4(block, glyph);
    block += "> <";
    appendUtf16Hex(block, *chars);
    block += ">\n";
    if (++inBlock == bfcharBlock) closeBlock();
  }
  if (inBlock > 0) closeBlock();
  text += cmapTrailer;
  return text;
}

bool Face::isCff() const {
  const std::string& program = sharesFileOf ? sharesFileOf->bytes : bytes;
  return program.size() > 4 && program.compare(0, 4, "OTTO") == 0;
}

std::string Face::descriptor() const {
  const FT_Face ft = file.ft;
  const double units = ft && ft->units_per_EM ? ft->units_per_EM : 1000;
  auto metric = [&](long value) { return fmt(value * 1000.0 / units); };
  const FT_BBox box = ft ? ft->bbox : FT_BBox{};
  const long ascender = ft ? ft->ascender : 0;
  const long descender = ft ? ft->descender : 0;
  const int program = sharesFileOf ? sharesFileOf->fileObj : fileObj;
  return "<< /Type /FontDescriptor /FontName /" + baseName() + " /Flags 4 /FontBBox [" +
         metric(box.xMin) + " " + metric(box.yMin) + " " + metric(box.xMax) + " " +
         metric(box.yMax) + "] /ItalicAngle 0 /Ascent " + metric(ascender) + " /Descent " +
         metric(descender) + " /CapHeight 700 /StemV 80 " +
         (isCff() ? "/FontFile3 " : "/FontFile2 ") + std::to_string(program) + " 0 R >>";
}

void Face::write(Writer& writer) const {
  const bool cff = isCff();
  const std::string name = baseName();
  const auto ref = [](int obj) { return std::to_string(obj) + " 0 R"; };
  writer.begin(type0Obj, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                             " /Encoding /Identity-H /DescendantFonts [ " + ref(cidObj) +
                             " ] /ToUnicode " + ref(cmapObj) + " >>");
  writer.begin(cidObj, "<< /Type /Font /Subtype /CIDFontType" + std::string(cff ? "0" : "2") +
                           " /BaseFont /" + name +
                           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                           "/Supplement 0 >> /FontDescriptor " +
                           ref(descObj) + " /DW 600 /W [ " + widthArray() + "] " +
                           (cff ? "" : "/CIDToGIDMap /Identity ") + ">>");
  writer.begin(descObj, descriptor());
  if (sharesFileOf) {
    writer.begin(fileObj, "null");  // the file is embedded once, with the other face
  } else {
    // Font programs alone are compressed: they are most of a print's size,
    // and nobody reads them as text.
    const std::string packed = flate(bytes);
    const std::string filter = packed.empty() ? "" : "/Filter /FlateDecode ";
    writer.beginStream(fileObj,
                       filter + (cff ? std::string("/Subtype /OpenType")
                                     : "/Length1 " + std::to_string(bytes.size())),
                       packed.empty() ? bytes : packed);
  }
  writer.beginStream(cmapObj, "", toUnicode());
}

}  // namespace velku
