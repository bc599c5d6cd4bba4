// Vector, rotation and colour types shared by the engine and the game.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rulo {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

// Rotation from angles in degrees: Ry(y) * Rx(x) * Rz(z), roll about Z first, then pitch, then yaw.
Quat QuatFromEuler(Vec3 degrees);
// Angles in degrees, each in [0, 360), that give back the rotation through QuatFromEuler.
Vec3 EulerFromQuat(Quat q);
// A rotation of the given degrees about an axis.
Quat QuatAngleAxis(float degrees, Vec3 axis);
// Wraps an angle in degrees into [0, 360).
float WrapDegrees(float degrees);

inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Color Lerp(Color a, Color b, float t);

}  // namespace rulo
