/*
 * Turns a scene, a function from world point to colour, into RGBA bytes. Render takes several
 * sample points in each pixel, carries them through the view's turn and centre into the world, and
 * averages the colours that come back. InTriangle is a separate point test for building shapes,
 * and nothing is kept between calls.
 */
#include "picture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace make_pictures {
namespace {

constexpr int kSupersample = 3;  // per axis, for smooth edges

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  // Each cross product tells which side of an edge p lies on. Matching signs mean inside, and a
  // point on an edge counts as inside.
  const float d0 = Cross(b - a, p - a), d1 = Cross(c - b, p - b), d2 = Cross(a - c, p - c);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

Image Render(const View& view, const Scene& colourAt) {
  Image image;
  image.width = static_cast<int>(std::lround(view.size.x * kPixelsPerUnit));
  image.height = static_cast<int>(std::lround(view.size.y * kPixelsPerUnit));
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  const float radians = glm::radians(view.degrees);
  const float c = std::cos(radians), s = std::sin(radians);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Color sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSupersample; ++sy)
        for (int sx = 0; sx < kSupersample; ++sx) {
          const Vec2 local{(x + (sx + 0.5f) / kSupersample) / kPixelsPerUnit - view.size.x / 2,
                           (y + (sy + 0.5f) / kSupersample) / kPixelsPerUnit - view.size.y / 2};
          const Color colour = colourAt(view.centre + Vec2(c * local.x - s * local.y, s * local.x + c * local.y));
          // Weighting by alpha keeps clear samples from tinting the edges: with 3 of 9 samples
          // opaque red, red is 3 / 3 and alpha 3 / 9, stored as 255 and 85.
          sum = {sum.r + colour.r * colour.a, sum.g + colour.g * colour.a, sum.b + colour.b * colour.a, sum.a + colour.a};
        }
      const float n = kSupersample * kSupersample;
      const float alpha = sum.a / n;
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      // A fully clear pixel has no colour to recover; the test avoids 0 / 0.
      px[0] = byte(alpha > 0 ? sum.r / sum.a : 0);
      px[1] = byte(alpha > 0 ? sum.g / sum.a : 0);
      px[2] = byte(alpha > 0 ? sum.b / sum.a : 0);
      px[3] = byte(alpha);
    }
  }
  return image;
}

}  // namespace make_pictures
