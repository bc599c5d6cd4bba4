// The game frame of a window or canvas, and where a picture rendered at one size lands in a window of
// another. One rule for every frontend (headless, window, browser), chosen again whenever the drawable's
// size changes:
// - a portrait drawable (no wider than tall: 9:16 to 9:21 phones, 3:4 tablets) is filled whole, in its
//   own shape;
// - a landscape one (a desktop window, a turned tablet or phone) keeps the game's 9:16 portrait frame as
//   tall as the drawable, centred; the renderer carries the stage on into the margins beside it;
// - the frame is rendered no taller than the game's reference layout (`ScreenState::layoutHeight`), in
//   the same shape, which lowers the render load on tall screens.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo::app {

struct PresentRect {
  int x = 0, y = 0, width = 0, height = 0;  // in window pixels, origin bottom left
  bool operator==(const PresentRect&) const = default;
};

// The frame chosen for a drawable.
struct FrameChoice {
  int width = 0, height = 0;  // the render size: the engine's Screen
  PresentRect present;        // where the frame lands in the drawable
  ScreenInsets safeArea;      // the drawable's insets that reach into the frame, in frame pixels
  bool operator==(const FrameChoice&) const = default;
};

PresentRect Letterbox(int windowWidth, int windowHeight, int renderWidth, int renderHeight);
// Where the game draws in a window: the whole of a portrait window; in a landscape one a 9:16 frame as
// tall as the window, centred, so that the board and the HUD are never cut.
PresentRect GameFrame(int windowWidth, int windowHeight);
// The frame for a drawable of that size and safe area (in drawable pixels), no taller than layoutHeight
// (0: no limit).
FrameChoice ChooseFrame(int drawableWidth, int drawableHeight, int layoutHeight, ScreenInsets drawableSafeArea = {});
// Chooses the frame for the drawable and gives it to the screen; the screen's layout limit stays.
FrameChoice FollowDrawable(ScreenState& screen, int drawableWidth, int drawableHeight, ScreenInsets drawableSafeArea);
// A drawable pixel (origin bottom left) to the frame pixel under it; points on the margins clamp to the edge.
Vec2 DrawableToFrame(Vec2 point, const FrameChoice& frame);
// A window pixel (origin bottom left) to the render pixel under it; points on the bars clamp to the edge.
Vec2 WindowToRender(Vec2 windowPoint, int windowWidth, int windowHeight, int renderWidth, int renderHeight);

}  // namespace rulo::app
