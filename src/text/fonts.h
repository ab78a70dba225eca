// Font discovery: which font file serves titles, bodies, the interface and
// the startup mark, and the pieces that load them into the text engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/config.h"
#include "text/text_engine.h"

namespace velku {

// The files a font search tries, in order: beside the executable (baseDir,
// ending with a separator, may be empty), in the user's home (home may be
// empty: skipped), then the fonts of the system, those of the wanted kind
// first.
std::vector<std::string> fontCandidates(bool mono, const std::string& baseDir,
                                        const std::string& home);
std::vector<std::string> runeFontCandidates();

// The first candidate that exists as a file, or "".
std::string findSystemFont(bool mono);
std::string findRuneFont();

// The serif and mono files to load: the configured paths, else the ones found.
struct FontPaths {
  std::string serif;
  std::string mono;
};
// False with "no font found -- set serif_font in velku-mapper.cfg" when no
// serif face is configured or found; mono falls back to serif.
[[nodiscard]] bool chooseFonts(const Config& cfg, FontPaths& out, std::string& err);

// Rounds a size at zoom 1 times a scale to whole pixels, halves away from zero.
float scaledPixels(float size, float scale);

// Loads the title face (serif, configured weight) at title_size x scale, and
// the body and interface faces (mono, else serif; weight 400) at body_size x
// scale and ui_font_size x displayScale. False only when the title fails;
// a failed mono load leaves its message in err.
[[nodiscard]] bool loadCanvasFaces(TextEngine& text, const Config& cfg, const FontPaths& fonts,
                                   float scale, float displayScale, std::string& err);

// Loads the startup mark's heading face (serif, 88 px x displayScale) and its
// rune face (34 px x displayScale; the serif face when no rune font loads).
// Returns the rune font's path, or "fell back to the text face".
std::string loadMarkFaces(TextEngine& text, const Config& cfg, const FontPaths& fonts,
                          float displayScale, std::string& err);

// The glyphs the startup mark scatters: the Elder Futhark when the rune slot
// has more than 5 of them, else sample Latin capitals.
struct RuneSet {
  std::vector<uint32_t> glyphs;
  bool runic = false;
};
RuneSet buildRuneSet(const TextEngine& text);

}  // namespace velku
