// The window modes: the App with its settings and options, SDL with the
// window and renderer, then the interactive loop or the screenshot mode.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/files.h"
#include "app/modes.h"

namespace velku {

namespace {

// The settings file's load result is ignored, so a missing or unreadable file leaves the defaults;
// the command-line switches are applied afterwards and so win over the file.
void loadSettings(App& app, const WindowOptions& o) {
  std::string folder = prefFolder();
  if (!folder.empty()) (void)app.cfg.load(prefFile(folder, kSettingsName));
  if (o.noSplash) app.cfg.splash = false;
  if (o.zen) app.cfg.zen = true;
}

void startSplash(App& app) {
  if (!app.cfg.splash) return;
  app.splashStart = SDL_GetTicks();
  // A negative splash_ms is clamped to 0, so the splash ends at the tick it starts.
  app.splashEnd = app.splashStart + static_cast<std::uint64_t>(std::max(0, app.cfg.splash_ms));
}

int interactive(App& app, const WindowOptions& o) {
  if (const char* dump = SDL_getenv("VELKU_FRAME_DUMP")) app.frameDumpPath = dump;
  if (!o.mapPath.empty()) {
    std::string scratch;
    // Fonts are tried early so the splash can be drawn before a slow open; a failure here is not
    // reported, as the second attempt below reports it and exits.
    if (app.initFonts(scratch)) {
      startSplash(app);
      if (app.splashEnd != 0) app.render();
      app.doOpen(o.mapPath);
    }
  }
  std::string err;
  if (!app.initFonts(err)) {
    SDL_Log("%s", err.c_str());
    app.shutdown();
    return 1;
  }
  app.refreshHeights();
  // Called again so the splash timing restarts after the open, counting from when the loop begins.
  startSplash(app);
  if (app.map.nodes.empty()) app.centreOnOrigin();
  app.run();
  app.shutdown();
  return 0;
}

}  // namespace

bool startWindow(App& app, std::string& err) {
  if (!SDL_Init(SDL_INIT_VIDEO)) return err = SDL_GetError(), false;
  SDL_SetHint("SDL_RENDER_VSYNC", "1");
  app.window = SDL_CreateWindow("velku mapper", app.viewW, app.viewH,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (!app.window) {
    err = SDL_GetError();
    SDL_Quit();
    return false;
  }
  app.renderer = SDL_CreateRenderer(app.window, nullptr);
  if (!app.renderer) {
    err = SDL_GetError();
    SDL_DestroyWindow(app.window);
    // The pointer is cleared so the App never keeps a destroyed window.
    app.window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);
  float ds = SDL_GetWindowDisplayScale(app.window);
  // A display scale of 0, SDL's failure value, becomes 1.
  app.displayScale = ds > 0 ? ds : 1.f;
  app.zoom = std::clamp(app.cfg.zoom, kMinZoom, kMaxZoom);
  // For example, display scale 2 and zoom 1.5 give scale 3.
  app.scale = app.displayScale * app.zoom;
  app.prefPath = prefFolder();
  if (!app.prefPath.empty()) SDL_CreateDirectory(app.cacheFolder().c_str());
  else std::fprintf(stderr, "%s\n", kNoPreferences);
  return true;
}

int windowMode(const WindowOptions& options) {
  auto app = std::make_unique<App>();
  // Must come before startWindow, which reads cfg.zoom.
  loadSettings(*app, options);
  std::string err;
  if (!startWindow(*app, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  if (!options.shotPath.empty()) return shotMode(*app, options);
  return interactive(*app, options);
}

}  // namespace velku
