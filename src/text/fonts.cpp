// Font discovery: the candidate lists and their search, the choice of the
// serif and mono files, loading the slots at their sizes, and the rune set.
#include "text/fonts.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <span>
#include <utility>


namespace velku {
namespace {

// Installed system faces of each kind. Each search tries its own kind first
// and falls through to the other, so a machine with only one face still
// shows text. Only one system's paths exist on a machine, so their order
// across systems does not matter.
const char* const kMonoFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",      // Debian, Ubuntu
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",                  // Arch
    "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono.ttf",  // Fedora
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/System/Library/Fonts/Menlo.ttc",
    "C:/Windows/Fonts/consola.ttf",
};

const char* const kSerifFaces[] = {
    "C:/Windows/Fonts/georgia.ttf",
    "C:/Windows/Fonts/times.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/TTF/DejaVuSerif.ttf",
    "/usr/share/fonts/dejavu-serif-fonts/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/System/Library/Fonts/Supplemental/Times New Roman.ttf",
    "/Library/Fonts/Times New Roman.ttf",
};

const char* const kRuneFaces[] = {
    "C:/Windows/Fonts/seguihis.ttf",
    "C:/Windows/Fonts/seguisym.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansRunic-Regular.ttf",
    "/usr/share/fonts/noto/NotoSansRunic-Regular.ttf",
    "/usr/share/fonts/google-noto/NotoSansRunic-Regular.ttf",  // Fedora
    "/System/Library/Fonts/Supplemental/NotoSansRunic-Regular.ttf",
    "/Library/Fonts/NotoSansRunic-Regular.ttf",
};

// The 24 letters of the Elder Futhark.
constexpr uint32_t kRunes[] = {
    0x16A0, 0x16A2, 0x16A6, 0x16A8, 0x16B1, 0x16B2, 0x16B7, 0x16B9, 0x16BA, 0x16BE, 0x16C1, 0x16C3,
    0x16C7, 0x16C8, 0x16C9, 0x16CA, 0x16CF, 0x16D2, 0x16D6, 0x16D7, 0x16DA, 0x16DC, 0x16DE, 0x16DF,
};

// "IXYTFKNMWVAHLEPRBDðÐ": Latin letters with a carved look, for faces without runes.
constexpr uint32_t kLatinSample[] = {'I', 'X', 'Y', 'T', 'F', 'K', 'N', 'M', 'W', 'V',
                                     'A', 'H', 'L', 'E', 'P', 'R', 'B', 'D', 0xF0, 0xD0};

bool isFile(const std::string& path) {
  SDL_PathInfo info;
  return !path.empty() && SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

std::string firstFile(const std::vector<std::string>& paths) {
  for (const std::string& p : paths)
    if (isFile(p)) return p;
  return "";
}

// An empty variable counts as unset, as a shell's "VAR=" leaves it.
std::string homeFolder() {
  for (const char* name : {"USERPROFILE", "HOME"})
    if (const char* home = SDL_getenv(name); home && *home) return home;
  return "";
}

// Loads slot from the mono file, else from the serif one, at weight 400.
void loadMonoOrSerif(TextEngine& text, FaceSlot slot, const FontPaths& fonts, float px,
                     std::string& err) {
  if (!text.loadFace(slot, fonts.mono, px, 400, err))
    (void)text.loadFace(slot, fonts.serif, px, 400, err);
}

void appendFound(const TextEngine& text, const uint32_t* first, const uint32_t* last,
                 std::vector<uint32_t>& out) {
  for (; first != last; ++first)
    if (uint32_t g = text.glyphIndex(FaceSlot::Runes, *first)) out.push_back(g);
}

}  // namespace

std::vector<std::string> fontCandidates(bool mono, const std::string& baseDir,
                                        const std::string& home) {
  std::vector<std::string> out;
  out.push_back(baseDir + "assets/fonts/" + (mono ? "mono.otf" : "serif.otf"));
  if (!home.empty())
    out.push_back(home + "/Projects/morvath/fonts/" + (mono ? "TesnaMono.otf" : "TesnaFull.otf"));
  std::span<const char* const> own = kSerifFaces, other = kMonoFaces;
  if (mono) std::swap(own, other);
  out.insert(out.end(), own.begin(), own.end());
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

std::vector<std::string> runeFontCandidates() {
  return {std::begin(kRuneFaces), std::end(kRuneFaces)};
}

std::string findSystemFont(bool mono) {
  const char* base = SDL_GetBasePath();
  return firstFile(fontCandidates(mono, base ? base : "", homeFolder()));
}

std::string findRuneFont() { return firstFile(runeFontCandidates()); }

bool chooseFonts(const Config& cfg, FontPaths& out, std::string& err) {
  out.serif = cfg.serif_font.empty() ? findSystemFont(false) : cfg.serif_font;
  out.mono = cfg.mono_font.empty() ? findSystemFont(true) : cfg.mono_font;
  if (out.serif.empty()) {
    err = "no font found -- set serif_font in velku-mapper.cfg";
    return false;
  }
  if (out.mono.empty()) out.mono = out.serif;
  return true;
}

float scaledPixels(float size, float scale) { return std::round(size * scale); }

bool loadCanvasFaces(TextEngine& text, const Config& cfg, const FontPaths& fonts, float scale,
                     float displayScale, std::string& err) {
  if (!text.loadFace(FaceSlot::Title, fonts.serif, scaledPixels(cfg.title_size, scale), cfg.weight,
                     err))
    return false;
  loadMonoOrSerif(text, FaceSlot::Body, fonts, scaledPixels(cfg.body_size, scale), err);
  loadMonoOrSerif(text, FaceSlot::Ui, fonts, scaledPixels(cfg.ui_font_size, displayScale), err);
  return true;
}

std::string loadMarkFaces(TextEngine& text, const Config& cfg, const FontPaths& fonts,
                          float displayScale, std::string& err) {
  (void)text.loadFace(FaceSlot::Mark, fonts.serif, scaledPixels(88, displayScale), cfg.weight, err);
  float px = scaledPixels(34, displayScale);
  std::string rune = findRuneFont();
  if (!rune.empty() && text.loadFace(FaceSlot::Runes, rune, px, 400, err)) return rune;
  (void)text.loadFace(FaceSlot::Runes, fonts.serif, px, 400, err);
  return "fell back to the text face";
}

RuneSet buildRuneSet(const TextEngine& text) {
  RuneSet set;
  appendFound(text, std::begin(kRunes), std::end(kRunes), set.glyphs);
  set.runic = set.glyphs.size() > 5;
  if (!set.runic) {
    set.glyphs.clear();
    appendFound(text, std::begin(kLatinSample), std::end(kLatinSample), set.glyphs);
  }
  return set;
}

}  // namespace velku
