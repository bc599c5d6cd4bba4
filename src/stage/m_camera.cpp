/*
 * Glides the camera between a play and a reveal framing. The game events merely choose a preset
 * and send the target container on its way; after each update the framing's angles, paddings and
 * HUD bands are damped towards that preset, and the camera is placed at the pose the framing works
 * out. Level loading is held until the play framing has settled, so anything new that glides on
 * the way back belongs in AtRestInPlay as well.
 */
#include "stage/m_camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/m_level_loading.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"

namespace rulo {

// Presets are plain records inside M_Camera's data: {"Name": ..., "Pitch": ..., ...}.
template <>
struct FieldCodec<FramingPreset> {
  // Works in two stages: the JSON is parsed now, and the returned function builds a preset later,
  // when a scope exists. A new preset member has to be added to the field list here.
  static Deferred<FramingPreset> Read(const Json& json, ParseContext& context) {
    static const FieldList fields = [] {
      FieldTable<FramingPreset> f;
      f.Add("Name", &FramingPreset::Name);
      f.Add("Pitch", &FramingPreset::Pitch);
      f.Add("Yaw", &FramingPreset::Yaw);
      f.Add("Roll", &FramingPreset::Roll);
      f.Add("PaddingLeft", &FramingPreset::PaddingLeft);
      f.Add("PaddingRight", &FramingPreset::PaddingRight);
      f.Add("PaddingUp", &FramingPreset::PaddingUp);
      f.Add("PaddingDown", &FramingPreset::PaddingDown);
      f.Add("MoveSmoothTime", &FramingPreset::MoveSmoothTime);
      return f.List();
    }();
    std::vector<FieldApplier> appliers = fields.Read(json, context, "FramingPreset");
    // The appliers move into the closure because it outlives this call.
    return [appliers = std::move(appliers)](const BuildScope& scope) {
      FramingPreset preset;
      for (const auto& apply : appliers) apply(&preset, scope);
      return preset;
    };
  }
};

namespace {

const ComponentRegistration<M_Camera> kRegistration("M_Camera", [](FieldTable<M_Camera>& f) {
  f.Add("PresetIndex", &M_Camera::PresetIndex);
  f.Add("Presets", &M_Camera::Presets);
  f.Add("CameraFraming", &M_Camera::CameraFraming);
  f.Add("CameraTargetCont", &M_Camera::CameraTargetCont);
  f.Add("HudBand", &M_Camera::HudBand);
  f.Add("BottomBand", &M_Camera::BottomBand);
  f.Add("HudReferenceResolution", &M_Camera::HudReferenceResolution);
});

// Keeps the division in SmoothDamp finite when a preset gives a smooth time of 0.
constexpr float kMinSmoothTime = 0.0001f;
constexpr float kReadyMoveSeconds = 0.5f;
// As long as the picture's flight to the landing point: a slower pan leaves the frame empty behind it.
constexpr float kRevealMoveSeconds = 0.5f;
const Vec3 kPlayTargetPosition{0, 0, 0};
const Vec3 kRevealTargetPosition{0, 15, 0};

}  // namespace

// A critically damped spring, with k approximating exp(-x). From 0 to 10 at rest, with smoothTime
// 0.5 and deltaTime 0.25: omega 4, x 1, k about 0.368, result about 2.63, velocity about 14.7. The
// velocity carries over between calls, so each damped value needs its own. A deltaTime of 0 leaves
// the value where it is.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float step = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * step) * k;
  float result = target + (change + step) * k;
  // Stops an overshoot: going from 9 to 10, a result of 10.2 becomes exactly 10 and the velocity
  // is dropped.
  const bool passedGoingUp = target > current && result > target;
  const bool passedGoingDown = target <= current && result <= target;
  if (passedGoingUp || passedGoingDown) {
    result = target;
    velocity = 0;
  }
  return result;
}

