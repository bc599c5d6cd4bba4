// A roll under the player's hand: accepting or refusing a touch, the opening and closing animation,
// the continuous haptic while it moves, and the reports of finished moves to the level.
#include <algorithm>
#include <cmath>

#include "core/m_level.h"
#include "core/manager_lookup.h"
#include "economy/feedback_moments.h"
#include "economy/m_haptic.h"
#include "platform/geometry/physics.h"
#include "puzzle/level.h"
#include "puzzle/play_rules.h"
#include "puzzle/probe_frame.h"
#include "puzzle/rulo.h"

namespace rulo {
namespace {

// Units of the reference node's travel per second.
constexpr float kToggleSpeed = 20;
// The blocking probes start this far above the draped strip.
constexpr float kProbeLift = 0.5f;
// Fractions of the strip's width probed, in order: centre line, then both edges.
constexpr float kProbeWidthFractions[] = {0.0f, -0.49f, 0.49f};
// The refusal shake.
constexpr Vec3 kShakeStrength{5, 0, 0};
constexpr float kShakeSeconds = 0.5f;
constexpr float kShakeVibrato = 10;
constexpr float kShakeElasticity = 1;

M_Haptic* Haptic() { return LookUpManager(M_Haptic::II, "M_Haptic", WhenMissing::ReturnNothing); }

// The level the roll reports to: the current one, else the one it lies in.
Level* ReportLevel(const GameObject& roll) {
  if (M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing))
    if (Level* current = levels->CurrentLevel.Get()) return current;
  return roll.GetComponentInParent<Level>();
}

// The end of an opening or closing: the collider takes the final shape, the mesh stops re-deforming
// and the level hears of it.
void ReportFinishedMove(Rulo& roll, bool opened) {
  roll.RefreshBounds();
  if (BendModifier* bend = roll.bendModifier.Get()) bend->alwaysChanging = false;
  Level* level = ReportLevel(roll.Object());
  M_Haptic* haptic = Haptic();
  RaiseMoment(opened ? Moment::RuloOpened : Moment::RuloClosed);
  if (opened) {
    if (level) level->LevelCompleteCheck(roll.Object().Name());
    if (haptic) {
      haptic->ContinuousHapticsStop();
      haptic->HapticRuloOpened();
    }
  } else {
    if (level) level->RemoveListItem(roll.Object().Name());
    if (haptic) {
      haptic->ContinuousHapticsStop();
      haptic->HapticRuloClosed();
    }
  }
}

}  // namespace

void Rulo::FingerDown() {
  M_Haptic* haptic = Haptic();
  // Only an open roll is checked for cover: a closed one unrolls over whatever lies there.
  const bool covered = IsOpen && !PositionCheck();
  IsLocked = !PlayRules::MayMove(IsOpen, covered);
  if (IsLocked) return;
  if (haptic) haptic->HapticTrueRuloDown();
  // The drape curve for the coming unrolling.
  if (!IsOpen) RefreshCurve();
}

void Rulo::FingerUp() { Toggle(); }

void Rulo::Tap() { Toggle(); }

