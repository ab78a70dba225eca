// The text engine of the canvas: FreeType faces in five slots, HarfBuzz
// shaping with a per-slot line cache, quarter-pixel glyph pictures and the
// glyph atlas texture they are copied into.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/direction.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velku {

enum class FaceSlot : int { Title = 0, Body = 1, Ui = 2, Mark = 3, Runes = 4 };
inline constexpr int kFaceSlots = 5;

struct FaceMetrics {
  bool loaded = false;     // loaded once at least; a later failed load keeps it
  float ascent = 0;        // pixels above the baseline
  float descent = 0;       // pixels below the baseline, positive
  float lineHeight = 0;    // baseline to baseline
  float xHeight = 0;       // height of "x"
};

struct ShapedGlyph {
  uint32_t glyph = 0;      // glyph index in the slot's face
  float dx = 0;            // x offset in pixels
  float dy = 0;            // y offset in pixels, upward positive
  uint32_t cluster = 0;    // byte offset of the glyph's cluster in the text
  uint16_t face = 0;       // 0: the slot's face; else the fallback face that has the character
  // The text may be cut where this glyph's cluster begins, and the two sides
  // shaped apart give the same glyphs and positions (HarfBuzz's safe-to-break).
  bool breakable = true;
  // The first glyph of a run shaped apart (see splitRuns): of its first
  // character when the run is laid out left to right.
  bool runStart = false;
};

struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;  // left to right
  std::vector<float> penX;          // pen before each glyph, then the line width
  bool oneRun = false;              // shaped as one left-to-right run in the slot's own face
};

// Width of a shaped line: the last pen position, 0 for the shared empty line.
inline float lineWidth(const ShapedLine& l) { return l.penX.empty() ? 0.f : l.penX.back(); }

struct GlyphImage {
  float uMin = 0, vMin = 0, uMax = 0, vMax = 0;  // atlas rectangle, texture coordinates
  int width = 0, height = 0;                     // bitmap size in pixels
  int left = 0, top = 0;                         // bitmap offset from the pen, top above baseline
  bool blank = true;                             // nothing to draw
  bool color = false;                            // a colour picture (emoji), not coverage
};

class TextEngine {
 public:
  struct Impl;

  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Starts FreeType, HarfBuzz and the atlas on renderer. Call it once;
  // started() tells whether it already succeeded.
  [[nodiscard]] bool init(SDL_Renderer* renderer, std::string& err);
  bool started() const;

  // Loads the font file at path into slot at pixelSize (at least 6 px), with
  // weight applied to a variable font's "wght" axis.
  [[nodiscard]] bool loadFace(FaceSlot slot, const std::string& path, float pixelSize,
                              float weight, std::string& err);

  // Replaces the OpenType feature list ("calt,liga,kern") and drops the caches.
  void setFeatures(const std::string& text);
  // Empties every cache and the atlas and rebuilds the gamma table.
  void dropCaches();
  // Call at the start of each frame, before any shape or glyph call: when the
  // atlas ran full it starts a fresh one (larger when a single frame filled
  // it), so no text stays invisible for long. Invalidates what shape and
  // glyph returned before.
  void beginFrame();
  // The frame just drawn filled the atlas, so some of its text is missing,
  // and the next beginFrame makes room for it (a fresh atlas, or a larger
  // one): drawing again at once completes the picture.
  bool frameIncomplete() const;

  // The shaped form of one line of text; valid until the slot's caches are
  // emptied. Tabs are four spaces wide. Characters the slot's face lacks are
  // shaped in a fallback face that has them (ShapedGlyph::face), and text
  // written right to left is laid out right to left: glyphs are always in
  // drawing order. A line wrapped from a paragraph is ordered by the
  // paragraph's direction (base) and levels (ParagraphLine::levels); by
  // default by the line's own.
  const ShapedLine& shape(FaceSlot slot, std::string_view text,
                          BaseDirection base = BaseDirection::Auto, std::string_view levels = {});
  // The same shaped form, made without entering the cache, for text that is
  // measured once and not drawn; valid until the next shapeOnce.
  const ShapedLine& shapeOnce(FaceSlot slot, std::string_view text,
                              BaseDirection base = BaseDirection::Auto, std::string_view levels = {});
  // One glyph of face (ShapedGlyph::face) drawn quarter (0..3) quarter-pixels
  // right of a whole pixel; null when the slot has no such face.
  const GlyphImage* glyph(FaceSlot slot, uint32_t glyphIndex, int quarter, int face = 0);
  uint32_t glyphIndex(FaceSlot slot, uint32_t codePoint) const;
  bool faceLoaded(FaceSlot slot) const;
  // What the slot shapes with: its file, size and weight and the features.
  // Equal keys shape every text alike; empty when the slot has no face.
  std::string shapingKey(FaceSlot slot) const;

  // Releases faces, caches and the atlas; the engine can be started again.
  // Must run before the renderer is destroyed.
  void release();

  // For tests and diagnostics.
  size_t cachedLines(FaceSlot slot) const;
  size_t cachedGlyphs(FaceSlot slot) const;
  int atlasSize() const;
  size_t featureCount() const;

  static const ShapedLine kEmpty;

  std::unique_ptr<Impl> impl;
  std::array<FaceMetrics, kFaceSlots> metrics{};
  SDL_Renderer* renderer = nullptr;  // not owned
  SDL_Texture* atlas = nullptr;      // owned
  float gamma = 1.18f;               // written by the owner before init and dropCaches
};

// Coverage to alpha: i/255 raised to gamma. A gamma that is not a positive
// number gives the identity.
std::array<uint8_t, 256> gammaTable(float gamma);

}  // namespace velku
