// The two frontends. Both run the same session (engine, store, content) and the same game.
#pragma once

#include "app/shared/options.h"

namespace rulo::app {

// Runs without a window at a fixed 1/60 s a frame. Returns the process exit status.
int RunHeadless(const Options& options);
// Runs in an SDL2 window with the OpenGL renderer. Returns the process exit status.
int RunWindow(const Options& options);

}  // namespace rulo::app
