// The window's icon, from a PNG of ours.
#pragma once

#include <string>

#include "app/desktop/sdl_gl_window.h"

namespace rulo::app {

// False (with a warning naming the file) when the picture cannot be read; the window keeps its default.
bool SetWindowIcon(SdlGlWindow& window, const std::string& pngPath);

}  // namespace rulo::app
