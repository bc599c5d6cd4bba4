// Multi-target camera framing: the camera pose from which a set of targets fills the view, for a
// given viewing direction (pitch, yaw, roll) and margins around the framed span.
//
// The camera looks along the local -Z of its rotation R with +Y up. The targets are turned into R's
// frame; a projection plane lies 3 units beyond the farthest of them; each target's view cone is cut
// by that plane and the union of the cuts, widened by the margins, is the span to frame. The camera
// stands on R's +Z side of the plane, far enough to see the whole span both ways.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {

class Camera;

struct PositionAndRotation {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
};

struct FramingMargins {
  float left = 0;
  float right = 0;
  float up = 0;
  float down = 0;
};

// How far beyond the farthest target the projection plane lies.
inline constexpr float kFramingPlaneOffset = 3;

// The framing pose for targets in world space; none without targets. eulerDegrees is (pitch, yaw,
// roll) as (x, y, z) angles; verticalFovDegrees and aspect (width over height) are the camera's.
std::optional<PositionAndRotation> FrameTargets(std::span<const Vec3> targets, Vec3 eulerDegrees,
                                                float verticalFovDegrees, float aspect,
                                                const FramingMargins& margins);

// The framing utility on a camera's object: its parameters, its camera and its target objects.
class CameraFraming : public Component {
 public:
  float pitch = 0;
  float yaw = 0;
  float roll = 0;
  float paddingLeft = 0;
  float paddingRight = 0;
  float paddingUp = 0;
  float paddingDown = 0;
  // Screen pixels at the top and at the bottom of the view that the targets keep out of (a HUD's row): the
  // targets are framed by the same rule for the band between, and the view turns up just as far as the top
  // strip needs when it is the wider one.
  float clearTopPixels = 0;
  float clearBottomPixels = 0;
  Handle<rulo::Camera> camera;            // this object's camera when empty
  std::vector<Handle<GameObject>> targets;  // destroyed and hidden ones are left out

  // The pose that frames the shown targets now; the camera's own position (with the framing
  // rotation) when none is shown.
  PositionAndRotation TargetPositionAndRotation() const;
  // World positions of the targets taken into account.
  std::vector<Vec3> TargetPositions() const;

  std::string_view TypeName() const override { return "CameraFraming"; }

 private:
  const rulo::Camera* FramedCamera() const;
};

}  // namespace rulo
