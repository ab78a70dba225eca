// The screenshot mode (one frame of the canvas into a PNG file) and the
// --do script that can change the map before the frame is taken.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/app.h"
#include "app/report.h"
#include "export/png.h"
#include "files/file.h"
#include "map/lines.h"

namespace velku {

// ---- the script ----------------------------------------------------------

std::vector<std::string> scriptPieces(const std::string& script) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t semi = script.find(';', start);
    if (semi == std::string::npos) {
      if (start < script.size()) pieces.push_back(script.substr(start));
      return pieces;
    }
    pieces.push_back(script.substr(start, semi - start));
    start = semi + 1;
  }
}

namespace {

// "select" followed by ids: the existing ones become the selection.
void selectIds(App& app, const std::string& rest) {
  app.selection.clear();
  for (std::size_t pos = 0;;) {
    const std::size_t start = pos;
    const NodeId id = readId(rest, pos);
    const bool digits = pos > start && !isSpace(rest[pos - 1]);
    if (!digits || (pos < rest.size() && !isSpace(rest[pos]))) break;
    if (app.map.find(id)) {
      app.selection.push_back(id);
      app.focus = id;
    }
  }
  if (!app.selection.empty()) app.focus = app.selection.front();
  std::fprintf(stderr, "select -> %zu\n", app.selection.size());
}

}  // namespace

void runScript(App& app, const std::string& script) {
  for (std::string piece : scriptPieces(script)) {
    piece.erase(0, std::min(piece.size(), piece.find_first_not_of(' ')));
    if (piece.empty()) continue;
    if (piece.rfind("select ", 0) == 0) {
      selectIds(app, piece.substr(7));
    } else if (piece == "undo" || piece == "redo") {
      if (piece == "undo")
        app.doUndo();
      else
        app.doRedo();
      std::fprintf(stderr, "%s\n", app.flash.c_str());
    } else if (piece == "cancel") {
      app.cancelEdit();
    } else {
      app.exCommand(piece);
      app.commitEdit();
      std::fprintf(stderr, ": %-22s -> %s\n", piece.c_str(), app.flash.c_str());
    }
  }
}

// ---- the frame -----------------------------------------------------------

namespace {

// Shuts down as the editor does, writing the settings back, except that the
// zoom fitted to the frame is the picture's own: the settings keep the zoom
// they held, so the next start opens as it would have.
void leave(App& app) {
  app.zoom = app.cfg.zoom;
  app.shutdown();
}

int fail(App& app, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  leave(app);
  return 1;
}

}  // namespace

// The back buffer as tight RGBA rows, read before the frame is presented
// (afterwards its contents are undefined).
bool captureFrame(App& app, std::vector<std::uint8_t>& pixels, int& w, int& h) {
  SDL_Surface* read = SDL_RenderReadPixels(app.renderer, nullptr);
  if (!read) return false;
  SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(read);
  if (!rgba) return false;
  w = rgba->w;
  h = rgba->h;
  pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(w) * 4);
  SDL_DestroySurface(rgba);
  return true;
}

namespace {

// A script that sets the zoom itself keeps it in the shot; the map is then
// centred at that zoom instead of fitted.
bool choosesZoom(const std::string& script) {
  for (std::string piece : scriptPieces(script)) {
    piece.erase(0, std::min(piece.size(), piece.find_first_not_of(' ')));
    if (piece == "zoomin" || piece == "zoomout" || piece.starts_with("set zoom")) return true;
  }
  return false;
}

// Lays the map out at the frame's zoom and draws it twice; false when a
// text too long for the memory left could not be laid out.
bool drawWithin(App& app, const WindowOptions& o) {
  const int fw = std::max(200, o.frameW), fh = std::max(200, o.frameH);
  try {
    app.refreshHeights();
    if (!app.map.nodes.empty()) {
      const float chosen = app.zoom;
      app.fitAll();
      if (choosesZoom(o.script)) app.setZoom(chosen, -1, -1);
    } else {
      app.panX = -fw / 2.f / app.scale;
      app.panY = -fh / 2.f / app.scale;
    }
    app.splashEnd = 0;
    if (o.splashShot) {
      app.splashStart = SDL_GetTicks();
      app.splashEnd = app.splashStart + 100000;
      SDL_Delay(700);
    }
    app.drawFrame();
    app.drawFrame();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  app.layouts.clear();
  return false;
}

}  // namespace

int shotMode(App& app, const WindowOptions& o) {
  if (!o.mapPath.empty() && sameFile(o.shotPath, o.mapPath)) return fail(app, mapRefusal(o.mapPath));
  std::string err;
  if (!app.initFonts(err)) return fail(app, err);
  // A map that does not load gives no picture: an empty canvas in its place
  // would pass for the map.
  if (!o.mapPath.empty() && !app.doOpen(o.mapPath)) return fail(app, app.flash);
  if (!o.script.empty()) runScript(app, o.script);
  int fw = std::max(200, o.frameW), fh = std::max(200, o.frameH);
  SDL_SetWindowSize(app.window, fw, fh);
  SDL_SyncWindow(app.window);
  // The frame is drawn into a texture of the window's new pixel size: some
  // drivers (the offscreen one) keep the back buffer at the size the window
  // was created with, and a texture's contents stay defined until read.
  int pw = fw, ph = fh;
  SDL_GetWindowSizeInPixels(app.window, &pw, &ph);
  SDL_Texture* frame = SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, std::max(1, pw), std::max(1, ph));
  if (!frame || !SDL_SetRenderTarget(app.renderer, frame)) return fail(app, SDL_GetError());
  err.clear();
  if (!app.initFonts(err)) {
    SDL_SetRenderTarget(app.renderer, nullptr);
    SDL_DestroyTexture(frame);
    return fail(app, err);
  }
  if (!drawWithin(app, o)) {
    SDL_SetRenderTarget(app.renderer, nullptr);
    SDL_DestroyTexture(frame);
    return fail(app, "out of memory drawing " + (o.mapPath.empty() ? o.shotPath : o.mapPath));
  }
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  bool captured = captureFrame(app, pixels, w, h);
  std::string sdlError = SDL_GetError();
  SDL_SetRenderTarget(app.renderer, nullptr);
  SDL_DestroyTexture(frame);
  if (!captured) return fail(app, sdlError);
  if (!png::write(o.shotPath, w, h, pixels.data(), err)) return fail(app, err);
  std::printf("wrote %s (%dx%d)\n", o.shotPath.c_str(), w, h);
  leave(app);
  return 0;
}

}  // namespace velku
