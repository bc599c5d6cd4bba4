/*
 * Turns the gestures of finger 0 into moves of one roll. Finger down does the deciding: it drops
 * the previous selection, picks by raycast, asks PlayRules whether play takes the touch, and
 * stores the roll, the lock flag and the finger's offset. The drag, stationary and release
 * handlers never pick again; they work from that stored state and ask PlayRules anew at each
 * event. The roll itself runs its animation and haptics, while this code places its reference node
 * and bend during a drag.
 */
#include "puzzle/rulo_control.h"

#include <cmath>

#include "core/m_level.h"
#include "core/manager_lookup.h"
#include "economy/m_haptic.h"
#include "platform/geometry/physics.h"
#include "platform/render/render.h"
#include "platform/data/scene_data.h"
#include "puzzle/level.h"
#include "puzzle/play_rules.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_tutorial.h"

namespace rulo {
namespace {

// Just the layer mask and the container are registered as fields; the selection, offset, flags and
// roll list are filled in at run time.
const ComponentRegistration<RuloControl> kRegistration("RuloControl", [](FieldTable<RuloControl>& f) {
  f.Add("RuloLayerMask", &RuloControl::RuloLayerMask);
  f.Add("RuloCont", &RuloControl::RuloCont);
});

constexpr float kPickDistance3D = 10000;
constexpr float kPickDistance2D = 1000;
// The bend point's fixed height component of the bend modifier's offset.
constexpr float kBendOffsetY = -0.18f;

// A missing level manager counts as an ordinary level, so no roll is held back.
bool OnTutorialLevel() {
  M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
  return levels && levels->IsTutorialLevel();
}

M_Haptic* Haptic() { return LookUpManager(M_Haptic::II, "M_Haptic", WhenMissing::ReturnNothing); }

std::optional<Ray> CameraRay(Vec2 screenPos) {
  const Camera* camera = Camera::Main();
  if (!camera) return std::nullopt;
  return camera->ScreenPointToRay(screenPos);
}

}  // namespace

int RuloControl::RuloCount() const {
  const GameObject* cont = RuloCont.Get();
  return cont ? static_cast<int>(cont->ChildCount()) : 0;
}

void RuloControl::OnFirstFrame() {
  AllRulo.clear();
  // The order of the children matters: the first one becomes the tutorial roll below.
  if (const GameObject* cont = RuloCont.Get())
    for (GameObject* child : cont->Children()) AllRulo.emplace_back(child->GetComponent<Rulo>());
  if (OnTutorialLevel() && !AllRulo.empty())
    if (Rulo* first = AllRulo.front().Get()) first->IsTutorialRulo = true;
}

void RuloControl::OnShown() {
  // Each handler added here has its counterpart in OnHidden; a new gesture must be entered in
  // both, or a hidden control would go on receiving it.
  Gestures::FingerDown.Add(this, &RuloControl::FingerDown);
  Gestures::FingerUp.Add(this, &RuloControl::FingerUp);
  Gestures::DragBegin.Add(this, &RuloControl::DragBegin);
  Gestures::DragMove.Add(this, &RuloControl::DragMove);
  Gestures::FingerStationary.Add(this, &RuloControl::FingerStationary);
}

void RuloControl::OnHidden() {
  Gestures::FingerDown.Remove(this, &RuloControl::FingerDown);
  Gestures::FingerUp.Remove(this, &RuloControl::FingerUp);
  Gestures::DragBegin.Remove(this, &RuloControl::DragBegin);
  Gestures::DragMove.Remove(this, &RuloControl::DragMove);
  Gestures::FingerStationary.Remove(this, &RuloControl::FingerStationary);
}

bool RuloControl::AnyRuloAnimating() const {
  for (const Handle<Rulo>& handle : AllRulo)
    if (const Rulo* roll = handle.Get(); roll && roll->RuloTween.IsActive()) return true;
  return false;
}

void RuloControl::FingerDown(const Gesture& gesture) {
  if (gesture.index != 0) return;
  // A new gesture: a roll refused or left by an earlier one must not be dragged or toggled by it.
  SelectedRulo.Reset();
  Rulo* roll = RollUnder(gesture.position);
  if (roll) CountTap();  // a tap whatever becomes of it
  const PlayPhase phase = PlayPhase::Now();
  // Leaving here keeps the old lock flag, which does no harm: the selection is already empty, so
  // the later handlers find no roll.
  if (!PlayRules::IsPlayOn(phase)) return;
  // Decided afresh for each finger down during play, which also lifts a lock left by a refused
  // gesture.
  isControlLocked = !PlayRules::TakesTouch(phase, AnyRuloAnimating());
  if (isControlLocked || !roll) return;

  // Selected before admission: a roll refused on a tutorial level stays selected, and the lock set
  // by the refusal is what the later handlers pass to PlayRules.
  SelectedRulo = Handle<Rulo>(roll);
  if (!AdmitOnTutorialLevel(*roll)) return;

  if (BendModifier* bend = roll->bendModifier.Get()) bend->alwaysChanging = true;
  // Sets the roll's IsLocked, which the drag and release handlers read; a covered open roll may be
  // refused here even though this control accepted the touch.
  roll->FingerDown();
  isTap = true;
  const GameObject* reference = roll->OffsetReferans.Get();
  const std::optional<Vec3> onBoard = GetWorldPos(gesture.position);
  // With the finger at (2, 5, 0) and the node at (1, 3, 0) the offset is (1, 2, 0); a drag to (4,
  // 5, 0) then puts the node at (3, 3, 0) instead of jumping under the finger.
  deltaPos = reference && onBoard ? *onBoard - reference->Position() : Vec3(0);
}

bool RuloControl::AdmitOnTutorialLevel(Rulo& roll) {
  const bool tutorialLevel = OnTutorialLevel();
  if (!PlayRules::AdmitsOnTutorialLevel(tutorialLevel, roll.IsTutorialRulo)) {
    isControlLocked = true;
    return false;
  }
  // Runs once per level: the loop below sets the same flag on the other rolls, so touching one of
  // them later does not enter again.
  if (tutorialLevel && !roll.isTutorialRuloDestroy) {
    roll.isTutorialRuloDestroy = true;
    if (RuloTutorial* hand = roll.CurrentRuloTutorial.Get()) hand->DestroyedTutorial();
    // The tutorial roll has been touched: every roll is free for the rest of the level.
    for (const Handle<Rulo>& handle : AllRulo)
      if (Rulo* other = handle.Get()) {
        other->IsTutorialRulo = true;
        other->isTutorialRuloDestroy = true;
      }
  }
  return true;
}

Rulo* RuloControl::RollUnder(Vec2 screenPos) const {
  GameObject* picked = PickObject(screenPos);
  return picked && picked->CompareTag("Rulo") ? picked->GetComponent<Rulo>() : nullptr;
}

void RuloControl::CountTap() {
  if (Level* level = GetComponent<Level>()) level->Rules().CountTap();
}

// Checked again at every event, so a change of phase in mid-gesture can end the dragging without a
// new finger down.
Rulo* RuloControl::AcceptedRulo(const Gesture& gesture) const {
  Rulo* roll = gesture.index == 0 ? SelectedRulo.Get() : nullptr;
  return roll && PlayRules::FollowsFinger(PlayPhase::Now(), isControlLocked, roll->IsLocked) ? roll : nullptr;
}

void RuloControl::DragBegin(const Gesture& gesture) {
  if (!AcceptedRulo(gesture)) return;
  if (M_Haptic* haptic = Haptic()) haptic->ContinuousHapticsStart();
}

void RuloControl::DragMove(const Gesture& gesture) {
  Rulo* roll = AcceptedRulo(gesture);
  if (!roll) return;
  GameObject* reference = roll->OffsetReferans.Get();
  const std::optional<Vec3> onBoard = GetWorldPos(gesture.position);
  if (!reference || !onBoard) return;
  // Unbounded: the node follows the finger anywhere on the board, keeping its offset from it.
  reference->SetPosition(*onBoard - deltaPos);
  // Read after the node has been moved, since the bend follows its new local z: at z = -3 the
  // offset is (3, -0.18, 0).
  if (BendModifier* bend = roll->bendModifier.Get()) bend->SetOffset({-reference->LocalPosition().z, kBendOffsetY, 0});
  roll->OffsetReferansChanged();
  // The first move of a gesture stops an opening or closing still running, which would otherwise
  // pull the node away from the finger.
  if (isTap) roll->RuloTweenKill();
  isTap = false;
}

void RuloControl::FingerStationary(const Gesture& gesture) {
  if (Rulo* roll = AcceptedRulo(gesture)) roll->OffsetReferansChanged();
}

void RuloControl::FingerUp(const Gesture& gesture) {
  // The release asks only that the level runs: a completion reached during the gesture does not hold it back.
  Rulo* roll = gesture.index == 0 ? SelectedRulo.Get() : nullptr;
  // Tap and drag end alike: isTap is not asked, and the roll toggles from wherever the drag left
  // its node.
  if (!roll || !PlayRules::ReleaseToggles(PlayPhase::Now(), isControlLocked, roll->IsLocked)) return;
  roll->FingerUp();
  SelectedRulo.Reset();
}

GameObject* RuloControl::PickObject(Vec2 screenPos) const {
  const std::optional<Ray> ray = CameraRay(screenPos);
  if (!ray) return nullptr;
  Physics& physics = GetEngine().Service<Physics>();
  RaycastHit hit;
  // A 3D hit wins even when a 2D collider lies nearer, because the 2D test runs only after the 3D
  // one finds nothing.
  if (physics.Raycast(*ray, hit, kPickDistance3D, RuloLayerMask)) return hit.object;
  const RaycastHit2D hit2D = physics.GetRayIntersection2D(*ray, kPickDistance2D, RuloLayerMask);
  return hit2D ? hit2D.object : nullptr;
}

std::optional<Vec3> RuloControl::GetWorldPos(Vec2 screenPos) const {
  const std::optional<Ray> ray = CameraRay(screenPos);
  if (!ray || ray->direction.z == 0) return std::nullopt;
  // Solves origin.z + t * direction.z = 0. A camera at z = -10 with direction z 0.5 gives t = 20.
  // A nearly parallel ray can overflow to infinity, which the next check turns into no point.
  const Vec3 point = ray->origin + ray->direction * (-ray->origin.z / ray->direction.z);
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  return point;
}

}  // namespace rulo
