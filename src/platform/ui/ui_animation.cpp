/*
 * Turns clip data into tracks and writes their curve values onto game objects. Parsing checks the
 * shape of the JSON and returns deferred builders that fill in the clip later. At run time the
 * player binds each track to an object once, then each update advances the play time, folds it
 * into the clip and sets one axis or alpha per track. Binding must come before evaluation, so
 * Evaluate binds by itself if needed.
 */
#include "platform/ui/ui_animation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/tween.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_group.h"

namespace rulo {
namespace {

const ComponentRegistration<UiAnimation> kRegistration("UiAnimation", [](FieldTable<UiAnimation>& f) {
  f.Add("clip", &UiAnimation::clip);
  f.Add("speed", &UiAnimation::speed);
  f.Add("playing", &UiAnimation::playing);
});

// Built on the first call and shared by all later ones. The strings are the property names
// accepted in the data.
const FieldTable<UiAnimationTrack>& TrackFields() {
  static const FieldTable<UiAnimationTrack> table = [] {
    FieldTable<UiAnimationTrack> t;
    t.Add("path", &UiAnimationTrack::path);
    t.AddEnum("property", &UiAnimationTrack::property,
              {{"localPosition.x", UiAnimatedProperty::PositionX}, {"localPosition.y", UiAnimatedProperty::PositionY},
               {"localPosition.z", UiAnimatedProperty::PositionZ}, {"localScale.x", UiAnimatedProperty::ScaleX},
               {"localScale.y", UiAnimatedProperty::ScaleY}, {"localScale.z", UiAnimatedProperty::ScaleZ},
               {"localRotation.x", UiAnimatedProperty::RotationX}, {"localRotation.y", UiAnimatedProperty::RotationY},
               {"localRotation.z", UiAnimatedProperty::RotationZ}, {"alpha", UiAnimatedProperty::Alpha}});
    t.Add("curve", &UiAnimationTrack::curve);
    return t;
  }();
  return table;
}

const FieldTable<UiAnimationClip>& ClipFields() {
  static const FieldTable<UiAnimationClip> table = [] {
    FieldTable<UiAnimationClip> t;
    t.Add("length", &UiAnimationClip::length);
    t.AddEnum("wrap", &UiAnimationClip::wrap,
              {{"Once", UiAnimationWrap::Once}, {"Loop", UiAnimationWrap::Loop}, {"PingPong", UiAnimationWrap::PingPong}});
    t.Add("tracks", &UiAnimationClip::tracks);
    return t;
  }();
  return table;
}

// A group wins over a graphic on the same object. With neither the result is null, and the alpha
// track does nothing.
AlphaTarget* AlphaOf(GameObject& object) {
  if (UiGroup* group = object.GetComponent<UiGroup>()) return group;
  return object.GetComponent<UiGraphic>();
}

}  // namespace

template <>
struct FieldCodec<UiAnimationTrack> {
  static Deferred<UiAnimationTrack> Read(const Json& json, ParseContext& context) {
    if (!json.is_object()) context.Fail("a track {\"path\", \"property\", \"curve\"}", json);
    auto fields = TrackFields().List().Read(json, context, "UiAnimationTrack");
    // The parsed fields move into the closure, and each call starts from a default track, so
    // fields absent from the data keep their defaults.
    return [fields = std::move(fields)](const BuildScope& scope) {
      UiAnimationTrack track;
      for (const auto& f : fields) f(&track, scope);
      return track;
    };
  }
};

Deferred<UiAnimationClip> FieldCodec<UiAnimationClip>::Read(const Json& json, ParseContext& context) {
  if (!json.is_object()) context.Fail("a clip {\"length\", \"wrap\", \"tracks\"}", json);
  if (json.contains("length")) {
    ParseContext::Step step(context, "length");
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths;
    // Sample divides time by this length.
    if (!(data::ReadFloat(json.at("length"), context) > 0)) context.Fail("a length above 0 seconds", json.at("length"));
  }
  auto fields = ClipFields().List().Read(json, context, "UiAnimationClip");
  return [fields = std::move(fields)](const BuildScope& scope) {
    UiAnimationClip clip;
    for (const auto& f : fields) f(&clip, scope);
    return clip;
  };
}

// A length that is not positive, or a play time that is infinite or NaN, gives 0, which also keeps
// fmod from a zero divisor.
float UiAnimationClip::Sample(float playTime) const {
  if (!(length > 0) || !std::isfinite(playTime)) return 0;
  switch (wrap) {
    case UiAnimationWrap::Once:
      return std::fmin(std::fmax(playTime, 0.0f), length);
    case UiAnimationWrap::Loop: {
      float t = std::fmod(playTime, length);
      // fmod keeps the sign of the play time, so backward play needs the shift: with length 2,
      // -0.5 becomes 1.5. A time of exactly 2 gives 0, the start of the clip.
      return t < 0 ? t + length : t;
    }
    case UiAnimationWrap::PingPong: {
      float t = std::fmod(playTime, 2 * length);
      if (t < 0) t += 2 * length;
      // One cycle is there and back, twice the length. With length 2, time 3 is past the turn and
      // gives 4 - 3 = 1; time -1 first becomes 3 and also gives 1.
      return t <= length ? t : 2 * length - t;
    }
  }
  return 0;
}

// Adds an entry even when the child is not found, because Evaluate pairs tracks and targets by
// index. The path is looked up only here, so a child created or renamed afterwards is not picked
// up.
void UiAnimation::Bind() {
  targets_.clear();
  for (const UiAnimationTrack& track : clip.tracks) {
    GameObject* target = track.path.empty() ? &Object() : Object().FindChild(track.path);
    targets_.push_back({Handle<GameObject>(target), target ? target->LocalEulerAngles() : Vec3(0)});
  }
  bound_ = true;
}

void UiAnimation::OnFirstFrame() {
  if (!bound_) Bind();
}

void UiAnimation::OnUpdate() {
  // The play time is not clamped to the clip; Sample does the folding. A Once clip of length 2
  // left running to 5 holds its end pose, and at speed -1 keeps holding it for 3 more seconds.
  if (playing) time_ += GetEngine().Time().deltaTime * speed;
  // Runs while paused too, so the animated values are rewritten each update and changes made to
  // them elsewhere do not last.
  Evaluate();
}

void UiAnimation::Seek(float playTime) {
  time_ = playTime;
  Evaluate();
}

void UiAnimation::Evaluate() {
  if (!bound_) Bind();
  const float t = ClipTime();
  // The second bound keeps the index inside the bound targets if tracks were added to the clip
  // after binding.
  for (std::size_t i = 0; i < clip.tracks.size() && i < targets_.size(); ++i) {
    GameObject* target = targets_[i].target.Get();
    if (!target) continue;
    const float v = clip.tracks[i].curve.Evaluate(t);
    auto setAxis = [](Vec3 vec, int axis, float value) {
      vec[axis] = value;
      return vec;
    };
    switch (const UiAnimatedProperty p = clip.tracks[i].property) {
      case UiAnimatedProperty::PositionX:
      case UiAnimatedProperty::PositionY:
      case UiAnimatedProperty::PositionZ:
        // The subtraction turns the property into an axis index, 0 to 2, and relies on X, Y and Z
        // standing together in that order in the enum. The other two axes keep their current
        // values.
        target->SetLocalPosition(setAxis(target->LocalPosition(), int(p) - int(UiAnimatedProperty::PositionX), v));
        break;
      case UiAnimatedProperty::ScaleX:
      case UiAnimatedProperty::ScaleY:
      case UiAnimatedProperty::ScaleZ:
        target->SetLocalScale(setAxis(target->LocalScale(), int(p) - int(UiAnimatedProperty::ScaleX), v));
        break;
      case UiAnimatedProperty::RotationX:
      case UiAnimatedProperty::RotationY:
      case UiAnimatedProperty::RotationZ: {
        // Angles are kept here, not read back from the rotation, so that several axes animate apart.
        Vec3& euler = targets_[i].baseEuler;
        euler[int(p) - int(UiAnimatedProperty::RotationX)] = v;
        // Every track on the same object gets the new angles. From (0, 0, 0), an x track giving 30
        // stores (30, 0, 0) for the z track as well, which then sets (30, 0, 90) instead of
        // dropping the x turn.
        for (std::size_t j = 0; j < targets_.size(); ++j)
          if (targets_[j].target == target) targets_[j].baseEuler = euler;
        target->SetLocalEulerAngles(euler);
        break;
      }
      case UiAnimatedProperty::Alpha:
        if (AlphaTarget* alpha = AlphaOf(*target)) alpha->SetAlpha(v);
        break;
    }
  }
}

}  // namespace rulo
