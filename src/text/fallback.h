// The installed font files that have the characters a configured face lacks,
// found through fontconfig and remembered per set of characters for the
// life of the process, so the canvas and the printer choose the same faces.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <hb.h>

namespace velku {

struct FontRef {
  std::string path;
  unsigned index = 0;  // the face within a collection
};

// The number of a fallback font that has cp (see fallbackFont), or -1 when
// no installed font has it or fontconfig cannot start.
int fallbackFor(char32_t cp);
// The number of the first font in fontconfig's order that has every
// character of cluster (selectors and joiners aside), or -1. colour asks for
// colour faces first, else text faces first.
int fallbackForAll(std::u32string_view cluster, bool colour);
// The file of a number fallbackFor gave.
const FontRef& fallbackFont(int id);

// Whether a cluster asks for a colour picture: a character followed by
// U+FE0F, or a pictograph not followed by U+FE0E.
bool wantsColour(std::u32string_view cluster);
// Whether a cluster asks for a text glyph (U+FE0E).
bool wantsText(std::u32string_view cluster);
// Characters that draw nothing of their own: variation selectors, joiners
// and tags. A face need not have them to draw a cluster.
bool defaultIgnorable(char32_t c);

// The face for one grapheme cluster, as splitRuns takes it: 0 for the
// configured face (has tells which characters it has), else 1 + a fallback
// number. The first face that has every character wins, the configured one
// first unless the cluster asks for colour; usable tells whether a
// fallback number loads. When no face has them all, the cluster goes with
// the face of its first character.
// places, when given, tells whether the configured face places the marks
// of a cluster it has (see placesMarks): one that does not gives the
// cluster to a fallback face that has it.
int clusterFace(std::u32string_view cluster, const std::function<bool(char32_t)>& has,
                const std::function<bool(int)>& usable = nullptr,
                const std::function<bool(std::u32string_view)>& places = nullptr);

// clusterFace's answers for one configured face, kept: the same cluster
// always goes to the same face, and text is shaped again and again as it
// is wrapped and drawn. The functions given must answer alike every time.
class ClusterFaces {
 public:
  int face(std::u32string_view cluster, const std::function<bool(char32_t)>& has,
           const std::function<bool(int)>& usable = nullptr,
           const std::function<bool(std::u32string_view)>& places = nullptr);
  void clear();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u32string_view s) const { return std::hash<std::u32string_view>{}(s); }
  };
  std::unordered_map<char32_t, int> single_;  // clusters of one character
  std::unordered_map<std::u32string, int, Hash, std::equal_to<>> longer_;
};

// Whether font draws a cluster of a letter and combining marks in place:
// as one glyph (a precomposed form), or with every mark moved by the font's
// own mark positioning. A mark left where the pen stands, or a font with no
// positioning at all (HarfBuzz would only guess), does not.
bool placesMarks(hb_font_t* font, std::u32string_view cluster);

}  // namespace velku
