// Draws the two poses of the tutorial hand as PNGs with alpha: "hand_up" (the pointing hand that
// drags) and "hand_down" (the same hand pressed onto the roll, with a touch ring). The fingertip
// sits at the same pixel in both, where the sprites' pivot is. Usage: make_hand [content dir]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

using rulo::Color;
using rulo::Vec2;

constexpr int kSize = 256;
constexpr int kSupersample = 4;  // per axis, for smooth edges
// Where the fingertip is, in fractions of the image (x right, y up); the sprites' pivot.
const Vec2 kTip{0.30f, 0.92f};

const Color kSkin{1.0f, 0.84f, 0.70f, 1};
const Color kSkinShade{0.93f, 0.70f, 0.56f, 1};
const Color kOutline{0.28f, 0.16f, 0.12f, 1};
const Color kSleeve{0.25f, 0.52f, 0.90f, 1};
const Color kRing{1, 1, 1, 0.85f};
constexpr float kOutlineWidth = 0.018f;

float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

float RoundedBox(Vec2 p, Vec2 centre, Vec2 half, float r) {
  const Vec2 q = glm::abs(p - centre) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

// The hand in its own frame: fingertip at the origin, index finger pointing up (+y), palm below.
// press shortens the finger, as a finger pressed towards the viewer looks shorter.
struct Hand {
  float press = 0;

  float Finger(Vec2 p) const { return Capsule(p, {0, -0.07f}, {0.03f, -0.40f + press}, 0.075f); }
  float Palm(Vec2 p) const { return RoundedBox(p, {0.17f, -0.58f + press}, {0.19f, 0.17f}, 0.09f); }
  float Knuckles(Vec2 p) const {
    float d = Circle(p, {0.16f, -0.40f + press}, 0.07f);
    d = std::min(d, Circle(p, {0.28f, -0.42f + press}, 0.07f));
    return std::min(d, Circle(p, {0.38f, -0.46f + press}, 0.065f));
  }
  float Thumb(Vec2 p) const { return Capsule(p, {-0.02f, -0.62f + press}, {-0.12f, -0.47f + press}, 0.06f); }
  float Skin(Vec2 p) const { return std::min({Finger(p), Palm(p), Knuckles(p), Thumb(p)}); }
  float Sleeve(Vec2 p) const { return RoundedBox(p, {0.19f, -0.80f + press}, {0.22f, 0.08f}, 0.03f); }
};

Color Over(Color top, Color bottom) {
  const float a = top.a + bottom.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  const auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Colour of the pose at a point of the image (fractions, y up), straight alpha.
Color Shade(Vec2 uv, const Hand& hand, bool ring) {
  // Tilt the hand a little, as a right hand points naturally.
  const float angle = glm::radians(-18.0f);
  const Vec2 d = uv - kTip;
  const Vec2 p{d.x * std::cos(angle) - d.y * std::sin(angle), d.x * std::sin(angle) + d.y * std::cos(angle)};

  Color colour{0, 0, 0, 0};
  const float skin = hand.Skin(p);
  if (skin < 0) {
    // The palm's far side lies in shadow.
    const float t = std::clamp((p.x - 0.12f) / 0.2f, 0.0f, 1.0f) * std::clamp((-0.42f + hand.press - p.y) / 0.1f, 0.0f, 1.0f);
    Color fill = rulo::Lerp(kSkin, kSkinShade, t);
    // The finger's edge where it lies over the knuckles and the palm.
    const bool fingerEdge = std::abs(hand.Finger(p)) < kOutlineWidth * 0.5f && p.y < -0.3f + hand.press;
    colour = skin > -kOutlineWidth || fingerEdge ? kOutline : fill;
  }
  const float sleeve = hand.Sleeve(p);
  if (sleeve < 0) colour = sleeve > -kOutlineWidth ? kOutline : kSleeve;
  if (ring && std::abs(Circle(d, {0, 0}, 0.11f)) < 0.014f) colour = Over(kRing, colour);
  return colour;
}

std::vector<std::uint8_t> Draw(const Hand& hand, bool ring) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSupersample; ++sy)
        for (int sx = 0; sx < kSupersample; ++sx) {
          const Vec2 uv{(x + (sx + 0.5f) / kSupersample) / kSize, 1 - (y + (sy + 0.5f) / kSupersample) / kSize};
          const Color c = Shade(uv, hand, ring);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];  // top row first
      px[0] = byte(a > 0 ? r / a : 0);
      px[1] = byte(a > 0 ? g / a : 0);
      px[2] = byte(a > 0 ? b / a : 0);
      px[3] = byte(a / (kSupersample * kSupersample));
    }
  return rgba;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& rgba) {
  if (stbi_write_png(path.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4)) {
    std::printf("wrote %s\n", path.c_str());
    return true;
  }
  std::fprintf(stderr, "%s: cannot write the PNG file\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = std::string(argc > 1 ? argv[1] : RULO_DEFAULT_CONTENT_DIR) + "/pictures/";
  bool ok = Write(dir + "hand_up.png", Draw(Hand{0}, false));
  ok = Write(dir + "hand_down.png", Draw(Hand{0.07f}, true)) && ok;
  return ok ? 0 : 1;
}
