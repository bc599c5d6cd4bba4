#include "platform/base/math.h"

#include <cmath>

namespace rulo {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

float WrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped -= 360.0f;  // fmod of a tiny negative can round up to 360
  return wrapped;
}

Quat QuatAngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis)); }

Quat QuatFromEuler(Vec3 degrees) {
  const Quat ry = QuatAngleAxis(degrees.y, {0, 1, 0});
  const Quat rx = QuatAngleAxis(degrees.x, {1, 0, 0});
  const Quat rz = QuatAngleAxis(degrees.z, {0, 0, 1});
  return ry * rx * rz;
}

Vec3 EulerFromQuat(Quat q) {
  // Matrix of Ry*Rx*Rz: m[2][1] (row 1, column 2 in glm's column-major) is -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sinX = -m[2][1];
  float x, y, z;
  if (std::fabs(sinX) < 0.99999f) {
    x = std::asin(sinX);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the yaw into the roll.
    x = sinX > 0 ? 1.5707963f : -1.5707963f;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace rulo
