// The desktop frontend: the same session as the others in an SDL2 window with the OpenGL renderer.
#pragma once

#include "app/shared/options.h"

namespace rulo::app {

// Returns the process exit status.
int RunWindow(const Options& options);

}  // namespace rulo::app
