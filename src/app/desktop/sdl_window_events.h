// The window's events each frame: pointers for the game, resizing, full screen, closing.
#pragma once

#include <functional>

#include "app/desktop/sdl_gl_window.h"
#include "app/desktop/sdl_pointer.h"
#include "platform/base/engine.h"

namespace rulo::app {

// Handles every pending event: pointers go to `onPointer`, F11 toggles desktop full screen, Esc and
// a phone's back key call `onBack`. Returns false once the window is closed.
bool PumpWindowEvents(SdlGlWindow& window, const std::function<void(const PointerEvent&)>& onPointer,
                      const std::function<void()>& onBack = {});

// The engine's screen follows the window: render size (the game frame of the window, see GameFrame),
// density and full-screen state.
void FollowWindow(ScreenState& screen, const SdlGlWindow& window);

}  // namespace rulo::app
