// TextEngine: [faces] loading a font into a slot, its weight and metrics;
// [shaping] HarfBuzz with the line cache; [glyphs] rasterising into the atlas.
#include "text/text_engine.h"

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cmath>
#include <bitset>
#include <functional>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb.h>

#include "files/fail.h"
#include "text/fallback.h"
#include "text/font_file.h"
#include "text/fonts.h"
#include "text/runs.h"

namespace velku {
namespace {

constexpr int kAtlasStart = 1024;    // side of the first atlas
constexpr int kAtlasLimit = 4096;    // no atlas grows past this side
constexpr size_t kLineCacheMax = 8192;
constexpr int kMaxPpem = 0xFFFF;     // FreeType's largest pixel size

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

struct FaceData {
  FontFile file;
  float ppem = 0;
  // A face of fixed bitmap sizes only (colour emoji) is rasterised at its
  // nearest size and scaled by this to the wanted one.
  float bitmapScale = 1;
  std::unordered_map<uint64_t, GlyphImage> glyphs;  // glyph index * 256 + quarter
  // Shaped lines by the direction of their paragraph (BaseDirection), and
  // last those with their paragraph's levels, by levelsKey.
  std::array<std::unordered_map<std::string, ShapedLine, TextHash, std::equal_to<>>, 4> lines;
  // Faces that draw the characters this one lacks, by their number in
  // ShapedGlyph::face; loaded at this face's size when first needed (null:
  // the file would not load).
  std::unordered_map<int, std::unique_ptr<FaceData>> fallbacks;
  std::bitset<128> ascii;  // the ASCII characters the face has
  std::unordered_map<std::u32string, bool> placed;  // clusters with marks: see placesMarks
  ClusterFaces clusterFaces;  // the face of each cluster met
  std::string path;        // the file and weight it was loaded with; path empty when none
  float weight = 0;
};

struct TextEngine::Impl {
  FT_Library library = nullptr;
  hb_buffer_t* buffer = nullptr;
  std::array<FaceData, kFaceSlots> faces;
  int atlasX = 1, atlasY = 1;   // next free place: on the shelf, top of the shelf
  int shelfHeight = 0;          // tallest glyph on the current shelf
  bool atlasFull = false;       // a glyph did not fit since the last reset
  std::vector<uint8_t> staging;
  std::array<uint8_t, 256> gammaTable{};
  std::vector<hb_feature_t> features;
  std::string featureText;      // as setFeatures was given it
  std::string copy;             // shaping's scratch text
  ShapedLine once;              // what shapeOnce returned last
  int atlasSide = kAtlasStart;  // the atlas is atlasSide pixels square
  int atlasMax = kAtlasLimit;   // largest side the renderer takes, up to the limit
  bool frameStartedEmpty = true;  // nothing was in the atlas when this frame began
  // Every picture asked for since the atlas was emptied, placed or not
  // (width, height): when one frame fills the atlas, they tell how large
  // an atlas that frame needs.
  std::vector<std::pair<int, int>> wanted;
  bool ready = false;           // init went through
};

const ShapedLine TextEngine::kEmpty{};

std::array<uint8_t, 256> gammaTable(float gamma) {
  if (!(gamma > 0) || !std::isfinite(gamma)) gamma = 1;  // powf(0, -g) is infinite
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    float v = std::pow(i / 255.f, gamma) * 255 + 0.5f;
    t[i] = uint8_t(std::clamp(v, 0.f, 255.f));
  }
  return t;
}

namespace {

// ---- [faces]

// Forgets what holds at one size only: glyph pictures, shaped lines, and
// the faces chosen for clusters (whether a face places a cluster's marks
// is judged at its size). Fallback faces that did not load at this size
// are tried again at the next.
void forgetSize(FaceData& f) {
  f.glyphs.clear();
  for (auto& cache : f.lines) cache.clear();
  std::erase_if(f.fallbacks, [](const auto& fallback) { return !fallback.second; });
  f.placed.clear();
  f.clusterFaces.clear();
}

void emptyFace(FaceData& f) {
  f.file.close();
  forgetSize(f);
  f.fallbacks.clear();
  f.bitmapScale = 1;
  f.path.clear();
}

// The pixel size FreeType is asked for: rounded, at least 6, and never a
// float that is out of an integer's range (settings may say "inf").
int pixelsPerEm(float size) {
  float s = size + 0.5f;
  if (!(s >= 6)) return 6;
  if (s > kMaxPpem) return kMaxPpem;
  return int(s);
}

// The weight as a 16.16 design coordinate within the axis.
FT_Fixed weightCoordinate(float weight, const FT_Var_Axis& axis) {
  double v = double(weight) * 65536.0;
  if (std::isnan(v)) return axis.def;
  return FT_Fixed(std::clamp(v, double(axis.minimum), double(axis.maximum)));
}

void applyWeight(FT_Library lib, FaceData& f, float weight) {
  if (!(f.file.ft->face_flags & FT_FACE_FLAG_MULTIPLE_MASTERS)) return;
  FT_MM_Var* mm = nullptr;
  if (FT_Get_MM_Var(f.file.ft, &mm) || !mm) return;
  std::vector<FT_Fixed> coords(mm->num_axis);
  float applied = weight;
  for (FT_UInt i = 0; i < mm->num_axis; ++i) {
    const FT_Var_Axis& axis = mm->axis[i];
    bool isWeight = axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't');
    coords[i] = isWeight ? weightCoordinate(weight, axis) : axis.def;
    if (isWeight) applied = float(coords[i]) / 65536.f;
  }
  FT_Set_Var_Design_Coordinates(f.file.ft, mm->num_axis, coords.data());
  FT_Done_MM_Var(lib, mm);
  hb_variation_t v{HB_TAG('w', 'g', 'h', 't'), applied};
  hb_font_set_variations(f.file.font, &v, 1);
}

FaceMetrics readMetrics(FT_Face face) {
  FaceMetrics m;
  const FT_Size_Metrics& s = face->size->metrics;
  m.ascent = float(s.ascender) / 64;
  m.descent = float(-s.descender) / 64;
  m.lineHeight = float(s.height) / 64;
  m.xHeight = FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0
                  ? float(face->glyph->metrics.height) / 64
                  : 0.52f * m.ascent;
  m.loaded = true;
  return m;
}

// Sets an open face to ppem pixels: an outline face directly, a face of
// bitmap sizes only at the smallest size not below ppem (else its largest),
// scaled when drawn. HarfBuzz works in 26.6 units of the same size.
bool setPixelSize(FaceData& f, int ppem) {
  FT_Face face = f.file.ft;
  f.bitmapScale = 1;
  if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem))) return false;
  } else {
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      const FT_Pos have = face->available_sizes[best].y_ppem, next = face->available_sizes[i].y_ppem;
      const FT_Pos want = FT_Pos(ppem) * 64;
      if (have < want ? next > have : next >= want && next < have) best = i;
    }
    if (FT_Select_Size(face, best)) return false;
    const float strike = float(face->available_sizes[best].y_ppem) / 64;
    if (strike > 0) f.bitmapScale = float(ppem) / strike;
  }
  f.ppem = float(ppem);
  for (char32_t c = 0; c < 128; ++c) f.ascii[c] = FT_Get_Char_Index(face, c) != 0;
  hb_font_set_scale(f.file.font, ppem * 64, ppem * 64);
  hb_font_set_ppem(f.file.font, unsigned(ppem), unsigned(ppem));
  return true;
}

