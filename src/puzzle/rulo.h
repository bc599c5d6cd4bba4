// A roll piece: one strip of the level's picture, rolled up or unrolled on the board.
//
// Its first frames build the strip into one extruded, deformable mesh (rulo_build.cpp); the drape
// curve and the collider refresh are in rulo.cpp; touching and toggling are in rulo_toggle.cpp.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/curve.h"
#include "platform/geometry/deform.h"
#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/geometry/physics.h"
#include "platform/render/render.h"
#include "platform/base/tween.h"

namespace rulo {

class RuloTutorial;

class Rulo : public Component {
 public:
  // Template fields.
  Handle<GameObject> OffsetReferans;  // its local Z along the strip drives the bend
  Handle<rulo::MeshFilter> MeshFilter;
  Handle<rulo::MeshCollider> MeshCollider;  // follows the deformed mesh
  Handle<BendModifier> bendModifier;
  Handle<CurveDeformModifier> curveDeform;
  Handle<DeformHost> deformHost;  // disabled in the template, enabled at the end of the build
  float depth = 0.1f;             // slab thickness of the strip's mesh
  bool IsTutorialRulo = false;    // may be touched on a tutorial level

  // Set by the build.
  Handle<rulo::MeshRenderer> MeshRenderer;
  Handle<GameObject> calculatePoint;  // probe of the ray casts; its parent keeps the pose of the build's end
  Handle<GameObject> BoundMax;        // its local Z is the fully unrolled position
  Handle<GameObject> BoundMin;        // its local Z is the fully rolled position
  Vec3 BeginEulerAngles{0, 0, 0};     // world angles after the build: the rest pose of the shake

  // Through the build, its deformed mesh shown.
  bool Built() const { return MeshRenderer.Get() && (!deformHost.Get() || deformHost->HasWorkingMesh()); }

  // Play state.
  bool IsOpen = false;    // unrolled (set when the animation starts)
  bool IsLocked = false;  // the current touch was refused
  TweenHandle RuloTween;  // the opening or closing animation
  TweenHandle WrongRuloPunch;  // the refusal shake
  bool isTutorialRuloDestroy = false;  // its tutorial hand has been dismissed
  Handle<RuloTutorial> CurrentRuloTutorial;

  // The drape curve: absolute heights (+0.01) of what lies under the strip, by position along it.
  Curve tempCurve;
  std::vector<float> posYList;  // scratch of the drape curve: per-key raised heights

  // Recomputes the drape curve from what lies on the board now; nothing while the roll is open.
  void RefreshCurve();
  // Whether this strip, opened now, goes under `other`: a roll still rolled that comes later in the opening
  // order (it will unroll over this one). The drape passes through it and it blocks no rolling back.
  bool LiesUnder(const GameObject* other) const;
  // The first thing a ray meets that this strip does not lie under, or none.
  std::optional<RaycastHit> FirstHitNotUnder(Physics& physics, const Ray& ray, float maxDistance,
                                             std::uint32_t mask) const;
  // A copy of the curve that runs straight between its keys and stays flat outside them.
  static Curve SetCurveLineer(const Curve& curve);
  // Gives the collider the deformed mesh: at once when the host has it, else as soon as it does.
  void RefreshBounds();

  // Touch and toggling.
  void FingerDown();
  void FingerUp();
  void Tap();
  // Shakes the given roll (the one lying on top of a refused one).
  void ShakeRulo(Rulo* _ruloGO);
  // Stops the opening or closing animation where it is.
  void RuloTweenKill();
  // Feeds the continuous haptic from where the reference node stands.
  void OffsetReferansChanged();

  std::string_view TypeName() const override { return "Rulo"; }

 protected:
  void OnFirstFrame() override;

 private:
  void Toggle();
  // True when nothing lies on top of the unrolled strip.
  bool PositionCheck();

  Routine Build();
  Routine SampleDrapeCurve(float sizeX, float sizeZ);
  // Puts the rolls shaken by a refusal (this one too, if asked) in their rest pose, for rays that should not
  // see the shake's tilt; gives back their poses to restore.
  std::vector<std::pair<GameObject*, Quat>> RestShakenRolls(bool includingThis);
  RoutineHandle drapeSampling_;  // one sampling at a time: two would share the curve and the collider switch
  Routine GiveColliderDeformedMesh();
  void FinishBuild();
  void AttachTutorialHand();
  // The bend point follows the reference node's local Z.
  void ApplyBendOffset();
};

// The drape curve's arithmetic, apart from the ray casts that feed it.
namespace drape {

// A draped strip's face floats this much above what it lies on.
inline constexpr float kClearance = 0.01f;

// Sample positions along the strip: t = 0, 0.04, ... accumulated in single precision while t <= 1.
std::vector<float> SampleTimes();
// Fractions of the strip's width probed at each position: s - 0.49 for s = 0, 0.1, ... while s <= 0.9,
// then 0.49.
std::vector<float> WidthFractions();
// Raised heights: a key next to a higher one takes that neighbour's height (left neighbour for keys
// 1 .. n-2, then right neighbour for keys 0 .. n-3, the right one winning); 0 where not raised.
std::vector<float> RaisedHeights(const std::vector<float>& values);
// The drape's lift for a strip whose picture face rests at world height `face` over a surface at world height
// `surface`: its face just clear of that surface, never below its rest; 0 over the board (no surface above 0).
float LayerLift(float surface, float face);

}  // namespace drape

}  // namespace rulo
