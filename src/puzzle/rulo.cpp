#include "puzzle/rulo.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/data/scene_data.h"
#include "puzzle/probe_frame.h"
#include "stage/m_cylinder.h"

namespace rulo {
namespace {

const ComponentRegistration<Rulo> kRegistration("Rulo", [](FieldTable<Rulo>& f) {
  f.Add("OffsetReferans", &Rulo::OffsetReferans);
  f.Add("MeshFilter", &Rulo::MeshFilter);
  f.Add("MeshCollider", &Rulo::MeshCollider);
  f.Add("bendModifier", &Rulo::bendModifier);
  f.Add("curveDeform", &Rulo::curveDeform);
  f.Add("deformHost", &Rulo::deformHost);
  f.Add("depth", &Rulo::depth);
  f.Add("IsTutorialRulo", &Rulo::IsTutorialRulo);
});

// Rays start this far above the probe and reach this far.
constexpr float kRayLift = 10;
constexpr float kRayLength = 50;
// The cylinder waits this far above the highest draped strip.
constexpr float kCylinderClearance = 0.5f;
// Rays between the keys: at most this far apart, and this close to the strip's ends and edges (fractions of it).
constexpr float kFineSpacing = 0.25f;
constexpr float kEndFraction = 0.998f;

// The highest surface a ray meets that this strip lies on. A roll still rolled that comes later in the opening
// order is passed through: it will unroll over this strip and lie on top of it.
std::optional<float> SurfaceBelow(Physics& physics, const Ray& ray, std::uint32_t mask, const Rulo& self) {
  if (const std::optional<RaycastHit> hit = self.FirstHitNotUnder(physics, ray, kRayLength, mask)) return hit->point.z;
  return std::nullopt;
}

// The highest surface over each key's stretch of the strip, from rays across its whole width and along its whole
// length, ends included: the keys' own rays miss a strip overlapping this one by less than their spacing, and this
// one would then lie under it there.
std::vector<float> HeightsBetweenKeys(Physics& physics, std::uint32_t mask, const Rulo& self, ProbeFrame& frame,
                                      const std::vector<float>& times, float sizeX, float sizeZ) {
  std::vector<float> heights(times.size(), 0.0f);
  const int across = std::max(2, static_cast<int>(std::ceil(sizeX / kFineSpacing)) + 1);
  for (std::size_t j = 0; j < times.size(); ++j) {
    const float from = times[j], to = j + 1 < times.size() ? times[j + 1] : kEndFraction;
    // The stretch from this key up to the next one (the last one to the strip's end): the neighbouring keys take
    // its height as they take their own.
    const bool last = j + 1 == times.size();
    const int along = std::max(1, static_cast<int>(std::ceil((to - from) * sizeZ / kFineSpacing)));
    float highest = 0;
    for (int a = 0; a < along + (last ? 1 : 0); ++a) {
      const float t = from + (to - from) * static_cast<float>(a) / static_cast<float>(along);
      for (int c = 0; c < across; ++c) {
        const float fraction = kEndFraction * (2 * static_cast<float>(c) / static_cast<float>(across - 1) - 1) * 0.5f;
        const Ray ray{frame.Place({fraction * sizeX, 0, (t - 0.5f) * sizeZ}) + Vec3(0, 0, kRayLift), {0, 0, -1}};
        if (const std::optional<float> height = SurfaceBelow(physics, ray, mask, self)) highest = std::max(highest, *height);
      }
    }
    heights[j] = highest;
  }
  return heights;
}

}  // namespace

namespace drape {

float LayerLift(float surface, float face) {
  // The slab's back sinks into the layer below; only the clearance shows as a step.
  return surface > 0 ? std::max(0.0f, surface + drape::kClearance - face) : 0.0f;
}

// The step is summed in single precision, so the rounding of that sum decides whether a last
// sample falls at 1.
std::vector<float> SampleTimes() {
  std::vector<float> times;
  for (float t = 0; t <= 1; t += 0.04f) times.push_back(t);
  return times;
}

// Fractions of the strip's width measured from its middle. They begin at -0.49 and close at 0.49,
// which keeps the outer rays one percent of the width inside the edges.
std::vector<float> WidthFractions() {
  std::vector<float> fractions;
  for (float s = 0; s <= 0.9f; s += 0.1f) fractions.push_back(s - 0.49f);
  fractions.push_back(0.49f);
  return fractions;
}

// Gives the new height for samples lower than a neighbour, and 0 for those to leave alone. Heights
// 0, 5, 2, 0, 0 yield 5, 0, 5, 2, 0. Comparisons read the original values, so a height spreads by
// one sample only. The second loop overwrites the first, so in a dip the right neighbour wins. The
// last sample is never raised, and the signed count keeps both loops idle on short or empty lists.
std::vector<float> RaisedHeights(const std::vector<float>& values) {
  const int count = static_cast<int>(values.size());
  std::vector<float> raised(values.size(), 0.0f);
  for (int j = 1; j <= count - 2; ++j)
    if (values[j] < values[j - 1]) raised[j] = values[j - 1];
  for (int j = count - 3; j >= 0; --j)
    if (values[j] < values[j + 1]) raised[j] = values[j + 1];
  return raised;
}

}  // namespace drape

bool Rulo::LiesUnder(const GameObject* other) const {
  const Rulo* roll = other ? other->GetComponent<Rulo>() : nullptr;
  if (!roll || roll == this || roll->IsOpen) return false;
  const GameObject* cont = Object().Parent();
  return cont && other->Parent() == cont && other->SiblingIndex() > Object().SiblingIndex();
}

std::optional<RaycastHit> Rulo::FirstHitNotUnder(Physics& physics, const Ray& ray, float maxDistance,
                                                 std::uint32_t mask) const {
  RaycastHit hit;
  if (physics.RaycastSkipping(ray, hit, maxDistance, mask, [this](const GameObject& o) { return LiesUnder(&o); }))
    return hit;
  return std::nullopt;
}

std::vector<std::pair<GameObject*, Quat>> Rulo::RestShakenRolls(bool includingThis) {
  std::vector<std::pair<GameObject*, Quat>> shaken;
  const GameObject* cont = Object().Parent();
  if (!cont) return shaken;
  for (GameObject* sibling : cont->Children()) {
    Rulo* roll = sibling->GetComponent<Rulo>();
    if (!roll || (roll == this && !includingThis) || !roll->WrongRuloPunch.IsActive()) continue;
    shaken.emplace_back(sibling, sibling->Rotation());
    sibling->SetEulerAngles(roll->BeginEulerAngles);
  }
  return shaken;
}

void Rulo::RefreshCurve() {
  // An open roll keeps the curve it has.
  if (IsOpen) return;
  tempCurve = Curve();
  const Vec3 size = deformHost ? deformHost->Bounds().Size() : Vec3(0);
  // Two samplings at once would both add keys to tempCurve. A run stopped during its wait leaves
  // the collider off; the run that replaces it switches it on again at its end.
  StopRoutine(drapeSampling_);
  drapeSampling_ = StartRoutine(SampleDrapeCurve(size.x, size.z));
}

Routine Rulo::SampleDrapeCurve(float sizeX, float sizeZ) {
  // The roll must not see itself.
  if (rulo::MeshCollider* own = MeshCollider.Get()) own->SetEnabled(false);
  co_await EndOfFrame();

  M_Cylinder* cylinderManager = M_Cylinder::I();
  GameObject* cylinder = cylinderManager ? cylinderManager->Cylinder.Get() : nullptr;
  Physics& physics = GetEngine().Service<Physics>();
  const std::uint32_t mask = GetEngine().DefaultRaycastMask();
  const std::vector<float> fractions = drape::WidthFractions();
  // Nothing moves while the rays go out: the scene's casting state stays valid for all of them.
  if (cylinder) cylinder->SetPosition({0, 0, 0});
  // A roll shaken by a refusal is looked at in its rest pose: its tilt would lift this strip a whole layer.
  const std::vector<std::pair<GameObject*, Quat>> shaken = RestShakenRolls(false);
  GameObject* probe = calculatePoint.Get();
  ProbeFrame frame(probe);
  const std::vector<float> times = drape::SampleTimes();
  const std::vector<float> between = probe ? HeightsBetweenKeys(physics, mask, *this, frame, times, sizeX, sizeZ)
                                           : std::vector<float>(times.size(), 0.0f);
  float m = 0;
  for (std::size_t j = 0; j < times.size(); ++j) {
    const float t = times[j];
    float d = between[j];
    if (probe) {
      for (float fraction : fractions) {
        Ray ray;
        ray.origin = frame.Place({fraction * sizeX, 0, (t - 0.5f) * sizeZ}) + Vec3(0, 0, kRayLift);
        ray.direction = {0, 0, -1};
        if (const std::optional<float> height = SurfaceBelow(physics, ray, mask, *this); height && *height >= d) d = *height;
      }
    }
    tempCurve.AddKey(Keyframe{t, drape::LayerLift(d, Object().Position().z), 0, 0});
    m = std::max(m, d + depth + drape::kClearance + kCylinderClearance);
  }
  frame.LeaveAtLastPlace();
  for (const auto& [roll, rotation] : shaken) roll->SetRotation(rotation);
  if (cylinder) cylinder->SetPosition({0, 0, m});
  if (rulo::MeshCollider* own = MeshCollider.Get()) own->SetEnabled(true);

  std::vector<float> values;
  for (const Keyframe& key : tempCurve.Keys()) values.push_back(key.value);
  posYList = drape::RaisedHeights(values);
  for (int j = 0; j < static_cast<int>(posYList.size()); ++j)
    if (posYList[j] > 0) tempCurve.MoveKey(j, Keyframe{tempCurve[j].time, posYList[j], 0, 0});
  tempCurve = SetCurveLineer(tempCurve);
  if (CurveDeformModifier* curve = curveDeform.Get()) curve->SetCurve(tempCurve);
}

Curve Rulo::SetCurveLineer(const Curve& curve) {
  Curve linear;
  const std::vector<Keyframe>& keys = curve.Keys();
  const std::size_t n = keys.size();
  for (std::size_t i = 0; i < n; ++i) {
    Keyframe key = keys[i];
    // Each tangent is the slope to the neighbouring key, which makes the segments straight: a rise
    // of 0.02 over 0.04 gives 0.5. Neighbouring keys must differ in time, or this divides by zero.
    key.inTangent = i == 0 ? 0 : (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
    key.outTangent = i + 1 == n ? 0 : (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
    linear.AddKey(key);
  }
  // Flat beyond the sampled range, whatever the curve's own extrapolation.
  const float before = linear.Evaluate(0);
  // Both end values are read before the outer keys are added, since those keys can change what the
  // curve gives near its ends.
  const float after = linear.Evaluate(1);
  linear.AddKey(-1.0f, before);
  linear.AddKey(2.0f, after);
  return linear;
}

void Rulo::RefreshBounds() {
  const DeformHost* host = deformHost.Get();
  // Without a host the shown mesh is never deformed: waiting for one would never end.
  if (!host || host->HasWorkingMesh()) {
    if (rulo::MeshCollider* collider = MeshCollider.Get())
      if (const rulo::MeshFilter* filter = MeshFilter.Get()) collider->SetMesh(filter->mesh);
    return;
  }
  // The host has no working mesh yet, so a routine looks again at the end of each frame.
  StartRoutine(GiveColliderDeformedMesh());
}

Routine Rulo::GiveColliderDeformedMesh() {
  while (deformHost && !deformHost->HasWorkingMesh()) co_await EndOfFrame();
  // The wait also ends if the host goes away, and the collider then gets whatever mesh the filter
  // holds.
  if (rulo::MeshCollider* collider = MeshCollider.Get())
    if (const rulo::MeshFilter* filter = MeshFilter.Get()) collider->SetMesh(filter->mesh);
}

}  // namespace rulo