// ---- [shaping]

// A fallback face loaded before, at main's size: its file stays open when
// only the size changed. Null when it does not go to that size.
FaceData* atMainSize(std::unique_ptr<FaceData>& fallback, const FaceData& main) {
  if (fallback && fallback->ppem != main.ppem) {
    fallback->glyphs.clear();
    if (!setPixelSize(*fallback, int(main.ppem))) fallback.reset();
  }
  return fallback.get();
}

// The face that draws a fallback number at main's size, loaded on first use.
FaceData* fallbackFace(FT_Library lib, FaceData& main, int number) {
  auto [it, fresh] = main.fallbacks.try_emplace(number);
  if (fresh) {
    auto f = std::make_unique<FaceData>();
    const FontRef& ref = fallbackFont(number - 1);
    std::string err;
    if (f->file.open(lib, ref.path, err, ref.index) && setPixelSize(*f, int(main.ppem)))
      it->second = std::move(f);
  }
  return atMainSize(it->second, main);
}

// Shapes text (tabs already made spaces) run by run into line, the pen
// going on from run to run; original is the caller's text, with its tabs.
void shapeRuns(hb_buffer_t* buf, FT_Library lib, FaceData& main,
               const std::vector<hb_feature_t>& features, const std::string& text,
               std::string_view original, bool hadTab, BaseDirection base, std::string_view levels,
               ShapedLine& line) {
  // Text in ASCII that the face has throughout is one run: the common case
  // goes without the bidirectional analysis, unless its paragraph is written
  // right to left.
  bool plain = base != BaseDirection::RightToLeft && levels.empty();
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    plain = c < 128 && main.ascii[c];
  }
  line.oneRun = plain;
  float pen = 0;
  auto shapeRun = [&](const TextRun& run) {
    int number = run.face;
    FaceData* face = number ? fallbackFace(lib, main, number) : &main;
    if (!face) face = &main, number = 0;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), run.start, int(run.end - run.start));
    hb_buffer_set_direction(buf, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->file.font, buf, features.empty() ? nullptr : features.data(),
             unsigned(features.size()));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned i = 0; i < n; ++i) {
      line.penX.push_back(pen);
      line.glyphs.push_back({info[i].codepoint, pos[i].x_offset / 64.f, pos[i].y_offset / 64.f,
                             info[i].cluster, uint16_t(number),
                             !(hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK),
                             i == 0});
      bool isTab = hadTab && info[i].cluster < original.size() && original[info[i].cluster] == '\t';
      pen += pos[i].x_advance / 64.f * (isTab ? 4 : 1);
    }
  };
  if (plain) {
    shapeRun({0, uint32_t(text.size()), 0, false});
  } else {
    const std::function<bool(char32_t)> has = [&](char32_t cp) { return FT_Get_Char_Index(main.file.ft, cp) != 0; };
    const std::function<bool(std::u32string_view)> places = [&](std::u32string_view cluster) {
      auto [it, fresh] = main.placed.try_emplace(std::u32string(cluster), true);
      if (fresh) it->second = placesMarks(main.file.font, cluster);
      return it->second;
    };
    const auto faceOf = [&](std::u32string_view cluster) { return main.clusterFaces.face(cluster, has, nullptr, places); };
    for (const TextRun& run : splitRuns(text, faceOf, base, levels)) shapeRun(run);
  }
  line.penX.push_back(pen);
}

