#include "text/fallback.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velku {
namespace {

struct Fallbacks {
  bool started = false, failed = false;
  std::vector<FontRef> fonts;  // by number
  // Characters wanted (sorted, one more element: 1 for colour first) ->
  // number or -1.
  std::unordered_map<std::u32string, int> chosen;
  std::unordered_map<std::uint64_t, int> single;  // the same for one character: code * 2 + colour
  FcFontSet* sorted[2] = {nullptr, nullptr};      // see sortedFonts: text first, colour first

  int number(const std::string& path, unsigned index) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].path == path && fonts[i].index == index) return static_cast<int>(i);
    fonts.push_back({path, index});
    return static_cast<int>(fonts.size() - 1);
  }
};

Fallbacks& fallbacks() {
  static Fallbacks f;
  return f;
}

bool pictograph(char32_t cp) { return cp >= 0x1F000 && cp <= 0x1FAFF; }

// A file both FreeType and HarfBuzz read: TrueType or CFF outlines, or
// colour bitmaps in a TrueType wrapper. Web fonts and bitmap formats such as
// PCF are passed over.
bool usable(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* f = reinterpret_cast<const char*>(format);
  return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

// Every installed font in fontconfig's order of preference, colour faces
// first or last, sorted once per process: for a set of characters the
// first font that has them all is what a sort for that set would give
// first, since the set only ranks fonts that lack some of it lower.
FcFontSet* sortedFonts(Fallbacks& fb, bool colour) {
  FcFontSet*& set = fb.sorted[colour ? 1 : 0];
  if (set) return set;
  FcPattern* pattern = FcPatternCreate();
  // Pictographs are drawn in colour where a colour face has them, as every
  // other program on the desktop shows them.
  FcPatternAddBool(pattern, FC_COLOR, colour ? FcTrue : FcFalse);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  return set;
}

int search(Fallbacks& fb, std::u32string_view chars, bool colour) {
  FcFontSet* set = sortedFonts(fb, colour);
  FcCharSet* wanted = FcCharSetCreate();
  for (char32_t cp : chars) FcCharSetAddChar(wanted, cp);
  int found = -1;
  for (int i = 0; set && i < set->nfont && found < 0; ++i) {
    FcPattern* font = set->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
        !FcCharSetIsSubset(wanted, has) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !usable(font))
      continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch || index < 0) index = 0;
    found = fb.number(reinterpret_cast<const char*>(file), static_cast<unsigned>(index));
  }
  FcCharSetDestroy(wanted);
  return found;
}

// The characters of a cluster a face must have: all but the ignorable ones.
std::u32string needed(std::u32string_view cluster) {
  std::u32string out;
  for (char32_t c : cluster)
    if (!defaultIgnorable(c)) out += c;
  return out;
}

bool hasMarks(std::u32string_view cluster) {
  hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
  return std::any_of(cluster.begin() + (cluster.empty() ? 0 : 1), cluster.end(),
                     [u](char32_t c) { return hb_unicode_combining_class(u, c) != HB_UNICODE_COMBINING_CLASS_NOT_REORDERED; });
}

}  // namespace

bool placesMarks(hb_font_t* font, std::u32string_view cluster) {
  hb_buffer_t* buf = hb_buffer_create();
  for (char32_t c : cluster) hb_buffer_add(buf, c, 0);
  hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  bool placed = n == 1 || hb_ot_layout_has_positioning(hb_font_get_face(font));
  for (unsigned i = 1; placed && i < n; ++i)
    if (pos[i].x_advance == 0 && pos[i].x_offset == 0 && pos[i].y_offset == 0) placed = false;
  hb_buffer_destroy(buf);
  return placed;
}

bool defaultIgnorable(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
         (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F);
}

bool wantsText(std::u32string_view cluster) {
  return cluster.find(char32_t(0xFE0E)) != std::u32string_view::npos;
}