// May return null, so callers have to check.
M_Camera* M_Camera::I() { return LookUpManager(II, "M_Camera", WhenMissing::ReturnNothing); }

void M_Camera::OnCreated() {
  II = Handle<M_Camera>(this);
  if (Presets.size() < 2)
    LogError(Object().Name() + ": M_Camera needs a play and a reveal preset, has " + std::to_string(Presets.size()));
  M_Observer::OnGameReady.Add(this, &M_Camera::GameReady);
  M_Observer::OnGameStart.Add(this, &M_Camera::GameStart);
  M_Observer::OnGameComplete.Add(this, &M_Camera::GameComplete);
  // The glide back from the reveal's framing happens behind the curtain.
  M_LevelLoading::HoldWhile(this, [camera = Handle<M_Camera>(this)] {
    // Once the camera is gone the handle yields nothing and the condition turns false, so loading
    // is not held for it.
    const M_Camera* self = camera.Get();
    return self && !self->AtRestInPlay();
  });
}

// Undoes each registration made in OnCreated; the two lists have to stay in step.
void M_Camera::OnDestroyed() {
  M_Observer::OnGameReady.Remove(this, &M_Camera::GameReady);
  M_Observer::OnGameStart.Remove(this, &M_Camera::GameStart);
  M_Observer::OnGameComplete.Remove(this, &M_Camera::GameComplete);
  M_LevelLoading::StopHolding(this);
}

void M_Camera::OnAfterUpdate() { RefreshPositionAndRotation(); }

void M_Camera::RefreshPositionAndRotation() {
  rulo::CameraFraming* framing = CameraFraming.Get();
  if (!framing) return;
  if (PresetIndex < 0 || static_cast<std::size_t>(PresetIndex) >= Presets.size()) {
    // Logged once per bad value, not on every frame.
    if (reportedBadIndex_ != PresetIndex)
      LogError(Object().Name() + ": PresetIndex " + std::to_string(PresetIndex) + " is outside the " +
               std::to_string(Presets.size()) + " presets; the camera stays where it is");
    reportedBadIndex_ = PresetIndex;
    return;
  }
  // Steer first, so that the pose asked for next reflects this frame's values.
  SteerTowards(Presets[static_cast<std::size_t>(PresetIndex)], GetEngine().Time().deltaTime);
  targetPositionAndRotation = framing->TargetPositionAndRotation();
  GameObject& camera = framing->Object();
  camera.SetPosition(targetPositionAndRotation.position);
  camera.SetRotation(targetPositionAndRotation.rotation);
}

// Needs a live CameraFraming, which the caller has checked. The velocities survive a change of
// preset, so a glide interrupted halfway bends towards its new goal without a jerk.
void M_Camera::SteerTowards(const FramingPreset& preset, float deltaTime) {
  rulo::CameraFraming& f = *CameraFraming.Get();
  const float t = preset.MoveSmoothTime;
  // Angles are damped as plain numbers without wrapping: from 350 to 10 the camera turns back
  // through 340 degrees.
  f.pitch = SmoothDamp(f.pitch, preset.Pitch, velA, t, deltaTime);
  f.roll = SmoothDamp(f.roll, preset.Roll, velB, t, deltaTime);
  f.yaw = SmoothDamp(f.yaw, preset.Yaw, velC, t, deltaTime);
  f.paddingDown = SmoothDamp(f.paddingDown, preset.PaddingDown, velD, t, deltaTime);
  f.paddingLeft = SmoothDamp(f.paddingLeft, preset.PaddingLeft, velE, t, deltaTime);
  f.paddingRight = SmoothDamp(f.paddingRight, preset.PaddingRight, velF, t, deltaTime);
  f.paddingUp = SmoothDamp(f.paddingUp, preset.PaddingUp, velG, t, deltaTime);
  // Only play has a HUD over the board; the reveal frames the picture in the whole view.
  hudWeight = SmoothDamp(hudWeight, PresetIndex == kPlayPreset ? 1.0f : 0.0f, velHudWeight, t, deltaTime);
  const ScreenState& screen = GetEngine().Screen();
  const float scale = HudScale();
  // The bands scale with the HUD, while the safe area is added unscaled. At weight 0.5, band 200,
  // scale 0.5 and inset 40 this gives 0.5 * (100 + 40) = 70.
  f.clearTopPixels = hudWeight * (HudBand * scale + screen.safeArea.top);
  f.clearBottomPixels = hudWeight * (BottomBand * scale + screen.safeArea.bottom);
}

