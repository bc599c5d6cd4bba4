// The third level's picture: a rocket climbing over a city at night.
#include <array>
#include <cmath>

#include "scenes.h"

namespace make_pictures {
namespace {

constexpr Vec2 kRocketCentre{0.35f, 0.7f};
constexpr float kRocketTurnDegrees = -14;  // leaning right as it climbs
constexpr float kBodyHalfWidth = 0.32f;

// A point in the rocket's own frame: its axis along +Y, the middle of the body at the origin.
Vec2 RocketFrame(Vec2 p) {
  const float a = glm::radians(-kRocketTurnDegrees);
  const Vec2 d = p - kRocketCentre;
  return {std::cos(a) * d.x - std::sin(a) * d.y, std::sin(a) * d.x + std::cos(a) * d.y};
}

bool InBody(Vec2 q) {
  if (q.y >= -0.8f && q.y <= 0.5f) return std::abs(q.x) <= kBodyHalfWidth;
  if (q.y > 0.5f && q.y <= 1.3f) {
    const float t = (q.y - 0.5f) / 0.8f;
    return std::abs(q.x) <= kBodyHalfWidth * std::sqrt(1 - t * t);
  }
  return false;
}
bool InFin(Vec2 q) {
  const Vec2 m{std::abs(q.x), q.y};  // the fins mirror each other
  return InTriangle(m, {0.3f, -0.2f}, {0.3f, -0.85f}, {0.62f, -0.98f});
}
bool InNozzle(Vec2 q) { return InBox(q, -0.2f, -0.97f, 0.2f, -0.8f); }
// The flame narrows from the nozzle to its tip; `scale` gives its inner core.
bool InFlame(Vec2 q, float scale) {
  const float length = 0.95f * scale;
  const float t = (-0.97f - q.y) / length;  // 0 at the nozzle, 1 at the tip
  if (t < 0 || t > 1) return false;
  return std::abs(q.x) <= 0.24f * scale * std::sqrt(1 - t);
}

bool InRocket(Vec2 p) {
  const Vec2 q = RocketFrame(p);
  return InBody(q) || InFin(q) || InNozzle(q) || InFlame(q, 1);
}

// A cheap repeatable hash of a cell, 0..1.
float Hash(Vec2 cell) {
  const float h = std::sin(cell.x * 127.1f + cell.y * 311.7f) * 43758.547f;
  return h - std::floor(h);
}

struct Building {
  float x0, x1, top;
  Color wall;
};

// The skyline, left to right, and the street below it.
constexpr float kStreetTop = -2.5f;
constexpr std::array<Building, 8> kBuildings = {{
    {-2.05f, -1.45f, -0.9f, {0.36f, 0.3f, 0.62f, 1}},
    {-1.45f, -1.0f, -1.55f, {0.2f, 0.5f, 0.62f, 1}},
    {-1.0f, -0.35f, -0.35f, {0.55f, 0.28f, 0.55f, 1}},
    {-0.35f, 0.1f, -1.3f, {0.25f, 0.38f, 0.68f, 1}},
    {0.1f, 0.7f, -0.75f, {0.18f, 0.45f, 0.5f, 1}},
    {0.7f, 1.15f, -1.5f, {0.6f, 0.32f, 0.45f, 1}},
    {1.15f, 1.65f, -0.55f, {0.32f, 0.3f, 0.6f, 1}},
    {1.65f, 2.05f, -1.2f, {0.22f, 0.48f, 0.6f, 1}},
}};

Color City(Vec2 p, bool& hit) {
  hit = true;
  if (p.y < kStreetTop) {
    // Dashes down the middle of the street.
    if (std::abs(p.y + 2.78f) < 0.03f && std::fmod(p.x + 4, 0.5f) < 0.28f) return {1, 0.85f, 0.3f, 1};
    return {0.24f, 0.22f, 0.32f, 1};
  }
  for (const Building& b : kBuildings) {
    if (p.x < b.x0 || p.x >= b.x1 || p.y > b.top) continue;
    // Windows on a grid from the roof down; some are dark.
    const Vec2 grid{(p.x - b.x0 - 0.075f) / 0.15f, (b.top - 0.1f - p.y) / 0.2f};
    const Vec2 cell{std::floor(grid.x), std::floor(grid.y)};
    const bool inside = p.x < b.x1 - 0.08f && grid.x >= 0 && grid.y >= 0;
    const Vec2 f = grid - cell;
    if (inside && f.x < 0.55f && f.y < 0.5f)
      return Hash(cell + Vec2(b.x0 * 10, 0)) < 0.7f ? Color{1, 0.88f, 0.38f, 1} : Color{0.14f, 0.14f, 0.3f, 1};
    return b.wall;
  }
  hit = false;
  return {};
}

Color Sky(Vec2 p) {
  // A crescent moon: a disc with a shifted disc taken out.
  if (InCircle(p, {-1.2f, 2.2f}, 0.48f) && !InCircle(p, {-0.98f, 2.36f}, 0.4f)) return {1, 0.95f, 0.62f, 1};
  const Vec2 cell{std::floor(p.x / 0.32f), std::floor(p.y / 0.32f)};
  const Vec2 star = (cell + Vec2(0.2f + 0.6f * Hash(cell), 0.2f + 0.6f * Hash(cell + Vec2(7, 3)))) * 0.32f;
  const Vec2 d = glm::abs(p - star);
  // Four-pointed stars in some cells.
  if (Hash(cell + Vec2(2, 9)) < 0.45f && (d.x * d.y < 0.0009f && d.x + d.y < 0.07f)) return {1, 1, 0.85f, 1};
  return Mix({0.62f, 0.32f, 0.68f, 1}, {0.12f, 0.12f, 0.4f, 1}, (p.y + 1.0f) / 4.0f);
}

}  // namespace

Color Scene03(Vec2 p) {
  const Vec2 q = RocketFrame(p);
  if (InFlame(q, 0.55f)) return {1, 0.95f, 0.55f, 1};
  if (InFlame(q, 1)) return {1, 0.55f, 0.16f, 1};
  if (InNozzle(q)) return {0.55f, 0.58f, 0.66f, 1};
  if (InFin(q)) return {0.9f, 0.22f, 0.28f, 1};
  if (InBody(q)) {
    if (InCircle(q, {0, 0.2f}, 0.14f)) return {0.4f, 0.8f, 1, 1};
    if (InCircle(q, {0, 0.2f}, 0.19f)) return {0.55f, 0.58f, 0.66f, 1};
    if (q.y > 0.78f || (q.y > -0.55f && q.y < -0.42f)) return {0.9f, 0.22f, 0.28f, 1};
    return {0.97f, 0.97f, 1, 1};
  }
  // Puffs of smoke trailing behind the flame.
  if (InCircle(q, {0.02f, -2.15f}, 0.26f) || InCircle(q, {-0.28f, -2.42f}, 0.24f) ||
      InCircle(q, {0.3f, -2.5f}, 0.26f) || InCircle(q, {-0.05f, -2.75f}, 0.3f) || InCircle(q, {0, -2.45f}, 0.25f))
    return {0.86f, 0.82f, 0.95f, 1};
  bool inCity = false;
  const Color city = City(p, inCity);
  return inCity ? city : Sky(p);
}

bool Scene03Silhouette(Vec2 p) { return InRocket(p); }

}  // namespace make_pictures
