// The first level's picture: a house and a tree on green hills under a sunny sky.
#include <algorithm>
#include <cmath>

#include "scenes.h"

namespace make_pictures {

// Tests run from front to back and the first hit returns, so moving a block can change what covers
// what. The sky at the end takes every point left over, so the result is opaque everywhere.
Color Scene01(Vec2 p) {
  auto mix = [](Color a, Color b, float t) { return rulo::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); };
  auto inCircle = [&](Vec2 c, float r) { return glm::length(p - c) <= r; };
  auto inBox = [&](float x0, float y0, float x1, float y1) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };

  // Tree.
  if (inCircle({1.05f, -0.15f}, 0.62f) || inCircle({0.7f, -0.45f}, 0.4f) || inCircle({1.4f, -0.5f}, 0.38f))
    return inCircle({0.85f, 0.1f}, 0.18f) ? Color{0.45f, 0.8f, 0.3f, 1} : Color{0.16f, 0.58f, 0.22f, 1};
  // The trunk reaches up behind the leaves, which are tested first, so no gap shows between them.
  if (inBox(0.95f, -2.05f, 1.17f, -0.6f)) return {0.5f, 0.3f, 0.16f, 1};
  if (inCircle({1.55f, -0.1f}, 0.07f) || inCircle({0.85f, -0.55f}, 0.07f)) return {0.92f, 0.2f, 0.2f, 1};

  // House: roof, chimney, walls, door, windows.
  const float roofT = (p.y + 0.1f) / 1.0f;  // 0 at the eaves, 1 at the ridge
  // The half width shrinks from 0.95 at the eaves to 0.475 at y = 0.4 and 0 at the ridge.
  if (p.y >= -0.1f && p.y <= 0.9f && std::abs(p.x + 0.8f) <= 0.95f * (1 - roofT)) return {0.86f, 0.2f, 0.18f, 1};
  // Comes after the roof so that the slope hides the chimney's foot.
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
  // pathT runs from 0 at the doorstep to 1 at y = -3. Meanwhile the half width grows from the
  // door's own 0.2 to 0.55 and the centre bends from x = -0.8 to -1.3.
  if (p.y < -1.65f && std::abs(p.x + 0.8f + 0.5f * pathT * pathT) <= 0.2f + 0.35f * pathT) return {0.93f, 0.8f, 0.55f, 1};

  // Hills, near then far, with flowers on the near one.
  const float nearTop = -1.4f + 0.35f * std::cos(1.3f * p.x + 0.4f);
  if (p.y <= nearTop) {
    // Each 0.35 cell has one flower, pushed sideways by at most a quarter cell. That 0.0875 plus
    // the radius of 0.05 stays within the half cell of 0.175, so testing the point's own cell is
    // enough.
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
  // The cosine peaks ten times a turn, giving ten rays. As ten is a whole number, the jump in
  // atan2 leaves no seam.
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
  // Repeats the numbers of Scene01's tree, roof, chimney and walls, so a shape moved there must be
  // moved here too. The door and windows lie within the walls and need no test.
  return inCircle({1.05f, -0.15f}, 0.62f) || inCircle({0.7f, -0.45f}, 0.4f) || inCircle({1.4f, -0.5f}, 0.38f) ||
         inBox(0.95f, -2.05f, 1.17f, -0.6f) || (p.y >= -0.1f && p.y <= 0.9f && std::abs(p.x + 0.8f) <= 0.95f * (1 - roofT)) ||
         inBox(-0.45f, 0.15f, -0.25f, 0.75f) || inBox(-1.55f, -1.65f, -0.05f, -0.1f);
}

}  // namespace make_pictures