bool M_Camera::AtRestInPlay() const {
  // Damping closes in on its goal ever more slowly, so rest means near enough: a pitch of 59.95
  // against 60 has settled, 59.8 has not.
  constexpr float kSettledDegrees = 0.1f, kSettledPadding = 0.005f, kSettledWeight = 0.005f;
  const rulo::CameraFraming* f = CameraFraming.Get();
  // Answering false here would hold loading for a glide that cannot happen.
  if (!f || Presets.size() <= static_cast<std::size_t>(kPlayPreset)) return true;  // nothing to glide
  if (PresetIndex != kPlayPreset) return false;
  // A move that started where it ends (the first level) glides nowhere.
  if (const GameObject* targets = CameraTargetCont.Get(); targets && glm::length(targets->Position() - kPlayTargetPosition) > 1e-3f)
    return false;
  const FramingPreset& p = Presets[static_cast<std::size_t>(PresetIndex)];
  const auto near = [](float a, float b, float within) { return std::fabs(a - b) <= within; };
  return near(f->pitch, p.Pitch, kSettledDegrees) && near(f->roll, p.Roll, kSettledDegrees) &&
         near(f->yaw, p.Yaw, kSettledDegrees) && near(f->paddingDown, p.PaddingDown, kSettledPadding) &&
         near(f->paddingLeft, p.PaddingLeft, kSettledPadding) && near(f->paddingRight, p.PaddingRight, kSettledPadding) &&
         near(f->paddingUp, p.PaddingUp, kSettledPadding) && near(hudWeight, 1, kSettledWeight);
}

float M_Camera::HudScale() const {
  const ScreenState& screen = GetEngine().Screen();
  // Without a usable reference size the bands count as screen pixels, and a division by zero is
  // avoided.
  if (HudReferenceResolution.x <= 0 || HudReferenceResolution.y <= 0) return 1;
  // The tighter axis decides: a 500 x 1500 screen against a 1000 x 2000 reference gives min(0.5,
  // 0.75) = 0.5.
  return std::min(screen.width / HudReferenceResolution.x, screen.height / HudReferenceResolution.y);
}

void M_Camera::GameReady() {
  // Nothing jumps here; the per-frame steering starts gliding towards the play preset from
  // wherever the framing stands.
  PresetIndex = kPlayPreset;
  MoveTargetCont(kPlayTargetPosition, kReadyMoveSeconds, GetEngine().Service<Tweens>().DefaultEase());
}

void M_Camera::GameComplete() { StartRoutine(RevealFraming()); }

// In step with the picture reveal: its swell and bounce take 1.75 s before the picture flies off.
Routine M_Camera::RevealFraming() {
  co_await Seconds(0.5f);
  co_await Seconds(0.5f);
  co_await Seconds(0.75f);
  // Preset and target change together, so the reframing and the pan start at the same moment.
  PresetIndex = kRevealPreset;
  MoveTargetCont(kRevealTargetPosition, kRevealMoveSeconds, Ease::Linear);
  co_await Seconds(kRevealMoveSeconds);
}

// The latest move wins: an earlier one still under way would pull the framed area back.
void M_Camera::MoveTargetCont(Vec3 worldPosition, float seconds, Ease ease) {
  targetContMove_.Kill();
  targetContMove_ = Tween::Move(CameraTargetCont.Get(), worldPosition, seconds).SetEase(ease);
}

}  // namespace rulo
