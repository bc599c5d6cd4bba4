// Draws the pictures of the levels: the full picture, the strip of every roll (as the roll's
// sprite shows it, turned with the roll) and the silhouette. Usage: make_pictures [content dir]
#include <algorithm>
#include <cmath>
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

#include "app/screenshot.h"
#include "platform/math.h"

namespace {

using rulo::Color;
using rulo::Vec2;
using rulo::app::Image;

constexpr float kPixelsPerUnit = 100;
constexpr int kSupersample = 3;  // per axis, for smooth edges

// The first level's picture: a house and a tree on green hills under a sunny sky, 4 x 6 units
// centred on the origin. Returns the colour at a world point.
Color Scene01(Vec2 p) {
  auto mix = [](Color a, Color b, float t) { return rulo::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); };
  auto inCircle = [&](Vec2 c, float r) { return glm::length(p - c) <= r; };
  auto inBox = [&](float x0, float y0, float x1, float y1) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };

  // Tree.
  if (inCircle({1.05f, -0.15f}, 0.62f) || inCircle({0.7f, -0.45f}, 0.4f) || inCircle({1.4f, -0.5f}, 0.38f))
    return inCircle({0.85f, 0.1f}, 0.18f) ? Color{0.45f, 0.8f, 0.3f, 1} : Color{0.16f, 0.58f, 0.22f, 1};
  if (inBox(0.95f, -2.05f, 1.17f, -0.6f)) return {0.5f, 0.3f, 0.16f, 1};
  if (inCircle({1.55f, -0.1f}, 0.07f) || inCircle({0.85f, -0.55f}, 0.07f)) return {0.92f, 0.2f, 0.2f, 1};

  // House: roof, chimney, walls, door, windows.
  const float roofT = (p.y + 0.1f) / 1.0f;  // 0 at the eaves, 1 at the ridge
  if (p.y >= -0.1f && p.y <= 0.9f && std::abs(p.x + 0.8f) <= 0.95f * (1 - roofT)) return {0.86f, 0.2f, 0.18f, 1};
  if (inBox(-0.45f, 0.15f, -0.25f, 0.75f)) return {0.55f, 0.2f, 0.15f, 1};
  if (inBox(-1.55f, -1.65f, -0.05f, -0.1f)) {
    if (inBox(-1.0f, -1.65f, -0.6f, -0.85f)) return inCircle({-0.68f, -1.25f}, 0.04f) ? Color{0.95f, 0.8f, 0.2f, 1} : Color{0.45f, 0.26f, 0.14f, 1};
    if (inBox(-1.4f, -0.75f, -1.1f, -0.35f) || inBox(-0.45f, -0.75f, -0.15f, -0.35f))
      return (std::abs(p.x + 1.25f) < 0.02f || std::abs(p.x + 0.3f) < 0.02f || std::abs(p.y + 0.55f) < 0.02f)
                 ? Color{1, 1, 1, 1}
                 : Color{0.35f, 0.65f, 0.95f, 1};
    return {0.98f, 0.88f, 0.6f, 1};
  }

  // Path from the door to the bottom edge.
  const float pathT = (-1.65f - p.y) / 1.35f;
  if (p.y < -1.65f && std::abs(p.x + 0.8f + 0.5f * pathT * pathT) <= 0.2f + 0.35f * pathT) return {0.93f, 0.8f, 0.55f, 1};

  // Hills, near then far, with flowers on the near one.
  const float nearTop = -1.4f + 0.35f * std::cos(1.3f * p.x + 0.4f);
  if (p.y <= nearTop) {
    const Vec2 cell{std::floor(p.x / 0.35f), std::floor(p.y / 0.35f)};
    const Vec2 centre = (cell + Vec2(0.5f + 0.25f * std::sin(cell.y * 3.1f), 0.5f)) * 0.35f;
    if (glm::length(p - centre) < 0.05f && p.y < nearTop - 0.1f)
      return (static_cast<int>(cell.x + cell.y) & 1) ? Color{1, 0.95f, 0.3f, 1} : Color{1, 0.5f, 0.7f, 1};
    return {0.3f, 0.72f, 0.25f, 1};
  }
  if (p.y <= -0.45f + 0.3f * std::sin(1.7f * p.x - 0.6f)) return {0.55f, 0.82f, 0.35f, 1};

  // Sun, clouds, sky.
  if (inCircle({1.15f, 2.2f}, 0.5f)) return {1, 0.85f, 0.2f, 1};
  const float angle = std::atan2(p.y - 2.2f, p.x - 1.15f);
  const float distance = glm::length(p - Vec2(1.15f, 2.2f));
  if (distance < 0.85f && std::cos(angle * 10) > 0.55f) return {1, 0.93f, 0.45f, 1};
  if (inCircle({-1.2f, 2.0f}, 0.32f) || inCircle({-0.8f, 2.15f}, 0.4f) || inCircle({-0.4f, 1.95f}, 0.3f) ||
      inBox(-1.2f, 1.68f, -0.4f, 2.0f))
    return {1, 1, 1, 1};
  return mix({0.62f, 0.85f, 1, 1}, {0.22f, 0.55f, 0.95f, 1}, (p.y + 0.5f) / 3.5f);
}

