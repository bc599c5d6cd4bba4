// Draws the UI toolkit's sprites as white shapes with alpha, so that an image's colour tints them:
// rounded panels and buttons for nine-slicing, a pill bar, a disc, a ring for radial fills and a few
// icons. Edges are anti-aliased from each shape's signed distance. Usage: make_ui_sprites [content dir]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/base/math.h"

namespace {

using rulo::Vec2;

constexpr float kPi = 3.14159265358979f;

float RoundedBox(Vec2 p, Vec2 half, float r) {
  const Vec2 q = glm::abs(p) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float Circle(Vec2 p, float r) { return glm::length(p) - r; }

// Distance to a regular star of `points` points (outer radius r, inner radius r * inner).
float Star(Vec2 p, float r, int points, float inner) {
  const float sector = 2 * kPi / static_cast<float>(points);
  float a = std::atan2(p.x, p.y);  // 0 at the top
  a = std::fmod(a + sector * 0.5f + 20 * kPi, sector) - sector * 0.5f;
  const Vec2 q = Vec2(std::sin(std::abs(a)), std::cos(a)) * glm::length(p);
  const Vec2 tip(0, r);
  const Vec2 valley = Vec2(std::sin(sector * 0.5f), std::cos(sector * 0.5f)) * (r * inner);
  const Vec2 e = valley - tip;
  const Vec2 w = q - tip;
  const float h = std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
  const float d = glm::length(w - e * h);
  const float side = e.x * w.y - e.y * w.x;  // which side of the edge
  return side > 0 ? d : -d;
}

struct Sprite {
  std::string file;
  int width, height;
  // Signed distance in pixels from the pixel centre (origin at the image centre, +y up); negative inside.
  std::function<float(Vec2)> shape;
  // Brightness at a point inside (1: white), for a gentle shade.
  std::function<float(Vec2)> shade = [](Vec2) { return 1.0f; };
};

bool Write(const std::string& dir, const Sprite& s) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s.width) * s.height * 4);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // Top row first, as PNG stores it.
      const Vec2 p(x + 0.5f - s.width * 0.5f, s.height * 0.5f - (y + 0.5f));
      const float alpha = std::clamp(0.5f - s.shape(p), 0.0f, 1.0f);
      const float light = std::clamp(s.shade(p), 0.0f, 1.0f);
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
      px[0] = px[1] = px[2] = static_cast<std::uint8_t>(std::lround(light * 255));
      px[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
  const std::string path = dir + "/ui/" + s.file;
  if (!stbi_write_png(path.c_str(), s.width, s.height, 4, rgba.data(), s.width * 4)) {
    std::fprintf(stderr, "[error] %s: cannot write the sprite\n", path.c_str());
    return false;
  }
  std::printf("[info] wrote %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR;
  const std::vector<Sprite> sprites = {
      // 96 x 96, corners of 24: nine-slice borders of 24 keep them round at any size.
      {"panel.png", 96, 96, [](Vec2 p) { return RoundedBox(p, {47, 47}, 24); }},
      // A button: rounder, with its lower part a shade darker, so a flat tint still reads as raised.
      {"button.png", 96, 96, [](Vec2 p) { return RoundedBox(p, {47, 47}, 32); },
       [](Vec2 p) { return p.y < -30 ? 0.82f : 1.0f; }},
      // A pill for slider tracks and fills (borders of 16).
      {"bar.png", 64, 32, [](Vec2 p) { return RoundedBox(p, {31, 15}, 15); }},
      {"disc.png", 64, 64, [](Vec2 p) { return Circle(p, 31); }},
      // A ring for radial fills: filled from its centre, only the band shows.
      {"ring.png", 256, 256, [](Vec2 p) { return std::max(Circle(p, 126), -Circle(p, 92)); }},
      {"star.png", 128, 128, [](Vec2 p) { return Star(p + Vec2(0, 6), 60, 5, 0.48f) - 2; }},
      // A coin: a disc with an engraved ring.
      {"coin.png", 96, 96, [](Vec2 p) { return Circle(p, 46); },
       [](Vec2 p) {
         const float d = std::abs(Circle(p, 34));
         return d < 3 ? 0.72f : 1.0f;
       }},
      // The drop-down's arrow, pointing down.
      {"arrow_down.png", 48, 48, [](Vec2 p) {
         const float side = std::max(std::abs(p.x) * 0.866f - p.y * 0.5f, p.y) - 10;
         return side;
       }},
  };
  bool ok = true;
  for (const Sprite& s : sprites) ok = Write(dir, s) && ok;
  return ok ? 0 : 1;
}
