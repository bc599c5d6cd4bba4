/*
 * Works out where a camera must stand, and how it must be turned, so that a group of points fills
 * its view. FrameTargets is the pure geometry: it turns the points into the view's frame, measures
 * the span they need on a plane behind them, and backs away until that span fits.
 * TargetPositionAndRotation feeds it the component's live targets and camera values. When screen
 * strips must stay clear, it frames for the narrower band first and then tilts the result.
 */
#include "platform/render/camera_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/render.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<CameraFraming> kRegistration("CameraFraming", [](FieldTable<CameraFraming>& f) {
  f.Add("pitch", &CameraFraming::pitch);
  f.Add("yaw", &CameraFraming::yaw);
  f.Add("roll", &CameraFraming::roll);
  f.Add("paddingLeft", &CameraFraming::paddingLeft);
  f.Add("paddingRight", &CameraFraming::paddingRight);
  f.Add("paddingUp", &CameraFraming::paddingUp);
  f.Add("paddingDown", &CameraFraming::paddingDown);
  f.Add("clearTopPixels", &CameraFraming::clearTopPixels);
  f.Add("clearBottomPixels", &CameraFraming::clearBottomPixels);
  f.Add("camera", &CameraFraming::camera);
  f.Add("targets", &CameraFraming::targets);
});

constexpr float kDefaultFov = 60;

}  // namespace

std::optional<PositionAndRotation> FrameTargets(std::span<const Vec3> targets, Vec3 eulerDegrees,
                                                float verticalFovDegrees, float aspect,
                                                const FramingMargins& margins) {
  if (targets.empty()) return std::nullopt;
  const Quat rotation = QuatFromEuler(eulerDegrees);
  // Only the rotation is undone, with no translation, so multiplying by the same rotation at the
  // end brings the result back to world space.
  const Quat toFrame = glm::inverse(rotation);

  std::vector<Vec3> turned;
  turned.reserve(targets.size());
  for (const Vec3& target : targets) turned.push_back(toFrame * target);

  // The view runs along -Z, so "beyond the farthest" is below the smallest z.
  float nearestZ = std::numeric_limits<float>::max();
  for (const Vec3& p : turned) nearestZ = std::min(nearestZ, p.z);
  // Puts every target at least 3 units in front of the plane, so each d below is positive.
  const float planeZ = nearestZ - kFramingPlaneOffset;

  const float tanHalfV = std::tan(glm::radians(verticalFovDegrees) * 0.5f);
  const float tanHalfH = std::tan(std::atan(tanHalfV * aspect));

  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  float minY = minX, maxY = maxX;
  for (const Vec3& p : turned) {
    const float d = p.z - planeZ;
    minX = std::min(minX, p.x - d * tanHalfH);
    maxX = std::max(maxX, p.x + d * tanHalfH);
    minY = std::min(minY, p.y - d * tanHalfV);
    maxY = std::max(maxY, p.y + d * tanHalfV);
  }
  maxX += margins.right;
  minX -= margins.left;
  maxY += margins.up;
  minY -= margins.down;

  // The larger distance wins so that both spans fit. With a 90 degree view, aspect 1, one target
  // at depth 0 and margins of 1, the plane is at -3, the span runs from -4 to 4, and the camera
  // stands at -3 + 4 = 1. Both tangents must be above 0.
  const float distance = std::max(((maxX - minX) / 2) / tanHalfH, ((maxY - minY) / 2) / tanHalfV);
  const Vec3 local{(minX + maxX) / 2, (minY + maxY) / 2, planeZ + distance};
  return PositionAndRotation{rotation * local, rotation};
}

const Camera* CameraFraming::FramedCamera() const {
  // An assigned camera wins over the one on this object; the result may be null, and the caller
  // then uses a 60 degree view with aspect 1.
  if (const Camera* c = camera.Get()) return c;
  return GetComponent<Camera>();
}

std::vector<Vec3> CameraFraming::TargetPositions() const {
  std::vector<Vec3> positions;
  for (const auto& target : targets)
    if (const GameObject* t = target.Get(); t && t->ActiveInHierarchy()) positions.push_back(t->Position());
  return positions;
}

PositionAndRotation CameraFraming::TargetPositionAndRotation() const {
  const Camera* c = FramedCamera();
  const float fov = c ? c->fieldOfView : kDefaultFov;
  const float aspect = c ? c->Aspect() : 1.0f;
  const std::vector<Vec3> positions = TargetPositions();
  const Vec3 euler{pitch, yaw, roll};
  const FramingMargins margins{paddingLeft, paddingRight, paddingUp, paddingDown};
  const float screenHeight = static_cast<float>(GetEngine().Screen().height);
  const float top = std::max(clearTopPixels, 0.0f), bottom = std::max(clearBottomPixels, 0.0f);
  // Without strips the plain framing is enough, and a screen height of 0 must not reach the
  // divisions below.
  if (screenHeight <= 0 || top + bottom <= 0) {
    if (auto pose = FrameTargets(positions, euler, fov, aspect, margins)) return *pose;
    return {Object().Position(), QuatFromEuler(euler)};
  }
  // The band between the strips is a narrower view on the same axis: the same horizontal field, a vertical
  // one cut by both strips.
  const float kept = std::max(1 - (top + bottom) / screenHeight, 0.2f);
  const float tanHalf = std::tan(glm::radians(fov) / 2);
  // Halving a 90 degree view gives about 53 degrees, not 45, because the tangent is what scales.
  // Dividing the aspect by kept cancels the cut horizontally.
  const float bandFov = 2 * glm::degrees(std::atan(tanHalf * kept));
  auto pose = FrameTargets(positions, euler, bandFov, aspect / kept, margins);
  if (!pose) return {Object().Position(), QuatFromEuler(euler)};
  // Centred, the targets keep as far from the top as from the bottom; where the top strip is the wider one and
  // they reach into it, the view turns up until they clear it, never so far that they reach the bottom one.
  const Quat toView = glm::inverse(pose->rotation);
  float highest = -1, lowest = 1;  // in normalised view height
  for (const Vec3& p : positions) {
    const Vec3 local = toView * (p - pose->position);
    // A point level with the camera or behind it has no height in the view, and dividing by its
    // depth would fail or flip the sign.
    if (local.z >= 0) continue;
    const float y = local.y / (-local.z * tanHalf);
    highest = std::max(highest, y);
    lowest = std::min(lowest, y);
  }
  // With strips of 200 and 100 on a 1000 pixel screen the limits are 0.6 and -0.8; targets
  // reaching 0.7 and -0.7 give an excess of 0.1 and room of 0.1.
  const float overTop = highest - (1 - 2 * top / screenHeight);
  const float room = lowest - (-1 + 2 * bottom / screenHeight);
  const float shift = std::min(overTop, room);
  if (shift > 0) {
    // Heights are tangents, so the turn is a difference of two angles. Multiplying on the right
    // turns about the camera's own X axis, and its position stays put.
    const float tilt = std::atan(highest * tanHalf) - std::atan((highest - shift) * tanHalf);
    pose->rotation = pose->rotation * glm::angleAxis(tilt, Vec3(1, 0, 0));
  }
  return *pose;
}

}  // namespace rulo
