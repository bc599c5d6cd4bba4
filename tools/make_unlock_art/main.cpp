// Draws the level-end pictures: every unlockable item as a colour picture and as its outline, the
// light rays behind an unlocked item and the multiplier arrow (the coins are the HUD's own).
// Usage: make_unlock_art [content dir]; writes pictures/unlock/*.png and pictures/level_end/*.png.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "platform/math.h"

namespace {

using rulo::Color;
using rulo::Vec2;
using rulo::app::Image;

constexpr float kPi = 3.14159265f;

// A shape as a signed distance in picture units (the picture spans -1..1): negative inside.
using Distance = std::function<float(Vec2)>;
// The colour of a point inside a shape.
using Paint = std::function<Color(Vec2)>;

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float Box(Vec2 p, Vec2 c, Vec2 half) {
  const Vec2 d = glm::abs(p - c) - half;
  return glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f);
}

// A closed polygon, either winding.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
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

float Union(float a, float b) { return std::min(a, b); }

Color Mix(Color a, Color b, float t) { return rulo::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }
Color Hex(unsigned rgb) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1};
}

// Pixels over -1..1 on both axes, rows bottom up, 4 x 4 samples a pixel.
Image Render(int size, const std::function<Color(Vec2)>& colourAt) {
  constexpr int kSamples = 4;
  Image image;
  image.width = image.height = size;
  image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec2 p{(x + (sx + 0.5f) / kSamples) / size * 2 - 1, (y + (sy + 0.5f) / kSamples) / size * 2 - 1};
          const Color c = colourAt(p);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      px[0] = byte(a > 0 ? r / a : 0);
      px[1] = byte(a > 0 ? g / a : 0);
      px[2] = byte(a > 0 ? b / a : 0);
      px[3] = byte(a / (kSamples * kSamples));
    }
  return image;
}

constexpr float kOutline = 0.035f;  // outline width in picture units

// The colour picture: the painted shape inside a dark outline.
std::function<Color(Vec2)> Colourful(const Distance& shape, const Paint& paint, Color outline) {
  return [=](Vec2 p) {
    const float d = shape(p);
    if (d > 0) return Color{0, 0, 0, 0};
    return d > -kOutline ? outline : paint(p);
  };
}

// The outline picture: the same outline round a pale, flat inside.
std::function<Color(Vec2)> Stroke(const Distance& shape) {
  return [=](Vec2 p) {
    const float d = shape(p);
    if (d > 0) return Color{0, 0, 0, 0};
    return d > -kOutline ? Hex(0x5a6275) : Color{0.86f, 0.88f, 0.92f, 1};
  };
}

// Light from the top left: lighter towards it, darker away.
Color Shade(Color base, Vec2 p, float amount = 0.25f) {
  const float light = glm::dot(p, glm::normalize(Vec2(-1, 1)));
  return light > 0 ? Mix(base, Color{1, 1, 1, 1}, light * amount) : Mix(base, Color{0, 0, 0, 1}, -light * amount);
}

struct Item {
  std::string name;
  Distance shape;
  Paint paint;
  Color outline;
};

std::vector<Item> Items() {
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float angle = kPi / 2 + i * kPi / 5;
    const float r = i % 2 == 0 ? 0.9f : 0.38f;
    star.push_back({r * std::cos(angle), r * std::sin(angle) - 0.05f});
  }
  const Distance heart = [](Vec2 p) {
    return Union(Union(Circle(p, {-0.36f, 0.28f}, 0.42f), Circle(p, {0.36f, 0.28f}, 0.42f)),
                 Polygon(p, {{-0.76f, 0.16f}, {0.76f, 0.16f}, {0, -0.82f}}));
  };
  const Distance house = [](Vec2 p) {
    return Union(Box(p, {0, -0.3f}, {0.62f, 0.5f}), Polygon(p, {{-0.82f, 0.16f}, {0.82f, 0.16f}, {0, 0.86f}}));
  };
  const Distance fish = [](Vec2 p) {
    const Vec2 body = (p - Vec2(0.12f, 0)) / Vec2(0.66f, 0.44f);
    return Union((glm::length(body) - 1) * 0.44f, Polygon(p, {{-0.4f, 0}, {-0.9f, 0.42f}, {-0.9f, -0.42f}}));
  };
  return {
      {"star", [star](Vec2 p) { return Polygon(p, star); },
       [](Vec2 p) { return Shade(Mix(Hex(0xffd23f), Hex(0xffa41b), 0.5f - p.y * 0.6f), p); }, Hex(0x8a4b08)},
      {"heart", heart, [](Vec2 p) { return Shade(Hex(0xef3e5c), p, 0.35f); }, Hex(0x7a1027)},
      {"house", house,
       [](Vec2 p) {
         if (p.y > 0.16f) return Shade(Hex(0xd9543a), p);                                   // roof
         if (Box(p, {0, -0.52f}, {0.15f, 0.28f}) < 0) return Hex(0x7b4a2a);                 // door
         if (Box(p, {-0.36f, -0.2f}, {0.12f, 0.12f}) < 0 || Box(p, {0.36f, -0.2f}, {0.12f, 0.12f}) < 0)
           return Hex(0x9fd8f5);                                                             // windows
         return Shade(Hex(0xf4e3c1), p);
       },
       Hex(0x553322)},
      {"fish", fish,
       [](Vec2 p) {
         if (Circle(p, {0.46f, 0.1f}, 0.07f) < 0) return Hex(0x1d2433);                      // eye
         const float stripe = std::sin(p.x * 14) > 0.6f ? 0.2f : 0;
         return Shade(Mix(Hex(0x3fb6e8), Hex(0x2d6fd6), p.y * -0.8f + 0.4f + stripe), p);
       },
       Hex(0x143a6b)},
  };
}

// Twelve soft rays round the centre, fading outwards.
Color Rays(Vec2 p) {
  const float r = glm::length(p);
  if (r > 1) return {0, 0, 0, 0};
  const float angle = std::atan2(p.y, p.x);
  const float ray = 0.5f + 0.5f * std::cos(angle * 12);
  const float glow = std::clamp(1 - r, 0.0f, 1.0f);
  return {1, 0.95f, 0.7f, std::clamp(ray * ray * glow * 1.2f + glow * glow * 0.35f, 0.0f, 1.0f)};
}

// An arrow pointing down, at the bar below it.
Color Arrow(Vec2 p) {
  const float d = Union(Polygon(p, {{-0.7f, 0.1f}, {0.7f, 0.1f}, {0, -0.9f}}), Box(p, {0, 0.5f}, {0.26f, 0.42f}));
  if (d > 0) return {0, 0, 0, 0};
  return d > -0.08f ? Hex(0x24324a) : Color{1, 1, 1, 1};
}

bool Write(const std::filesystem::path& path, const Image& image) {
  std::string error;
  std::filesystem::create_directories(path.parent_path());
  if (!rulo::app::WritePng(path.string(), image, error, rulo::app::PngAlpha::Keep)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return false;
  }
  std::printf("%s\n", path.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path content = argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR;
  bool ok = true;
  for (const Item& item : Items()) {
    ok &= Write(content / "pictures/unlock" / (item.name + "_colourful.png"),
                Render(256, Colourful(item.shape, item.paint, item.outline)));
    ok &= Write(content / "pictures/unlock" / (item.name + "_stroke.png"), Render(256, Stroke(item.shape)));
  }
  ok &= Write(content / "pictures/level_end/god_light.png", Render(512, Rays));
  ok &= Write(content / "pictures/level_end/arrow.png", Render(64, Arrow));
  return ok ? 0 : 1;
}
