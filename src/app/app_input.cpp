// Event dispatch: the close request, display-scale changes, the wheel and
// middle-button panning (the full key map and gestures come later).
#include <cmath>

#include "app/app.h"

namespace velku {

void App::displayCheck() {
  float s = SDL_GetWindowDisplayScale(window);
  if (!(s > 0) || std::fabs(s - displayScale) <= 0.01f) return;
  displayScale = s;
  scale = s * zoom;
  std::string err;
  if (!initFonts(err)) setFlash(err);
  refreshHeights();
}

namespace {

void onWheel(App& app, const SDL_MouseWheelEvent& w) {
  SDL_Keymod mods = SDL_GetModState();
  if (mods & SDL_KMOD_CTRL) {
    app.setZoom(w.y > 0 ? app.zoom * 1.12f : app.zoom * 0.89285713f, w.mouse_x * app.pixelRatio,
                w.mouse_y * app.pixelRatio);
    return;
  }
  float dx = w.x, dy = w.y;
  if (mods & SDL_KMOD_SHIFT) std::swap(dx, dy);
  app.panX -= dx * 60 / app.scale;
  app.panY -= dy * 60 / app.scale;
}

}  // namespace

void App::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_EVENT_QUIT:
      if (confirmDiscard()) running = false;
      break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      displayCheck();
      break;
    case SDL_EVENT_MOUSE_WHEEL:
      onWheel(*this, e.wheel);
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (e.button.button == SDL_BUTTON_MIDDLE || (SDL_GetModState() & SDL_KMOD_ALT)) {
        drag = DragMode::Pan;
        dragX0 = e.button.x * pixelRatio;
        dragY0 = e.button.y * pixelRatio;
      }
      break;
    case SDL_EVENT_MOUSE_MOTION:
      if (drag == DragMode::Pan) {
        float px = e.motion.x * pixelRatio, py = e.motion.y * pixelRatio;
        panX -= (px - dragX0) / scale;
        panY -= (py - dragY0) / scale;
        dragX0 = px;
        dragY0 = py;
      }
      break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
      drag = DragMode::None;
      dragMoved = false;
      break;
    default:
      break;
  }
}

}  // namespace velku
