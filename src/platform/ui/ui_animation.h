// The animation player: plays an authored clip of keyed curves on the local position, scale, rotation
// (Euler degrees) and alpha of its object and of named children, at a speed that can be set. Speed 0
// holds the pose; a negative speed plays backwards. It advances with scaled time in its update.
//
//   {"type": "UiAnimation", "speed": 1, "clip": {"length": 2, "wrap": "PingPong", "tracks": [
//     {"path": "Arrow", "property": "localPosition.x", "curve": {"keys": [[0, -350], [2, 350]]}}]}}
#pragma once

#include <string>
#include <vector>

#include "platform/base/curve.h"
#include "platform/base/engine.h"
#include "platform/data/scene_data.h"

namespace rulo {

enum class UiAnimatedProperty {
  PositionX, PositionY, PositionZ,
  ScaleX, ScaleY, ScaleZ,
  RotationX, RotationY, RotationZ,
  Alpha,  // the object's group visibility, else its image or label
};

enum class UiAnimationWrap { Once, Loop, PingPong };

struct UiAnimationTrack {
  std::string path;  // below the player's object; "" is the object itself
  UiAnimatedProperty property = UiAnimatedProperty::PositionX;
  Curve curve;
};

struct UiAnimationClip {
  float length = 1;  // seconds
  UiAnimationWrap wrap = UiAnimationWrap::Loop;
  std::vector<UiAnimationTrack> tracks;
  // The clip's own time (within [0, length]) at a playing time.
  float Sample(float playTime) const;
};

template <>
struct FieldCodec<UiAnimationClip> {
  static Deferred<UiAnimationClip> Read(const Json& json, ParseContext& context);
};

class UiAnimation : public Component {
 public:
  UiAnimationClip clip;
  float speed = 1;
  bool playing = true;

  // Seconds played (times the speed), and where that falls in the clip.
  float PlayTime() const { return time_; }
  float ClipTime() const { return clip.Sample(time_); }
  void SetSpeed(float s) { speed = s; }
  // Jumps to a playing time and shows that pose at once.
  void Seek(float playTime);
  // Shows the pose of the current time at once.
  void Evaluate();

  std::string_view TypeName() const override { return "UiAnimation"; }

 protected:
  void OnFirstFrame() override;
  void OnUpdate() override;

 private:
  struct Bound {
    Handle<GameObject> target;
    Vec3 baseEuler{0, 0, 0};
  };
  void Bind();

  float time_ = 0;
  bool bound_ = false;
  std::vector<Bound> targets_;  // one per track
};

}  // namespace rulo
