// Drawing in code for the art tools: shapes as signed distances over a picture spanning -1..1 (negative
// inside), colours, a supersampled render to an image and the PNG writer's one-line report.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shared/screenshot.h"
#include "platform/base/math.h"

namespace rulo::art {

using app::Image;

inline constexpr float kPi = 3.14159265f;

// A shape as a signed distance in picture units: negative inside.
using Distance = std::function<float(Vec2)>;
// The colour of a point of the picture.
using Paint = std::function<Color(Vec2)>;

inline float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
inline float Box(Vec2 p, Vec2 c, Vec2 half) {
  const Vec2 d = glm::abs(p - c) - half;
  return glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f);
}
inline float RoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
  const Vec2 d = glm::abs(p - c) - half + Vec2(r);
  return glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - r;
}
inline float Ring(Vec2 p, Vec2 c, float r, float width) { return std::abs(Circle(p, c, r)) - width / 2; }
// A thick segment from a to b.
inline float Segment(Vec2 p, Vec2 a, Vec2 b, float width) {
  const Vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - a - ab * t) - width / 2;
}
// A closed polygon, either winding.
inline float Polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float sign = 1;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c0 = p.y >= v[i].y, c1 = p.y < v[j].y, c2 = e.x * w.y > e.y * w.x;
    if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) sign = -sign;
  }
  return sign * std::sqrt(d);
}
// The part of a ring between two angles (radians, counter-clockwise from +x).
inline float Arc(Vec2 p, Vec2 c, float r, float width, float from, float to) {
  float angle = std::atan2(p.y - c.y, p.x - c.x);
  while (angle < from) angle += 2 * kPi;
  if (angle <= to) return Ring(p, c, r, width);
  const Vec2 a = c + r * Vec2(std::cos(from), std::sin(from));
  const Vec2 b = c + r * Vec2(std::cos(to), std::sin(to));
  return std::min(glm::length(p - a), glm::length(p - b)) - width / 2;
}
inline float Union(float a, float b) { return std::min(a, b); }
inline float Cut(float a, float b) { return std::max(a, -b); }

inline Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
inline Color Mix(Color a, Color b, float t) { return Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

// Pixels over -1..1 (the longer side spans -1..1), rows bottom up, 4 x 4 samples a pixel.
inline Image Render(int width, int height, const Paint& colourAt) {
  constexpr int kSamples = 4;
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const float scale = 2.0f / static_cast<float>(std::max(width, height));
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec2 p{(x + (sx + 0.5f) / kSamples - width / 2.0f) * scale,
                       (y + (sy + 0.5f) / kSamples - height / 2.0f) * scale};
          const Color c = colourAt(p);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      px[0] = byte(a > 0 ? r / a : 0);
      px[1] = byte(a > 0 ? g / a : 0);
      px[2] = byte(a > 0 ? b / a : 0);
      px[3] = byte(a / (kSamples * kSamples));
    }
  return image;
}
inline Image Render(int size, const Paint& colourAt) { return Render(size, size, colourAt); }

// Writes a PNG with its alpha and prints its path; false (with an error line) when it cannot.
inline bool Write(const std::filesystem::path& path, const Image& image) {
  std::string error;
  std::filesystem::create_directories(path.parent_path());
  if (!app::WritePng(path.string(), image, error, app::PngAlpha::Keep)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return false;
  }
  std::printf("%s\n", path.string().c_str());
  return true;
}

}  // namespace rulo::art
