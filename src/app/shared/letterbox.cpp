/*
 * Fits pictures into windows as whole-pixel rectangles and maps window points back into the
 * picture. WindowToRender works out the rectangle again through Letterbox, so a point converts
 * rightly only with the same four sizes the picture was presented with. GameFrame is independent
 * of both.
 */
#include "app/shared/letterbox.h"

#include <algorithm>
#include <cmath>

namespace rulo::app {

PresentRect Letterbox(int windowWidth, int windowHeight, int renderWidth, int renderHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || renderWidth <= 0 || renderHeight <= 0) return {};
  // The smaller ratio fits both sides: 540x960 in a 1080x1080 window gives min(2, 1.125), so
  // 608x1080 at x 236.
  const double scale = std::min(static_cast<double>(windowWidth) / renderWidth,
                                static_cast<double>(windowHeight) / renderHeight);
  const int width = std::max(1, static_cast<int>(std::lround(renderWidth * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(renderHeight * scale)));
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

PresentRect GameFrame(int windowWidth, int windowHeight) {
  constexpr int kReferenceWidth = 9, kReferenceHeight = 16;
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  // A 1600x900 window gives 506.25, rounded to 506, and x 547.
  const int widest = std::max(1, static_cast<int>(std::lround(static_cast<double>(windowHeight) * kReferenceWidth /
                                                               kReferenceHeight)));
  const int width = std::min(windowWidth, widest);
  return {(windowWidth - width) / 2, 0, width, windowHeight};
}

Vec2 WindowToRender(Vec2 windowPoint, int windowWidth, int windowHeight, int renderWidth, int renderHeight) {
  const PresentRect rect = Letterbox(windowWidth, windowHeight, renderWidth, renderHeight);
  // A non-positive size gives an empty rectangle; returning here avoids dividing by zero.
  if (rect.width <= 0 || rect.height <= 0) return windowPoint;
  const float x = (windowPoint.x - static_cast<float>(rect.x)) * static_cast<float>(renderWidth) / static_cast<float>(rect.width);
  const float y = (windowPoint.y - static_cast<float>(rect.y)) * static_cast<float>(renderHeight) / static_cast<float>(rect.height);
  return {std::clamp(x, 0.0f, static_cast<float>(renderWidth)), std::clamp(y, 0.0f, static_cast<float>(renderHeight))};
}

}  // namespace rulo::app
