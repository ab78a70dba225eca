// A fresh App with two nodes, and events as SDL delivers them: keys, the
// text they type, the pointer, handed to App::handle as the main loop does.
#pragma once

#include <SDL3/SDL.h>

#include "app_fixture.h"

namespace velku::test {

// A key pressed, as SDL delivers it.
inline SDL_Event keyEvent(SDL_Keycode k, SDL_Keymod mods = SDL_KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.key = k;
  e.key.scancode = SDL_GetScancodeFromKey(k, nullptr);
  e.key.mod = mods;
  e.key.down = true;
  return e;
}

// The text a key typed; text must outlive the event.
inline SDL_Event textEvent(const char* text) {
  SDL_Event e{};
  e.type = SDL_EVENT_TEXT_INPUT;
  e.text.text = text;
  return e;
}

class Input : public test::AppFixture {
 protected:
  // Nodes 1 and 2 side by side, 1 linked to 2, node 1 selected.
  void SetUp() override {
    AppFixture::SetUp();
    a = app->map.add(0, 0, "alpha", 200);
    b = app->map.add(400, 0, "beta", 200);
    app->map.connect(a, b, "");
    app->refreshHeights();
    app->map.dirty = false;
    app->select(a);
    app->render();
    // A known view: the world's origin 100 pixels in from the canvas's top
    // left, at zoom 1.
    app->panX = app->panY = -100;
  }

  void key(SDL_Keycode k, SDL_Keymod mods = SDL_KMOD_NONE) { app->handle(keyEvent(k, mods)); }
  void type(const char* text) { app->handle(textEvent(text)); }
  // A key as a person presses it: the key, then the text it types.
  void press(SDL_Keycode k, const char* text, SDL_Keymod mods = SDL_KMOD_NONE) {
    key(k, mods);
    type(text);
  }
  void mouse(SDL_EventType type, SDL_FPoint world, int clicks = 1, Uint8 button = SDL_BUTTON_LEFT) {
    const SDL_FPoint s = app->toScreen(world.x, world.y);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
      e.motion.x = s.x / app->pixelRatio;
      e.motion.y = s.y / app->pixelRatio;
    } else {
      e.button.x = s.x / app->pixelRatio;
      e.button.y = s.y / app->pixelRatio;
      e.button.button = button;
      e.button.clicks = Uint8(clicks);
      e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    }
    app->handle(e);
  }
  void drag(SDL_FPoint from, SDL_FPoint to) {
    mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, from);
    mouse(SDL_EVENT_MOUSE_MOTION, to);
    mouse(SDL_EVENT_MOUSE_BUTTON_UP, to);
  }
  const Node& at(NodeId id) { return *app->map.find(id); }

  NodeId a = 0, b = 0;
};

}  // namespace velku::test