bool Rulo::PositionCheck() {
  GameObject* probe = calculatePoint.Get();
  if (!probe) return true;  // not built yet: nothing can be found on it
  const Vec3 size = deformHost ? deformHost->Bounds().Size() : Vec3(0);
  const CurveDeformModifier* curve = curveDeform.Get();
  Physics& physics = GetEngine().Service<Physics>();
  const std::uint32_t mask = GetEngine().DefaultRaycastMask();
  const std::vector<float> times = drape::SampleTimes();
  ProbeFrame frame(probe);
  // A shake's tilt would dip a strip under the one it lies on.
  const std::vector<std::pair<GameObject*, Quat>> shaken = RestShakenRolls(true);
  const auto restore = [&] {
    for (const auto& [roll, rotation] : shaken) roll->SetRotation(rotation);
  };

  for (float fraction : kProbeWidthFractions) {
    for (float t : times) {
      const float lift = curve ? curve->GetCurve().Evaluate(t) : tempCurve.Evaluate(t);
      Ray ray;
      ray.origin = frame.Place({fraction * size.x, lift + kProbeLift, size.z * (t - 0.5f)});
      ray.direction = {0, 0, -1};
      // The first thing hit that this strip does not lie under; a later roll still rolled was draped under.
      const std::optional<RaycastHit> first = FirstHitNotUnder(physics, ray, kInfiniteDistance, mask);
      if (!first || first->object == &Object()) continue;
      const RaycastHit& hit = *first;
      // Below the strip's own face: the probe passed beside the strip (the first probes lie on its very end) and met
      // what the strip is draped over, one clearance under its face, not on top of it.
      if (hit.point.z < ray.origin.z - kProbeLift - 0.5f * drape::kClearance) continue;
      frame.LeaveAtLastPlace();
      restore();
      // Refused, whatever lies on top; only a roll can be shaken.
      if (hit.object)
        if (Rulo* covering = hit.object->GetComponent<Rulo>()) ShakeRulo(covering);
      if (M_Haptic* haptic = Haptic()) haptic->HapticWrongRuloDown();
      RaiseMoment(Moment::RuloRefused);
      return false;
    }
  }
  frame.LeaveAtLastPlace();
  restore();
  return true;
}

void Rulo::ShakeRulo(Rulo* _ruloGO) {
  if (!_ruloGO) return;
  _ruloGO->WrongRuloPunch.Kill();
  // From the rest pose, so that repeated refusals do not add up.
  _ruloGO->Object().SetEulerAngles(_ruloGO->BeginEulerAngles);
  _ruloGO->WrongRuloPunch =
      Tween::PunchRotation(&_ruloGO->Object(), kShakeStrength, kShakeSeconds, kShakeVibrato, kShakeElasticity);
}

void Rulo::RuloTweenKill() { RuloTween.Kill(); }

void Rulo::Toggle() {
  if (IsLocked) return;
  GameObject* reference = OffsetReferans.Get();
  const GameObject* rolledEnd = BoundMin.Get();
  const GameObject* unrolledEnd = BoundMax.Get();
  if (!reference || !rolledEnd || !unrolledEnd) return;  // not built: there is nothing to move yet

  if (M_Haptic* haptic = Haptic()) haptic->ContinuousHapticsStart();
  RuloTween.Kill();
  const bool opening = !IsOpen;
  IsOpen = opening;
  const float endZ = (opening ? unrolledEnd : rolledEnd)->LocalPosition().z;

  const Handle<Rulo> self(this);
  RuloTween = Tween::LocalMove(reference, {0, 0, endZ}, kToggleSpeed)
                  .SetSpeedBased()
                  .SetEase(Ease::Linear)
                  .LinkTo(&Object())
                  .OnUpdate([self] {
                    Rulo* roll = self.Get();
                    if (!roll) return;
                    roll->ApplyBendOffset();
                    roll->RefreshBounds();
                    roll->OffsetReferansChanged();
                  })
                  .OnComplete([self, opening] {
                    if (Rulo* roll = self.Get()) ReportFinishedMove(*roll, opening);
                  });
}

void Rulo::OffsetReferansChanged() {
  const GameObject* reference = OffsetReferans.Get();
  const GameObject* rolledEnd = BoundMin.Get();
  const GameObject* unrolledEnd = BoundMax.Get();
  if (!reference || !rolledEnd || !unrolledEnd) return;
  const float rolledZ = rolledEnd->LocalPosition().z;
  const float span = rolledZ - unrolledEnd->LocalPosition().z;
  const float percent = (rolledZ + reference->LocalPosition().z) / span;
  // A strip of no length has no progress to tell.
  const float clamped = std::isfinite(percent) ? std::clamp(percent, 0.0f, 1.0f) : 0.0f;
  if (M_Haptic* haptic = Haptic()) haptic->RuloContinuousHapticsUpdate(clamped);
}

}  // namespace rulo
