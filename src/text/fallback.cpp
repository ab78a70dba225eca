#include "text/fallback.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace velku {
namespace {

struct Fallbacks {
  bool started = false, failed = false;
  std::vector<FontRef> fonts;                 // by number
  std::unordered_map<char32_t, int> chosen;   // character -> number or -1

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

// A file both FreeType and HarfBuzz read: TrueType or CFF outlines, or
// colour bitmaps in a TrueType wrapper. Web fonts and bitmap formats such as
// PCF are passed over.
bool usable(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* f = reinterpret_cast<const char*>(format);
  return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

int search(Fallbacks& fb, char32_t cp) {
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, cp);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // Pictographs are drawn in colour where a colour face has them, as every
  // other program on the desktop shows them.
  if (cp >= 0x1F000 && cp <= 0x1FAFF) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  int found = -1;
  for (int i = 0; set && i < set->nfont && found < 0; ++i) {
    FcPattern* font = set->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !usable(font))
      continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch || index < 0) index = 0;
    found = fb.number(reinterpret_cast<const char*>(file), static_cast<unsigned>(index));
  }
  if (set) FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  return found;
}

}  // namespace

int fallbackFor(char32_t cp) {
  Fallbacks& fb = fallbacks();
  if (auto it = fb.chosen.find(cp); it != fb.chosen.end()) return it->second;
  if (!fb.started) {
    fb.started = true;
    fb.failed = !FcInit();
    // What FcInit keeps for the process goes at exit, as leak checkers expect.
    if (!fb.failed) std::atexit(FcFini);
  }
  const int found = fb.failed ? -1 : search(fb, cp);
  fb.chosen.emplace(cp, found);
  return found;
}

const FontRef& fallbackFont(int id) { return fallbacks().fonts.at(static_cast<std::size_t>(id)); }

}  // namespace velku
