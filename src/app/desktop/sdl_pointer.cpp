/*
 * Turns SDL mouse and finger events into pointer events in render pixels with y pointing up.
 * PointerFromSdlEvent filters the event first, then sends its position through the mouse or touch
 * conversion, which differ because SDL reports mouse positions in window units and fingers as
 * fractions. No state is kept between events.
 */
#include "app/desktop/sdl_pointer.h"

#include <SDL.h>

namespace rulo::app {

Vec2 WindowPointToScreen(Vec2 windowPoint, PixelSize window, PixelSize drawable) {
  // A window without area would divide by zero below, so its points map to the origin.
  if (window.width <= 0 || window.height <= 0) return {0, 0};
  const float sx = static_cast<float>(drawable.width) / static_cast<float>(window.width);
  const float sy = static_cast<float>(drawable.height) / static_cast<float>(window.height);
  // The half unit picks the middle of the window point. In a 540x960 window with a 1080x1920
  // drawable, (0, 0) becomes (1, 1919), near the top left.
  return {(windowPoint.x + 0.5f) * sx, (static_cast<float>(window.height) - windowPoint.y - 0.5f) * sy};
}

Vec2 TouchPointToScreen(Vec2 normalized, PixelSize drawable) {
  return {normalized.x * static_cast<float>(drawable.width), (1.0f - normalized.y) * static_cast<float>(drawable.height)};
}

std::optional<PointerEvent> PointerFromSdlEvent(const SDL_Event& event, PixelSize window, PixelSize drawable) {
  using Kind = PointerEvent::Kind;
  auto mouse = [&](Kind kind, int x, int y) {
    // The mouse uses the fixed id -1, while fingers carry SDL's own finger id.
    return PointerEvent{kind, -1, WindowPointToScreen({static_cast<float>(x), static_cast<float>(y)}, window, drawable)};
  };
  auto touch = [&](Kind kind) {
    const SDL_TouchFingerEvent& f = event.tfinger;
    return PointerEvent{kind, static_cast<std::int64_t>(f.fingerId), TouchPointToScreen({f.x, f.y}, drawable)};
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      return mouse(event.type == SDL_MOUSEBUTTONDOWN ? Kind::Down : Kind::Up, event.button.x, event.button.y);
    case SDL_MOUSEMOTION:
      // The mouse is a finger only while its button is held.
      if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) return std::nullopt;
      return mouse(Kind::Move, event.motion.x, event.motion.y);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;
      return touch(event.type == SDL_FINGERDOWN ? Kind::Down : event.type == SDL_FINGERUP ? Kind::Up : Kind::Move);
    default:
      return std::nullopt;
  }
}

}  // namespace rulo::app