// Shapes text into line, whose earlier content goes (its storage is kept);
// copy is scratch room for the text with its tabs made spaces.
void shapeText(hb_buffer_t* buf, FT_Library lib, FaceData& main,
               const std::vector<hb_feature_t>& features, std::string_view text, BaseDirection base,
               std::string_view levels, std::string& copy, ShapedLine& line) {
  line.glyphs.clear();
  line.penX.clear();
  line.oneRun = false;
  if (text.empty()) {
    line.penX.push_back(0);
    return;
  }
  copy.assign(text);
  bool hadTab = false;
  for (char& c : copy)
    if (c == '\t') c = ' ', hadTab = true;
  line.glyphs.reserve(copy.size());
  line.penX.reserve(copy.size() + 1);
  shapeRuns(buf, lib, main, features, copy, text, hadTab, base, levels, line);
}

// ---- [glyphs]

// Coverage of pixel x in one bitmap row, or -1 for a pixel mode we cannot read.
int coverage(const FT_Bitmap& bm, const uint8_t* row, unsigned x) {
  switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_GRAY: return row[x];
    case FT_PIXEL_MODE_MONO: return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_BGRA: return row[x * 4 + 3];
    default: return -1;
  }
}

bool readableMode(const FT_Bitmap& bm) {
  return bm.pixel_mode == FT_PIXEL_MODE_GRAY || bm.pixel_mode == FT_PIXEL_MODE_MONO ||
         bm.pixel_mode == FT_PIXEL_MODE_BGRA;
}

