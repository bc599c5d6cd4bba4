// Where a picture rendered at one size lands in a window of another: scaled to fit, centred,
// aspect kept (bars on the sides or above and below).
#pragma once

#include "platform/base/math.h"

namespace rulo::app {

struct PresentRect {
  int x = 0, y = 0, width = 0, height = 0;  // in window pixels, origin bottom left
  bool operator==(const PresentRect&) const = default;
};

PresentRect Letterbox(int windowWidth, int windowHeight, int renderWidth, int renderHeight);
// Where the game draws in a window: the whole of a portrait window; in a window wider than the game's
// 9:16 reference layout (a desktop window, a turned phone), a 9:16 frame as tall as the window, centred,
// so that the board and the HUD are never cut.
PresentRect GameFrame(int windowWidth, int windowHeight);
// A window pixel (origin bottom left) to the render pixel under it; points on the bars clamp to the edge.
Vec2 WindowToRender(Vec2 windowPoint, int windowWidth, int windowHeight, int renderWidth, int renderHeight);

}  // namespace rulo::app
