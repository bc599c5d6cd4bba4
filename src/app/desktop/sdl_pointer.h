// Mouse and touch events of the window system as pointers on the engine's screen: render pixels,
// origin at the bottom left, +y up.
#pragma once

#include <cstdint>
#include <optional>

#include "app/desktop/sdl_gl_window.h"
#include "platform/input/gestures.h"
#include "platform/base/math.h"

union SDL_Event;

namespace rulo::app {

// A point in window coordinates (origin top left, +y down) to the centre of its render pixels.
Vec2 WindowPointToScreen(Vec2 windowPoint, PixelSize window, PixelSize drawable);
// A touch position, normalised 0..1 over the window from its top left, to render pixels.
Vec2 TouchPointToScreen(Vec2 normalized, PixelSize drawable);

// The pointer an event stands for: left-button presses, drags and releases of the mouse, and
// every finger; nothing for other events or for mouse events the system made up from touches.
std::optional<PointerEvent> PointerFromSdlEvent(const SDL_Event& event, PixelSize window, PixelSize drawable);

}  // namespace rulo::app
