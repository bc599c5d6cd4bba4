// The completion reveal of the full picture: it is shown, swells in thickness and settles with a
// bounce, flies onto the landing point while the silhouette fades, and then sways until the level goes.
#include "core/m_level.h"
#include "core/manager_lookup.h"
#include "economy/feedback_moments.h"
#include "economy/m_haptic.h"
#include "platform/geometry/deform.h"
#include "platform/geometry/physics.h"
#include "platform/base/tween.h"
#include "puzzle/full_sprite_cont.h"
#include "puzzle/level.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"
#include "stage/m_cylinder.h"
#include "stage/m_particle.h"

namespace rulo {
namespace {

const Vec3 kCylinderRevealScale{50, 50, 50};
const Vec3 kSwollenScale{1, 6, 1};
const Vec3 kSettledScale{1, 0.5f, 1};
const Vec3 kFlightTop{0, 0, 4};
const Vec3 kLanded{0, 0, 0};
const Vec3 kPictureSwayA{90, 10, 0};
const Vec3 kPictureSwayB{90, -10, 0};
const Vec3 kSiluetSwayA{0, 5, 0};
const Vec3 kSiluetSwayB{0, -5, 0};
constexpr float kSwayDelay = 1;

// The level being revealed: the current one, else the one the picture belongs to.
Level* RevealedLevel(const GameObject& picture) {
  if (M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing))
    if (Level* current = levels->CurrentLevel.Get()) return current;
  return picture.GetComponentInParent<Level>();
}

GameObject* CylinderNode() {
  M_Cylinder* cylinder = M_Cylinder::I();
  return cylinder ? cylinder->Cylinder.Get() : nullptr;
}

float CylinderTop() {
  const GameObject* cylinder = CylinderNode();
  return cylinder ? cylinder->Position().z : 0;
}

void RiseAboveCylinder(const Handle<GameObject>& siluetCont, float above) {
  if (GameObject* holder = siluetCont.Get()) Tween::MoveZ(holder, CylinderTop() + above, 1);
}

// Sways between two angles without end, after settling on the first.
void Sway(GameObject* target, Vec3 first, Vec3 second) {
  const Handle<GameObject> node(target);
  Tween::LocalRotate(target, first, 1.5f).SetDelay(kSwayDelay).SetEase(Ease::Linear).OnComplete([node, second] {
    if (node) Tween::LocalRotate(node.Get(), second, 3).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  });
}

// Chain B (about 0.75 s): the picture and the silhouette holder start swaying.
void StartSways(const Handle<GameObject>& picture, const Handle<GameObject>& siluetCont) {
  if (picture) Sway(picture.Get(), kPictureSwayA, kPictureSwayB);
  if (siluetCont) Sway(siluetCont.Get(), kSiluetSwayA, kSiluetSwayB);
}

// Chain A (about 0.5 s): particles and the completion haptic, then the picture settles.
void Celebrate(const Handle<GameObject>& picture, const Handle<GameObject>& siluetCont) {
  if (M_Particle* particles = M_Particle::I()) particles->StartAnimation();
  M_Haptic::I()->HapticLevelComplete_00();
  RaiseMoment(Moment::RevealBurst);
  if (!picture) return;
  Tween::Scale(picture.Get(), kSettledScale, 0.25f).SetEase(Ease::OutBounce).OnComplete([picture, siluetCont] {
    StartSways(picture, siluetCont);
  });
}

void FadeOut(SpriteRenderer* sprite) {
  if (sprite) Tween::Fade(sprite, 0, 1);
}

// The rolls keep their shapes and can no longer be picked.
void FreezeRolls(const Level& level) {
  const RuloControl* control = level.RuloControl.Get();
  if (!control) return;
  for (const Handle<Rulo>& handle : control->AllRulo) {
    Rulo* rulo = handle.Get();
    if (!rulo) continue;
    if (DeformHost* host = rulo->deformHost.Get()) host->SetEnabled(false);
    if (rulo::MeshCollider* collider = rulo->MeshCollider.Get()) collider->SetEnabled(false);
  }
}

}  // namespace

void FullSpriteCont::GameComplete() { StartRoutine(CompletionReveal()); }

Routine FullSpriteCont::CompletionReveal() {
  const Handle<GameObject> picture(&Object());
  const Handle<Level> level(RevealedLevel(Object()));
  const Handle<GameObject> siluetCont = level ? level->SiluetCont : Handle<GameObject>();

  if (MeshRenderer* renderer = PictureRenderer.Get()) renderer->SetEnabled(true);
  RaiseMoment(Moment::LevelComplete);
  if (GameObject* cylinder = CylinderNode())
    Tween::Scale(cylinder, kCylinderRevealScale, 2).SetEase(Ease::OutSine);
  RiseAboveCylinder(siluetCont, 1);
  if (level && level->SiluetTarget) Object().SetParent(level->SiluetTarget.Get(), true);
  Tween::Scale(&Object(), kSwollenScale, 0.5f).SetEase(Ease::OutFlash).OnComplete([picture, siluetCont] {
    Celebrate(picture, siluetCont);
  });

  co_await Seconds(0.5f);
  co_await Seconds(0.5f);
  co_await Seconds(0.75f);

  Tween::LocalMove(&Object(), kFlightTop, 0.5f).SetEase(Ease::Linear).OnComplete([picture] {
    if (picture) Tween::LocalMove(picture.Get(), kLanded, 0.5f).SetEase(Ease::OutBounce);
  });
  RiseAboveCylinder(siluetCont, 2);
  if (level) {
    if (SpriteRenderer* siluet = level->SiluetSpriteRenderer.Get()) {
      FadeOut(siluet);
      if (GameObject* firstChild = siluet->Object().Child(0)) FadeOut(firstChild->GetComponent<SpriteRenderer>());
    }
    FreezeRolls(*level);
  }
  co_await EndOfFrame();
}

}  // namespace rulo
