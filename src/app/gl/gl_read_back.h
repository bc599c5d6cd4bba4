// Reading back what the GL renderer drew, for screenshots and tests.
#pragma once

#include "app/shared/screenshot.h"

namespace rulo::app {

// The bound read framebuffer's pixels in [0, width) x [0, height).
Image ReadFramebuffer(int width, int height);

}  // namespace rulo::app