bool wantsColour(std::u32string_view cluster) {
  if (cluster.find(char32_t(0xFE0F)) != std::u32string_view::npos) return true;
  return !wantsText(cluster) && std::any_of(cluster.begin(), cluster.end(), pictograph);
}

int fallbackForAll(std::u32string_view cluster, bool colour) {
  Fallbacks& fb = fallbacks();
  // One character, the common case, is looked up without building a key.
  const bool single = cluster.size() == 1 && !defaultIgnorable(cluster[0]);
  const std::uint64_t code = single ? std::uint64_t(cluster[0]) << 1 | (colour ? 1 : 0) : 0;
  if (single)
    if (auto it = fb.single.find(code); it != fb.single.end()) return it->second;
  std::u32string key = needed(cluster);
  if (key.empty()) return -1;
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  const std::size_t size = key.size();
  key += char32_t(colour ? 1 : 0);
  if (auto it = fb.chosen.find(key); it != fb.chosen.end()) return it->second;
  if (!fb.started) {
    fb.started = true;
    fb.failed = !FcInit();
    // What FcInit keeps for the process goes at exit, as leak checkers
    // expect, after the sorted lists (exit runs these in reverse order).
    if (!fb.failed) {
      std::atexit(FcFini);
      std::atexit([] {
        for (FcFontSet*& set : fallbacks().sorted)
          if (set) FcFontSetDestroy(std::exchange(set, nullptr));
      });
    }
  }
  const int found = fb.failed ? -1 : search(fb, std::u32string_view(key).substr(0, size), colour);
  fb.chosen.emplace(std::move(key), found);
  if (single) fb.single.emplace(code, found);
  return found;
}

int fallbackFor(char32_t cp) { return fallbackForAll({&cp, 1}, pictograph(cp)); }

const FontRef& fallbackFont(int id) { return fallbacks().fonts.at(static_cast<std::size_t>(id)); }

int clusterFace(std::u32string_view cluster, const std::function<bool(char32_t)>& has,
                const std::function<bool(int)>& usable,
                const std::function<bool(std::u32string_view)>& places) {
  // Most clusters are one character the configured face has.
  if (cluster.size() == 1 && !defaultIgnorable(cluster[0]) && has(cluster[0])) return 0;
  const std::u32string need = needed(cluster);
  if (need.empty()) return 0;
  const bool colour = wantsColour(cluster);
  // U+FE0F asks for a colour picture, which no configured face draws: the
  // fallback comes first.
  const bool selected = cluster.find(char32_t(0xFE0F)) != std::u32string_view::npos;
  auto hasAll = [&] {
    return std::all_of(need.begin(), need.end(), has) && (!places || !hasMarks(need) || places(need));
  };
  auto loads = [&](int id) { return id >= 0 && (!usable || usable(id)); };
  if (!selected && hasAll()) return 0;
  if (const int id = fallbackForAll(need, colour); loads(id)) return id + 1;
  if (selected && hasAll()) return 0;
  // No face has the whole cluster: its first character decides.
  if (has(need.front())) return 0;
  const int id = fallbackForAll(need.substr(0, 1), colour);
  return loads(id) ? id + 1 : 0;
}

int ClusterFaces::face(std::u32string_view cluster, const std::function<bool(char32_t)>& has,
                       const std::function<bool(int)>& usable,
                       const std::function<bool(std::u32string_view)>& places) {
  if (cluster.size() == 1) {
    auto [it, fresh] = single_.try_emplace(cluster[0], 0);
    if (fresh) it->second = clusterFace(cluster, has, usable, places);
    return it->second;
  }
  if (auto it = longer_.find(cluster); it != longer_.end()) return it->second;
  const int face = clusterFace(cluster, has, usable, places);
  longer_.emplace(std::u32string(cluster), face);
  return face;
}

void ClusterFaces::clear() {
  single_.clear();
  longer_.clear();
}

}  // namespace velku
