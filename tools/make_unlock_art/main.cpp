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

#include "../support/sdf_art.h"

namespace {

using rulo::Color;
using rulo::Vec2;
using namespace rulo::art;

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
