// Drawing helpers of the picture tool: a view of the world through a sprite, rendering it and writing the PNG.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "app/shared/screenshot.h"
#include "platform/base/math.h"

namespace make_pictures {

using rulo::Color;
using rulo::Vec2;
using rulo::app::Image;

constexpr float kPixelsPerUnit = 100;

// A scene: the colour at a world point (transparent outside what it draws).
using Scene = std::function<Color(Vec2)>;

// A rectangle of the world seen through a sprite: centre, turn about Z (degrees) and size in units.
struct View {
  Vec2 centre{0, 0};
  float degrees = 0;
  Vec2 size{4, 6};
};

inline bool InCircle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) <= r; }
inline bool InBox(Vec2 p, float x0, float y0, float x1, float y1) {
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}
inline bool InEllipse(Vec2 p, Vec2 c, Vec2 radii) {
  const Vec2 d = (p - c) / radii;
  return glm::dot(d, d) <= 1;
}
// Inside the triangle a, b, c (either winding).
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c);
inline Color Mix(Color a, Color b, float t) { return rulo::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

// Pixels of the view, rows from the bottom up; each pixel averages a grid of samples.
Image Render(const View& view, const Scene& colourAt);

}  // namespace make_pictures
