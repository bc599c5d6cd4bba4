// The second level's picture: a sailing boat on the sea at sunset.
#include <cmath>

#include "scenes.h"

namespace make_pictures {
namespace {

constexpr float kHorizon = -0.6f;
constexpr Vec2 kSun{-0.8f, kHorizon};
constexpr float kSunRadius = 0.8f;

bool InHull(Vec2 p) {
  // Wider at the deck than at the keel.
  if (p.y < -1.72f || p.y > -1.35f) return false;
  const float t = (p.y + 1.72f) / 0.37f;
  return p.x >= -0.05f - 0.3f * t && p.x <= 1.3f + 0.3f * t;
}
bool InMast(Vec2 p) { return InBox(p, 0.57f, -1.35f, 0.64f, 1.35f); }
bool InMainSail(Vec2 p) { return InTriangle(p, {0.7f, -1.2f}, {0.7f, 1.2f}, {1.65f, -1.2f}); }
bool InJib(Vec2 p) { return InTriangle(p, {0.51f, -1.15f}, {0.51f, 0.95f}, {-0.4f, -1.15f}); }
bool InFlag(Vec2 p) { return InTriangle(p, {0.64f, 1.35f}, {0.64f, 1.13f}, {0.98f, 1.24f}); }

// A gull: two wing arcs meeting at `at`, drawn as a thin line.
bool InBird(Vec2 p, Vec2 at, float span) {
  const float dx = p.x - at.x;
  if (std::abs(dx) > span) return false;
  const float u = std::abs(dx) / span;
  const float wing = at.y + span * (0.9f * u - 0.6f * u * u);
  return std::abs(p.y - wing) < 0.022f;
}

Color Sky(Vec2 p) {
  const Color glow{1, 0.78f, 0.38f, 1}, pink{0.98f, 0.47f, 0.55f, 1}, violet{0.47f, 0.3f, 0.72f, 1};
  if (InCircle(p, kSun, kSunRadius))
    return InCircle(p, kSun, kSunRadius * 0.8f) ? Color{1, 0.93f, 0.55f, 1} : Color{1, 0.84f, 0.38f, 1};
  if (InEllipse(p, {0.9f, 1.75f}, {0.95f, 0.11f}) || InEllipse(p, {-1.1f, 2.35f}, {0.75f, 0.1f}) ||
      InEllipse(p, {0.7f, 2.7f}, {0.6f, 0.08f}) || InEllipse(p, {-1.3f, 1.1f}, {0.55f, 0.08f}))
    return {1, 0.68f, 0.72f, 1};
  if (InBird(p, {-0.3f, 1.55f}, 0.16f) || InBird(p, {0.05f, 1.85f}, 0.12f) || InBird(p, {-0.75f, 2.0f}, 0.1f))
    return {0.3f, 0.16f, 0.35f, 1};
  // A far island on the horizon.
  if (p.x > 1.1f && p.y < kHorizon + 0.28f * std::sin((p.x - 1.1f) * 2.2f)) return {0.42f, 0.26f, 0.5f, 1};
  const float t = p.y - kHorizon;
  return t < 1.6f ? Mix(glow, pink, t / 1.6f) : Mix(pink, violet, (t - 1.6f) / 2.0f);
}

Color Sea(Vec2 p) {
  const float depth = kHorizon - p.y;  // 0 at the horizon
  // The sun's path on the water: bars that narrow away from the sun.
  const float bar = std::floor(depth / 0.16f);
  const float barCentre = (bar + 0.5f) * 0.16f;
  const float halfWidth = 0.75f - 0.07f * bar;
  if (bar < 10 && std::abs(depth - barCentre) < 0.035f && std::abs(p.x - kSun.x) < halfWidth)
    return {1, 0.82f, 0.45f, 1};
  // Wave crests: a small arc in every cell of a staggered grid.
  const float row = std::floor(p.y / 0.45f);
  const float shift = std::fmod(row, 2.0f) == 0 ? 0 : 0.3f;
  const Vec2 cell{std::floor((p.x + shift) / 0.6f), row};
  const Vec2 crest{(cell.x + 0.5f) * 0.6f - shift, (cell.y + 0.5f) * 0.45f};
  const float d = glm::length(p - crest - Vec2(0, 0.12f));
  if (depth > 0.25f && std::abs(d - 0.14f) < 0.022f && p.y < crest.y + 0.06f) return {0.55f, 0.8f, 0.98f, 1};
  return Mix({0.16f, 0.42f, 0.75f, 1}, {0.07f, 0.2f, 0.5f, 1}, depth / 2.4f);
}

}  // namespace

Color Scene02(Vec2 p) {
  if (InFlag(p)) return {0.92f, 0.2f, 0.22f, 1};
  if (InMast(p)) return {0.42f, 0.26f, 0.16f, 1};
  if (InMainSail(p)) return (p.y > -0.1f && p.y < 0.05f) ? Color{0.95f, 0.4f, 0.3f, 1} : Color{1, 0.97f, 0.9f, 1};
  if (InJib(p)) return {1, 0.86f, 0.36f, 1};
  if (InHull(p)) {
    if (p.y > -1.47f && p.y < -1.42f) return {1, 1, 1, 1};
    if (InCircle(p, {0.25f, -1.56f}, 0.05f) || InCircle(p, {0.6f, -1.56f}, 0.05f) || InCircle(p, {0.95f, -1.56f}, 0.05f))
      return {0.98f, 0.9f, 0.6f, 1};
    return {0.82f, 0.24f, 0.2f, 1};
  }
  if (InEllipse(p, {0.6f, -1.76f}, {1.05f, 0.07f})) return {0.06f, 0.17f, 0.42f, 1};  // the hull's shadow on the water
  return p.y >= kHorizon ? Sky(p) : Sea(p);
}

bool Scene02Silhouette(Vec2 p) { return InHull(p) || InMast(p) || InMainSail(p) || InJib(p) || InFlag(p); }

}  // namespace make_pictures