const uint8_t* bitmapRow(const FT_Bitmap& bm, unsigned y) {
  // A negative pitch means the rows run upward in memory.
  return bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                       : bm.buffer + size_t(bm.rows - 1 - y) * size_t(-bm.pitch);
}

void toStaging(const FT_Bitmap& bm, const std::array<uint8_t, 256>& gamma, std::vector<uint8_t>& out) {
  out.assign(size_t(bm.width) * bm.rows * 4, 0);
  uint8_t* p = out.data();
  for (unsigned y = 0; y < bm.rows; ++y) {
    const uint8_t* row = bitmapRow(bm, y);
    for (unsigned x = 0; x < bm.width; ++x, p += 4) {
      p[0] = p[1] = p[2] = 255;
      p[3] = gamma[uint8_t(coverage(bm, row, x))];
    }
  }
}

// The side of a bitmap scaled by s, at least one pixel.
int scaledSide(unsigned side, float s) { return std::max(1, int(std::lround(side * s))); }

// A bitmap of any readable mode, averaged over boxes into w x h pixels of
// straight-alpha RGBA: colour bitmaps (emoji) keep their colours, coverage
// becomes white.
void toStagingScaled(const FT_Bitmap& bm, int w, int h, const std::array<uint8_t, 256>& gamma,
                     std::vector<uint8_t>& out) {
  out.assign(size_t(w) * size_t(h) * 4, 0);
  const bool colour = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
  for (int y = 0; y < h; ++y) {
    const unsigned y0 = unsigned(size_t(y) * bm.rows / unsigned(h));
    const unsigned y1 = std::max(y0 + 1, unsigned(size_t(y + 1) * bm.rows / unsigned(h)));
    for (int x = 0; x < w; ++x) {
      const unsigned x0 = unsigned(size_t(x) * bm.width / unsigned(w));
      const unsigned x1 = std::max(x0 + 1, unsigned(size_t(x + 1) * bm.width / unsigned(w)));
      double sum[4] = {0, 0, 0, 0};  // premultiplied red, green, blue, and alpha
      unsigned count = 0;
      for (unsigned sy = y0; sy < y1 && sy < bm.rows; ++sy) {
        const uint8_t* row = bitmapRow(bm, sy);
        for (unsigned sx = x0; sx < x1 && sx < bm.width; ++sx, ++count) {
          if (colour) {
            const uint8_t* p = row + size_t(sx) * 4;  // B, G, R, A premultiplied
            sum[0] += p[2], sum[1] += p[1], sum[2] += p[0], sum[3] += p[3];
          } else {
            const double a = gamma[uint8_t(coverage(bm, row, sx))];
            sum[0] += a, sum[1] += a, sum[2] += a, sum[3] += a;
          }
        }
      }
      uint8_t* p = out.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      const double alpha = count ? sum[3] / count : 0;
      for (int c = 0; c < 3; ++c)
        p[c] = alpha > 0 ? uint8_t(std::clamp(sum[c] / count / alpha * 255 + 0.5, 0.0, 255.0)) : 255;
      p[3] = uint8_t(std::clamp(alpha + 0.5, 0.0, 255.0));
    }
  }
}

}  // namespace

TextEngine::TextEngine() = default;
TextEngine::~TextEngine() { release(); }

// ---- [faces]

bool TextEngine::started() const { return impl && impl->ready; }

bool TextEngine::loadFace(FaceSlot slot, const std::string& path, float pixelSize, float weight,
                          std::string& err) {
  if (!impl) return fail(err, "text engine not initialised");
  FaceData& f = impl->faces[int(slot)];
  // The same file at the same weight at another size (the canvas zoomed)
  // stays open, with its tables, its fallback faces and HarfBuzz's plans.
  const bool resized = !path.empty() && f.path == path && f.weight == weight && f.file.openOn(path, 0);
  if (resized)
    forgetSize(f);
  else
    emptyFace(f);
  if (path.empty()) return fail(err, "no font file given");
  if (!resized && !f.file.open(impl->library, path, err)) return false;
  int ppem = pixelsPerEm(pixelSize);
  if (!setPixelSize(f, ppem)) {
    emptyFace(f);
    return fail(err, "font does not support " + std::to_string(ppem) + "px");
  }
  if (!resized) applyWeight(impl->library, f, weight);
  metrics[int(slot)] = readMetrics(f.file.ft);
  f.path = path;
  f.weight = weight;
  return true;
}