// The parts of the picture the silhouette outlines: house, roof, chimney and tree.
bool Scene01Silhouette(Vec2 p) {
  auto inCircle = [&](Vec2 c, float r) { return glm::length(p - c) <= r; };
  auto inBox = [&](float x0, float y0, float x1, float y1) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
  const float roofT = (p.y + 0.1f) / 1.0f;
  return inCircle({1.05f, -0.15f}, 0.62f) || inCircle({0.7f, -0.45f}, 0.4f) || inCircle({1.4f, -0.5f}, 0.38f) ||
         inBox(0.95f, -2.05f, 1.17f, -0.6f) || (p.y >= -0.1f && p.y <= 0.9f && std::abs(p.x + 0.8f) <= 0.95f * (1 - roofT)) ||
         inBox(-0.45f, 0.15f, -0.25f, 0.75f) || inBox(-1.55f, -1.65f, -0.05f, -0.1f);
}

// A rectangle of the world seen through a sprite: centre, turn about Z (degrees) and size in units.
struct View {
  Vec2 centre{0, 0};
  float degrees = 0;
  Vec2 size{4, 6};
};

// Pixels of the view, rows from the bottom up; each pixel averages a grid of samples.
Image Render(const View& view, const std::function<Color(Vec2)>& colourAt) {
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
          sum = {sum.r + colour.r * colour.a, sum.g + colour.g * colour.a, sum.b + colour.b * colour.a, sum.a + colour.a};
        }
      const float n = kSupersample * kSupersample;
      const float alpha = sum.a / n;
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      px[0] = byte(alpha > 0 ? sum.r / sum.a : 0);
      px[1] = byte(alpha > 0 ? sum.g / sum.a : 0);
      px[2] = byte(alpha > 0 ? sum.b / sum.a : 0);
      px[3] = byte(alpha);
    }
  }
  return image;
}

// WritePng makes pictures opaque (it is made for screenshots): this keeps the alpha.
bool WriteRgbaPng(const std::string& path, const Image& image, std::string& error) {
  // PNG rows run top first.
  std::vector<std::uint8_t> flipped(image.rgba.size());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::copy_n(&image.rgba[static_cast<std::size_t>(y) * row], row,
                &flipped[static_cast<std::size_t>(image.height - 1 - y) * row]);
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, flipped.data(), static_cast<int>(row))) return true;
  error = path + ": cannot write the PNG file";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = std::string(argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR) + "/pictures/";
  const auto silhouette = [](Vec2 p) { return Scene01Silhouette(p) ? Color{0.16f, 0.2f, 0.3f, 1} : Color{0, 0, 0, 0}; };
  struct Output {
    std::string file;
    View view;
    std::function<Color(Vec2)> colourAt;
  };
  // The strips match the rolls of levels/Level_01.json: centre, turn and size of each.
  const std::vector<Output> outputs = {
      {"level01.png", {{0, 0}, 0, {4, 6}}, Scene01},
      {"level01_siluet.png", {{0, 0}, 0, {4, 6}}, silhouette},
      {"level01_rulo_0.png", {{-1, 0}, 0, {2, 6}}, Scene01},
      {"level01_rulo_1.png", {{0, -0.5f}, -90, {2, 4}}, Scene01},
      {"level01_rulo_2.png", {{1, 0}, 180, {2, 6}}, Scene01},
  };
  for (const Output& out : outputs) {
    std::string error;
    if (!WriteRgbaPng(dir + out.file, Render(out.view, out.colourAt), error)) {
      std::fprintf(stderr, "[error] %s\n", error.c_str());
      return 1;
    }
    std::printf("%s%s\n", dir.c_str(), out.file.c_str());
  }
  return 0;
}
