// The window's events each frame: pointers for the game, resizing, full screen, closing.
#pragma once

#include <functional>
#include <string>

#include "app/desktop/sdl_gl_window.h"
#include "app/desktop/sdl_pointer.h"
#include "app/shared/letterbox.h"
#include "platform/base/engine.h"

namespace rulo::app {

// Handles every pending event: pointers go to `onPointer`, F11 toggles desktop full screen, Esc and
// a phone's back key call `onBack`, a file dropped on the window goes to `onDrop`. Returns false once the window
// is closed.
bool PumpWindowEvents(SdlGlWindow& window, const std::function<void(const PointerEvent&)>& onPointer,
                      const std::function<void()>& onBack = {},
                      const std::function<void(const std::string&)>& onDrop = {});

// The engine's screen follows the window: render size and safe area (the game frame of the window,
// see ChooseFrame; `safeArea` in drawable pixels), density and full-screen state. Returns the frame.
FrameChoice FollowWindow(ScreenState& screen, const SdlGlWindow& window, ScreenInsets safeArea = {});

}  // namespace rulo::app