std::string TextEngine::shapingKey(FaceSlot slot) const {
  if (!impl || impl->faces[int(slot)].path.empty()) return {};
  const FaceData& f = impl->faces[int(slot)];
  return f.path + '\x01' + std::to_string(int(f.ppem)) + '\x01' + std::to_string(f.weight) + '\x01' +
         impl->featureText;
}

bool TextEngine::faceLoaded(FaceSlot slot) const { return metrics[int(slot)].loaded; }

uint32_t TextEngine::glyphIndex(FaceSlot slot, uint32_t codePoint) const {
  if (!impl || !impl->faces[int(slot)].file.ft) return 0;
  return FT_Get_Char_Index(impl->faces[int(slot)].file.ft, codePoint);
}

// ---- [shaping]

namespace {

// A line with no character of a right-to-left script is laid out left to
// right whatever the direction is left to: it shares that cached line.
BaseDirection plainer(std::string_view text, BaseDirection base) {
  if (base != BaseDirection::LeftToRight) return base;
  // Every character from U+0590 on starts with a byte of 0xD6 or more.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0xD6) return base;
  return BaseDirection::Auto;
}

// The cache key of a line with its paragraph's levels: their count, then
// the levels and the text, so that no two lines share one.
std::string levelsKey(std::string_view text, BaseDirection base, std::string_view levels) {
  std::string key = std::to_string(levels.size());
  key += base == BaseDirection::RightToLeft ? '<' : '>';
  key += levels;
  key += text;
  return key;
}

}  // namespace

const ShapedLine& TextEngine::shape(FaceSlot slot, std::string_view text, BaseDirection base,
                                    std::string_view levels) {
  if (!impl || !impl->faces[int(slot)].file.font) return kEmpty;
  FaceData& f = impl->faces[int(slot)];
  std::string key;
  if (levels.empty()) base = plainer(text, base);
  else key = levelsKey(text, base, levels);
  auto& lines = f.lines[levels.empty() ? static_cast<std::size_t>(base) : f.lines.size() - 1];
  const std::string_view found = levels.empty() ? text : std::string_view(key);
  if (auto it = lines.find(found); it != lines.end()) return it->second;
  if (lines.size() > kLineCacheMax) lines.clear();  // wholesale, never partial
  ShapedLine line;
  shapeText(impl->buffer, impl->library, f, impl->features, text, base, levels, impl->copy, line);
  return lines.emplace(std::string(found), std::move(line)).first->second;
}

const ShapedLine& TextEngine::shapeOnce(FaceSlot slot, std::string_view text, BaseDirection base,
                                        std::string_view levels) {
  if (!impl || !impl->faces[int(slot)].file.font) return kEmpty;
  shapeText(impl->buffer, impl->library, impl->faces[int(slot)], impl->features, text, base, levels,
            impl->copy, impl->once);
  return impl->once;
}

void TextEngine::setFeatures(const std::string& text) {
  if (!impl) return;
  impl->featureText = text;
  impl->features.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(",; ", start);
    if (end == std::string::npos) end = text.size();
    std::string_view piece(text.data() + start, end - start);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    hb_feature_t feature;
    if (!piece.empty() && hb_feature_from_string(piece.data(), int(piece.size()), &feature))
      impl->features.push_back(feature);
    start = end + 1;
  }
  dropCaches();
}

// ---- [glyphs]

namespace {

int atlasMaxSide(SDL_Renderer* r) {
  long long side = SDL_GetNumberProperty(SDL_GetRendererProperties(r),
                                         SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0);
  if (side <= 0) return kAtlasLimit;
  return int(std::clamp<long long>(side, kAtlasStart, kAtlasLimit));
}

// Uploads zeros over the whole texture, in strips so the zero buffer stays small.
bool clearTexture(SDL_Texture* tex, int side) {
  constexpr int kStrip = 64;
  std::vector<uint8_t> zeros(size_t(side) * 4 * kStrip, 0);
  for (int y = 0; y < side; y += kStrip) {
    SDL_Rect r{0, y, side, std::min(kStrip, side - y)};
    if (!SDL_UpdateTexture(tex, &r, zeros.data(), side * 4)) return false;
  }
  return true;
}

SDL_Texture* makeAtlas(SDL_Renderer* r, int side, std::string& err) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
  if (t && SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND) &&
      SDL_SetTextureScaleMode(t, SDL_SCALEMODE_NEAREST) && clearTexture(t, side))
    return t;
  err = std::string("glyph atlas allocation failed: ") + SDL_GetError();
  if (t) SDL_DestroyTexture(t);
  return nullptr;
}

