/*
 * Shapes a closed roll's strip to drape over what lies beneath it and keeps its collider in step
 * with its mesh. RefreshCurve starts a routine that casts rays down across the strip, turns the
 * highest hits into curve keys, raises keys beside higher ones and hands the curve to the
 * deformer. The same pass sets the height of the shared cylinder. RefreshBounds separately gives
 * the collider the filter's mesh once the deformer has a working one.
 */
#include "puzzle/rulo.h"

#include <algorithm>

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
// A draped strip floats this much above what it lies on.
constexpr float kClearance = 0.01f;
// The cylinder waits this far above the highest draped strip.
constexpr float kCylinderClearance = 0.5f;

}  // namespace

namespace drape {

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
  GameObject* probe = calculatePoint.Get();
  ProbeFrame frame(probe);
  float m = 0;
  for (float t : drape::SampleTimes()) {
    float d = 0;
    if (probe) {
      for (float fraction : fractions) {
        Ray ray;
        // The sample time maps to the strip's length about its middle: with a sizeZ of 4, t = 0
        // stands at z = -2. The lift is added in world space, after the parent's pose has been
        // applied.
        ray.origin = frame.Place({fraction * sizeX, 0, (t - 0.5f) * sizeZ}) + Vec3(0, 0, kRayLift);
        ray.direction = {0, 0, -1};
        RaycastHit hit;
        // Keeps the highest hit across the width. Since d starts at 0, hits below z = 0 do not
        // count.
        if (physics.Raycast(ray, hit, kRayLength, mask) && hit.point.z >= d) d = hit.point.z;
      }
    }
    // A row without a hit above 0 lies flat at 0, without clearance.
    tempCurve.AddKey(Keyframe{t, d > 0 ? d + kClearance : 0, 0, 0});
    // With d = 0.2 and a depth of 0.1 this gives 0.2 + 0.1 + 0.01 + 0.5 = 0.81; the largest over
    // all rows becomes the cylinder's height.
    m = std::max(m, d + depth + kClearance + kCylinderClearance);
  }
  frame.LeaveAtLastPlace();
  if (cylinder) cylinder->SetPosition({0, 0, m});
  if (rulo::MeshCollider* own = MeshCollider.Get()) own->SetEnabled(true);

  std::vector<float> values;
  for (const Keyframe& key : tempCurve.Keys()) values.push_back(key.value);
  posYList = drape::RaisedHeights(values);
  // Index j names the same sample in posYList and in the curve, and each key keeps its time, so
  // the order of the keys holds.
  for (int j = 0; j < static_cast<int>(posYList.size()); ++j)
    if (posYList[j] > 0) tempCurve.MoveKey(j, Keyframe{tempCurve[j].time, posYList[j], 0, 0});
  // Comes after the raising, because the tangents are worked out from the final heights.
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
