/*
 * Fits a picture into a drawable and carries points and insets from the one to the other.
 * ChooseFrame takes its rectangle from GameFrame, caps the height to get the render size and
 * scales the insets by the same ratio; FollowDrawable writes the outcome into the ScreenState.
 * Both point mappings go through MapInto, so they scale and clamp alike. A size of zero or less
 * yields an empty rectangle, which is tested for before anything divides by it.
 */
#include "app/shared/letterbox.h"

#include <algorithm>
#include <cmath>

namespace rulo::app {
namespace {

// At least 1, so a very flat picture keeps a pixel: a side that scales to 0.1 becomes 1, not 0.
int Rounded(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

// Maps a point inside rect (sized from) onto the same place of a picture of size to, clamped to it.
Vec2 MapInto(Vec2 point, const PresentRect& rect, int toWidth, int toHeight) {
  // An empty rectangle has no scale, so the point comes back unchanged and unclamped.
  if (rect.width <= 0 || rect.height <= 0) return point;
  const float x = (point.x - static_cast<float>(rect.x)) * static_cast<float>(toWidth) / static_cast<float>(rect.width);
  const float y = (point.y - static_cast<float>(rect.y)) * static_cast<float>(toHeight) / static_cast<float>(rect.height);
  return {std::clamp(x, 0.0f, static_cast<float>(toWidth)), std::clamp(y, 0.0f, static_cast<float>(toHeight))};
}

// How far an inset of the drawable reaches past the margin into the frame, in frame pixels.
float IntoFrame(float inset, int margin, double frameScale) {
  // An inset of 50 past a margin of 30 at scale 0.5 gives 10; an inset of 20 lies wholly in the
  // margin and gives 0.
  return static_cast<float>(std::max(0.0, static_cast<double>(inset) - margin) * frameScale);
}

}  // namespace

PresentRect Letterbox(int windowWidth, int windowHeight, int renderWidth, int renderHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || renderWidth <= 0 || renderHeight <= 0) return {};
  // The smaller ratio lets both sides fit: 1080x1920 in a 1920x1080 window scales by 0.5625 to
  // 608x1080, with x at 656.
  const double scale = std::min(static_cast<double>(windowWidth) / renderWidth,
                                static_cast<double>(windowHeight) / renderHeight);
  const int width = Rounded(renderWidth * scale);
  const int height = Rounded(renderHeight * scale);
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

PresentRect GameFrame(int windowWidth, int windowHeight) {
  constexpr int kReferenceWidth = 9, kReferenceHeight = 16;
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  // A square window counts as portrait and is filled whole.
  if (windowWidth <= windowHeight) return {0, 0, windowWidth, windowHeight};
  const int width = std::min(windowWidth, Rounded(static_cast<double>(windowHeight) * kReferenceWidth / kReferenceHeight));
  return {(windowWidth - width) / 2, 0, width, windowHeight};
}

FrameChoice ChooseFrame(int drawableWidth, int drawableHeight, int layoutHeight, ScreenInsets drawableSafeArea) {
  FrameChoice frame;
  frame.present = GameFrame(drawableWidth, drawableHeight);
  const PresentRect& shown = frame.present;
  if (shown.width <= 0 || shown.height <= 0) return frame;
  frame.height = layoutHeight > 0 ? std::min(shown.height, layoutHeight) : shown.height;
  // Equal heights keep the exact width. Otherwise the width shrinks in step: 1080x2400 under a
  // limit of 1920 renders at 864x1920.
  frame.width = frame.height == shown.height
                    ? shown.width
                    : Rounded(static_cast<double>(shown.width) * frame.height / shown.height);
  const double scale = static_cast<double>(frame.height) / shown.height;
  const ScreenInsets& in = drawableSafeArea;
  // The origin is bottom left, so the top margin is what remains above the frame and the bottom
  // margin is shown.y itself.
  frame.safeArea = {IntoFrame(in.top, drawableHeight - (shown.y + shown.height), scale),
                    IntoFrame(in.right, drawableWidth - (shown.x + shown.width), scale),
                    IntoFrame(in.bottom, shown.y, scale), IntoFrame(in.left, shown.x, scale)};
  return frame;
}

FrameChoice FollowDrawable(ScreenState& screen, int drawableWidth, int drawableHeight, ScreenInsets drawableSafeArea) {
  const FrameChoice frame = ChooseFrame(drawableWidth, drawableHeight, screen.layoutHeight, drawableSafeArea);
  // A minimised window keeps the last frame: nothing is laid out for a size of nothing.
  if (frame.width <= 0 || frame.height <= 0) return frame;
  screen.width = frame.width;
  screen.height = frame.height;
  screen.safeArea = frame.safeArea;
  return frame;
}

Vec2 DrawableToFrame(Vec2 point, const FrameChoice& frame) {
  return MapInto(point, frame.present, frame.width, frame.height);
}

Vec2 WindowToRender(Vec2 windowPoint, int windowWidth, int windowHeight, int renderWidth, int renderHeight) {
  return MapInto(windowPoint, Letterbox(windowWidth, windowHeight, renderWidth, renderHeight), renderWidth, renderHeight);
}

}  // namespace rulo::app