// The shelves of an atlas side pixels square: where the next picture goes
// and how tall the current shelf is.
struct Shelves {
  int side;
  int& x;
  int& y;
  int& height;
};

// Finds room for a w x h picture on the shelves, one empty pixel between
// neighbours and none on the atlas border. False when the atlas is full.
bool placeOnShelf(Shelves s, int w, int h, int& x, int& y) {
  if (w > s.side - 2) return false;
  if (s.x + w >= s.side) {
    s.x = 1;
    s.y += s.height + 1;
    s.height = 0;
  }
  if (s.y + h >= s.side) return false;
  x = s.x;
  y = s.y;
  s.x += w + 1;
  s.height = std::max(s.height, h);
  return true;
}

// The smallest side, doubling from side up to most, whose shelves take every
// picture in order; most when none does.
int sideFor(const std::vector<std::pair<int, int>>& pictures, int side, int most) {
  for (; side < most; side *= 2) {
    int atX = 1, atY = 1, tallest = 0, x = 0, y = 0;
    bool fits = true;
    for (auto [w, h] : pictures)
      if (!(fits = placeOnShelf(Shelves{side, atX, atY, tallest}, w, h, x, y))) break;
    if (fits) return side;
  }
  return most;
}

// Puts the picture into the atlas and points g at it; g stays blank when
// there is no room.
void placeGlyph(TextEngine::Impl& a, SDL_Texture* atlas, GlyphImage& g, const FT_Bitmap& bm) {
  // A picture larger than any atlas stays blank without filling this one.
  if (g.width > a.atlasMax - 2 || g.height > a.atlasMax - 2) return;
  a.wanted.emplace_back(g.width, g.height);
  if (a.atlasFull) return;
  int x = 0, y = 0;
  if (!placeOnShelf(Shelves{a.atlasSide, a.atlasX, a.atlasY, a.shelfHeight}, g.width, g.height, x, y)) {
    a.atlasFull = true;
    return;
  }
  if (g.color || int(bm.width) != g.width || int(bm.rows) != g.height)
    toStagingScaled(bm, g.width, g.height, a.gammaTable, a.staging);
  else
    toStaging(bm, a.gammaTable, a.staging);
  SDL_Rect r{x, y, g.width, g.height};
  SDL_UpdateTexture(atlas, &r, a.staging.data(), g.width * 4);
  float side = float(a.atlasSide);
  g.uMin = x / side;
  g.vMin = y / side;
  g.uMax = (x + g.width) / side;
  g.vMax = (y + g.height) / side;
  g.blank = false;
}

}  // namespace

bool TextEngine::init(SDL_Renderer* r, std::string& err) {
  if (started()) return true;
  release();
  renderer = r;
  impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library)) {
    impl->library = nullptr;
    return fail(err, "FreeType failed to initialise");
  }
  impl->buffer = hb_buffer_create();
  if (!hb_buffer_allocation_successful(impl->buffer))
    return fail(err, "HarfBuzz buffer allocation failed");
  impl->gammaTable = gammaTable(gamma);
  impl->atlasMax = atlasMaxSide(r);
  atlas = makeAtlas(r, kAtlasStart, err);
  if (!atlas) return false;
  impl->ready = true;
  return true;
}

void TextEngine::release() {
  if (impl) {
    for (FaceData& f : impl->faces) emptyFace(f);
    if (impl->buffer) hb_buffer_destroy(impl->buffer);
    if (impl->library) FT_Done_FreeType(impl->library);
    impl.reset();
  }
  if (atlas) SDL_DestroyTexture(atlas);
  atlas = nullptr;
  metrics = {};
}

