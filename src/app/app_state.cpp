// App state over its life: shutdown, the flash, the main loop, the
// font (re)load with the startup mark's particles, heights from layouts.
#include "app/app.h"

#include <cstdio>

#include "text/fonts.h"

namespace velku {

void App::shutdown() {
  finishRecovery();
  if (recoveryOn && !map.dirty) removeRecovery();  // a clean quit leaves nothing to recover
  stopPapers();
  closePreview();
  cfg.zoom = zoom;
  // Without a preferences folder the settings last only as long as the run.
  if (!prefPath.empty()) (void)cfg.save(prefFile(prefPath, kSettingsName));
  text.release();
  if (renderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_Quit();
}

void App::setFlash(std::string message) {
  flash = std::move(message);
  flashAt = SDL_GetTicks();
}

bool App::flashFresh() const {
  constexpr std::uint64_t kFlashMs = 4200;
  return !flash.empty() && SDL_GetTicks() - flashAt < kFlashMs;
}

void App::run() {
  keepTextInput();
  recoveryOn = true;
  offerRecovery();
  SDL_Event e;
  while (running) {
    syncPapers();
    bool handled = false;
    // A frame that filled the glyph atlas is drawn again at once, without
    // waiting for an event: the next one has room for all its text.
    if (splashEnd != 0 || drag != DragMode::None || text.frameIncomplete()) {
      while (SDL_PollEvent(&e)) {
        handle(e);
        handled = true;
      }
    } else if (SDL_WaitEventTimeout(&e, 250)) {
      handle(e);
      handled = true;
      while (SDL_PollEvent(&e)) handle(e);
    } else {
      recoveryTick();  // a quarter second without events: idle
    }
    if (running && frameDue(handled)) render();
  }
}

// The wake-ups every 250 ms only look: an idle window draws nothing, since
// its picture changes only through events, the startup mark, a gesture that
// follows the pointer, a flash that appears or runs out, or a
// frame whose text did not all fit the glyph atlas.
bool App::frameDue(bool handledEvents) const {
  return handledEvents || !framed || splashEnd != 0 || drag != DragMode::None ||
         text.frameIncomplete() ||
         flashFresh() != flashShown || (flashShown && flashAt != flashShownAt);
}

bool App::initFonts(std::string& err) {
  text.gamma = cfg.gamma;
  if (!text.started() && !text.init(renderer, err)) return false;
  FontPaths fonts;
  if (!chooseFonts(cfg, fonts, err)) return false;
  if (!loadCanvasFaces(text, cfg, fonts, scale, displayScale, err)) return false;
  if (cfg.splash && !text.faceLoaded(FaceSlot::Mark)) {
    std::string rune = loadMarkFaces(text, cfg, fonts, displayScale, err);
    RuneSet set = buildRuneSet(text);
    runeCount = set.glyphs.size();
    buildRunes(set.glyphs);
    SDL_Log("runes: %s (%s), %zu glyphs", rune.c_str(), set.runic ? "runic" : "latin fallback",
            runeGlyphs.empty() ? size_t{0} : runeCount);
  }
  text.setFeatures(cfg.features);
  // Layouts depend only on how titles and bodies are shaped; when the faces
  // came back the same (a map opened at the zoom it had), they still hold.
  std::string shaping = text.shapingKey(FaceSlot::Title) + '\x02' + text.shapingKey(FaceSlot::Body);
  if (shaping != layoutShaping) layouts.clear();
  layoutShaping = std::move(shaping);
  return true;
}

namespace {

// The particles' fixed pseudo-random sequence: 32-bit xorshift.
struct Xorshift {
  std::uint32_t x = 0x9E3779B9u;
  float draw() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
  }
};

}  // namespace

void App::buildRunes(const std::vector<std::uint32_t>& set) {
  if (set.empty()) return;
  runeGlyphs.clear();
  Xorshift rng;
  for (int i = 0; i < 96; ++i) {
    float r[9];
    for (float& v : r) v = rng.draw();
    RuneParticle p;
    p.glyph = set[static_cast<std::uint64_t>(r[0] * set.size()) % set.size()];
    p.across = r[1] < 0.26f;
    p.lane = r[2];
    p.phase = r[3];
    p.speed = (0.012f + 0.055f * r[4]) * (p.across ? 0.8f : 1.f);
    p.size = 0.42f + 1.25f * r[4];
    p.alpha = 0.045f + 0.16f * r[4];
    p.sway = (6 + 26 * r[5]) * displayScale;
    p.swayRate = 0.03f + 0.09f * r[6];
    p.angle = 6.283f * r[7];
    p.spin = (r[8] - 0.5f) * 0.08f;
    runeGlyphs.push_back(p);
  }
}

void App::refreshHeights() {
  for (Node& n : map.nodes) measure(n);
}

}  // namespace velku