void TextEngine::dropCaches() {
  if (!impl) return;
  for (FaceData& f : impl->faces) {
    f.glyphs.clear();
    for (auto& cache : f.lines) cache.clear();
    // The fallback faces' pictures stood in the same atlas.
    for (auto& [number, fallback] : f.fallbacks)
      if (fallback) fallback->glyphs.clear();
  }
  impl->atlasX = impl->atlasY = 1;
  impl->shelfHeight = 0;
  impl->atlasFull = false;
  impl->frameStartedEmpty = true;
  impl->wanted.clear();
  impl->gammaTable = gammaTable(gamma);
  if (atlas) clearTexture(atlas, impl->atlasSide);
}

void TextEngine::beginFrame() {
  if (!impl) return;
  if (impl->atlasFull) {
    // Filled from empty within one frame: that frame needs a larger atlas,
    // as large as the pictures it asked for take, so the next frame is whole.
    if (impl->frameStartedEmpty && impl->atlasSide < impl->atlasMax) {
      const int side = sideFor(impl->wanted, impl->atlasSide * 2, impl->atlasMax);
      std::string err;
      if (SDL_Texture* bigger = makeAtlas(renderer, side, err)) {
        SDL_DestroyTexture(atlas);
        atlas = bigger;
        impl->atlasSide = side;
      }
    }
    dropCaches();
  }
  impl->frameStartedEmpty = impl->atlasX == 1 && impl->atlasY == 1;
}

bool TextEngine::frameIncomplete() const {
  return impl && impl->atlasFull && (!impl->frameStartedEmpty || impl->atlasSide < impl->atlasMax);
}

const GlyphImage* TextEngine::glyph(FaceSlot slot, uint32_t index, int quarter, int face) {
  if (!impl || !impl->faces[int(slot)].file.ft) return nullptr;
  FaceData* found = &impl->faces[int(slot)];
  if (face != 0) {
    auto it = found->fallbacks.find(face);
    if (it == found->fallbacks.end() || !atMainSize(it->second, *found)) return nullptr;
    found = it->second.get();
  }
  FaceData& f = *found;
  quarter = std::clamp(quarter, 0, 3);
  uint64_t key = uint64_t(index) * 256 + uint64_t(quarter);
  if (auto it = f.glyphs.find(key); it != f.glyphs.end()) return &it->second;

  FT_Face ft = f.file.ft;
  FT_Vector shift{quarter * 16, 0};  // quarter pixels in 26.6
  FT_Set_Transform(ft, nullptr, &shift);
  FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
  if (FT_HAS_COLOR(ft)) flags |= FT_LOAD_COLOR;
  FT_Error e = FT_Load_Glyph(ft, index, flags);
  FT_Set_Transform(ft, nullptr, nullptr);
  GlyphImage g;
  if (!e) {
    const FT_GlyphSlot s = ft->glyph;
    const bool scaled = f.bitmapScale != 1;
    g.color = s->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    g.width = scaled ? scaledSide(s->bitmap.width, f.bitmapScale) : int(s->bitmap.width);
    g.height = scaled ? scaledSide(s->bitmap.rows, f.bitmapScale) : int(s->bitmap.rows);
    g.left = scaled ? int(std::lround(s->bitmap_left * f.bitmapScale)) : s->bitmap_left;
    g.top = scaled ? int(std::lround(s->bitmap_top * f.bitmapScale)) : s->bitmap_top;
    if (g.width && g.height && readableMode(s->bitmap)) placeGlyph(*impl, atlas, g, s->bitmap);
  }
  return &f.glyphs.emplace(key, g).first->second;
}

size_t TextEngine::cachedLines(FaceSlot slot) const {
  if (!impl) return 0;
  size_t n = 0;
  for (const auto& cache : impl->faces[int(slot)].lines) n += cache.size();
  return n;
}

size_t TextEngine::cachedGlyphs(FaceSlot slot) const {
  return impl ? impl->faces[int(slot)].glyphs.size() : 0;
}

int TextEngine::atlasSize() const { return impl ? impl->atlasSide : 0; }

size_t TextEngine::featureCount() const { return impl ? impl->features.size() : 0; }

}  // namespace velku
