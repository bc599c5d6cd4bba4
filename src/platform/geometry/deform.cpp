#include "platform/geometry/deform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>

#include "platform/base/log.h"
#include "platform/data/scene_data.h"

namespace rulo {

namespace {

const ComponentRegistration<DeformHost> kDeformHost("DeformHost");
const ComponentRegistration<BendModifier> kBendModifier("BendModifier", &BendModifier::Describe);
const ComponentRegistration<CurveDeformModifier> kCurveDeformModifier("CurveDeformModifier",
                                                                       &CurveDeformModifier::Describe);

bool IsAxis(int axis) { return axis >= 0 && axis <= 2; }

// Turns a 2D normal (along, height) by the angle the surface has been wound through.
template <int kAxis, int kHeight>
void WindNormal(Vec3& n, float side, float cosTheta, float sinTheta) {
  const float along = side * n[kAxis];
  const float height = n[kHeight];
  n[kAxis] = side * (along * cosTheta - height * sinTheta);
  n[kHeight] = along * sinTheta + height * cosTheta;
}

template <int kValue>
using Axis = std::integral_constant<int, kValue>;

// Calls body(Axis<a>, Axis<h>) for two different valid axes a and h: with the axes known at
// compile time a vertex's coordinate is a field, not a switch, in the loops over every vertex.
template <class Body>
void WithAxes(int a, int h, Body&& body) {
  switch (a * 3 + h) {
    case 1: return body(Axis<0>{}, Axis<1>{});
    case 2: return body(Axis<0>{}, Axis<2>{});
    case 3: return body(Axis<1>{}, Axis<0>{});
    case 5: return body(Axis<1>{}, Axis<2>{});
    case 6: return body(Axis<2>{}, Axis<0>{});
    case 7: return body(Axis<2>{}, Axis<1>{});
    default: return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MeshModifier

bool MeshModifier::ParameterValid(bool valid, std::string_view problem) {
  if (valid) return true;
  if (!reportedBadParameter_) {
    reportedBadParameter_ = true;
    LogError(std::string(TypeName()) + " on " + Object().Name() + ": " + std::string(problem) +
             "; the mesh is left undeformed by it");
  }
  return false;
}

bool MeshModifier::AxesValid(int a, int b) {
  return ParameterValid(IsAxis(a) && IsAxis(b) && a != b,
                        "axis and heightAxis must be two different axes 0 (X), 1 (Y) or 2 (Z), found " +
                            std::to_string(a) + " and " + std::to_string(b));
}

// ---------------------------------------------------------------------------------------------
// CurveDeformModifier

void CurveDeformModifier::Describe(FieldTable<CurveDeformModifier>& f) {
  f.Add("curve", &CurveDeformModifier::curve_);
  f.Add("axis", &CurveDeformModifier::axis);
  f.Add("heightAxis", &CurveDeformModifier::heightAxis);
  f.Add("deviationFactor", &CurveDeformModifier::deviationFactor);
}

void CurveDeformModifier::SetCurve(Curve curve) {
  curve_ = std::move(curve);
  MarkChanged();
}

Vec3 CurveDeformModifier::LiftAt(Vec3 sourcePoint, const rulo::Bounds& bounds) const {
  Vec3 lift(0);
  if (!IsAxis(axis) || !IsAxis(heightAxis) || axis == heightAxis) return lift;
  const float size = bounds.max[axis] - bounds.min[axis];
  const float t = size > 0 ? (sourcePoint[axis] - bounds.min[axis]) / size : 0;
  const float height = deviationFactor * curve_.Evaluate(t);
  lift[heightAxis] = std::isfinite(height) ? height : 0;
  return lift;
}

void CurveDeformModifier::Modify(DeformPass& pass) {
  if (!AxesValid(axis, heightAxis)) return;
  const float start = pass.bounds.min[axis];
  const float size = pass.bounds.max[axis] - start;
  const float toT = size > 0 ? 1 / size : 0;
  const bool withNormals = pass.normals.size() == pass.vertices.size();
  constexpr float kSlopeStep = 1e-3f;

  WithAxes(axis, heightAxis, [&]<int kAxis, int kHeight>(Axis<kAxis>, Axis<kHeight>) {
    // Vertices of one band share their position along the strip: evaluate once per position.
    float lastT = -1, lift = 0, slope = 0;
    for (std::size_t i = 0; i < pass.vertices.size(); ++i) {
      const float t = (pass.sourceVertices[i][kAxis] - start) * toT;
      if (t != lastT) {
        lastT = t;
        lift = deviationFactor * curve_.Evaluate(t);
        if (!std::isfinite(lift)) lift = 0;
        if (withNormals) {
          const float rise = curve_.Evaluate(t + kSlopeStep) - curve_.Evaluate(t - kSlopeStep);
          slope = deviationFactor * rise / (2 * kSlopeStep) * toT;
          if (!std::isfinite(slope)) slope = 0;
        }
      }
      pass.vertices[i][kHeight] += lift;
      if (withNormals && slope != 0) {
        Vec3& n = pass.normals[i];
        n[kAxis] -= slope * n[kHeight];
        n = glm::normalize(n);
      }
    }
  });
  pass.liftAt = [this, bounds = pass.bounds](Vec3 point) { return LiftAt(point, bounds); };
}

// ---------------------------------------------------------------------------------------------
// BendModifier

void BendModifier::Describe(FieldTable<BendModifier>& f) {
  f.Add("offset", &BendModifier::offset_);
  f.Add("alwaysChanging", &BendModifier::alwaysChanging);
  f.Add("axis", &BendModifier::axis);
  f.Add("heightAxis", &BendModifier::heightAxis);
  f.Add("offsetAxis", &BendModifier::offsetAxis);
  f.Add("offsetSign", &BendModifier::offsetSign);
  f.Add("direction", &BendModifier::direction);
  f.Add("innerRadius", &BendModifier::innerRadius);
  f.Add("turnSpacing", &BendModifier::turnSpacing);
}

void BendModifier::SetOffset(Vec3 offset) {
  if (offset == offset_) return;
  offset_ = offset;
  MarkChanged();
}

float BendModifier::BendPoint(const rulo::Bounds& bounds) const {
  if (!IsAxis(axis) || !IsAxis(offsetAxis)) return 0;
  const float point = offsetSign * offset_[offsetAxis];
  // A roll cannot wind past its own end: beyond either end it is fully rolled or fully flat.
  return std::clamp(point, bounds.min[axis], bounds.max[axis]);
}

void BendModifier::Modify(DeformPass& pass) {
  if (!AxesValid(axis, heightAxis)) return;
  if (!ParameterValid(IsAxis(offsetAxis), "offsetAxis must be 0, 1 or 2, found " + std::to_string(offsetAxis)))
    return;
  const rulo::Bounds& bounds = pass.bounds;
  const float bend = BendPoint(bounds);
  if (!std::isfinite(bend)) return;  // a NaN offset leaves the strip flat

  const float side = direction < 0 ? -1.0f : 1.0f;
  const float end = side > 0 ? bounds.max[axis] : bounds.min[axis];
  const float rolledLength = (end - bend) * side;
  if (rolledLength <= 0) return;

  // The spiral r(theta) = outer - k * theta, k = spacing / 2pi, measured on the strip's bottom
  // face; its arc length from the contact point is outer * theta - k * theta^2 / 2, and the
  // outer radius is chosen so that the whole rolled length ends at the inner radius.
  constexpr float kMinimum = 1e-4f;
  const float base = bounds.min[heightAxis];
  const float thickness = bounds.max[heightAxis] - base;
  const float inner = std::max({innerRadius, thickness, kMinimum});
  // Turns a spacing apart along the radius come closer than that across the slanted spiral:
  // widen it so that even the innermost turn keeps a full thickness from the next.
  const float pitch = thickness / (2 * std::numbers::pi_v<float> * inner);
  const float spacing = std::max({turnSpacing, thickness / std::sqrt(1 - pitch * pitch), kMinimum});
  const float k = spacing / (2 * std::numbers::pi_v<float>);
  const float outer = std::sqrt(inner * inner + 2 * k * rolledLength);
  const float axisHeight = base + outer;

  Vec3 contact = bounds.Center();
  contact[axis] = bend;
  contact[heightAxis] = base;
  const Vec3 lift = pass.liftAt(contact);
  const bool withNormals = pass.normals.size() == pass.vertices.size() &&
                           pass.sourceNormals.size() == pass.vertices.size();

  WithAxes(axis, heightAxis, [&]<int kAxis, int kHeight>(Axis<kAxis>, Axis<kHeight>) {
    // Vertices of one band share their place along the strip: wind each place once.
    float lastAlong = -1, theta = 0, cosTheta = 1, sinTheta = 0;
    for (std::size_t i = 0; i < pass.vertices.size(); ++i) {
      const Vec3& source = pass.sourceVertices[i];
      const float along = std::min((source[kAxis] - bend) * side, rolledLength);
      if (along <= 0) continue;
      if (along != lastAlong) {
        lastAlong = along;
        // Stable form of (outer - sqrt(outer^2 - 2k * along)) / k.
        theta = 2 * along / (outer + std::sqrt(std::max(outer * outer - 2 * k * along, 0.0f)));
        cosTheta = std::cos(theta);
        sinTheta = std::sin(theta);
      }
      const float radius = outer - k * theta - (source[kHeight] - base);
      Vec3 wound = source;
      wound[kAxis] = bend + side * radius * sinTheta;
      wound[kHeight] = axisHeight - radius * cosTheta;
      pass.vertices[i] = wound + lift;
      if (withNormals) {
        pass.normals[i] = pass.sourceNormals[i];
        WindNormal<kAxis, kHeight>(pass.normals[i], side, cosTheta, sinTheta);
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// DeformHost

void DeformHost::OnShown() {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->mesh) return;  // taken at the first update that finds one
  // Enabled again over its own working mesh: the source it had is still the undeformed shape.
  if (working_ && filter->mesh == working_) return;
  TakeSource(filter->mesh);
}

void DeformHost::OnUpdate() {
  auto* filter = GetComponent<MeshFilter>();
  if (!source_) {
    if (filter && filter->mesh) {
      TakeSource(filter->mesh);
    } else if (!reportedNoMesh_) {
      reportedNoMesh_ = true;
      LogWarning("DeformHost on " + Object().Name() + ": no MeshFilter mesh to deform yet");
    }
    return;
  }
  if (working_ || !filter || GetEngine().Time().frameCount <= sourceFrame_) return;
  working_ = source_->Clone();
  filter->mesh = working_;
}

void DeformHost::OnAfterUpdate() {
  if (!working_) return;
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) return;
  if (filter->mesh != working_) {
    // Someone gave the object a new mesh: that is the undeformed shape from now on.
    working_.reset();
    source_.reset();
    if (filter->mesh) TakeSource(filter->mesh);
    return;
  }
  const std::vector<MeshModifier*> modifiers = ActiveModifiers();
  if (NeedsDeform(modifiers)) Deform(modifiers);
}

void DeformHost::TakeSource(const std::shared_ptr<Mesh>& mesh) {
  source_ = mesh;
  working_.reset();
  applied_.clear();
  sourceFrame_ = GetEngine().Time().frameCount;
  // From the vertices, not the mesh's stored bounds, which its maker may not have refreshed.
  bounds_ = {};
  if (!mesh->vertices.empty()) {
    bounds_.min = bounds_.max = mesh->vertices.front();
    for (const Vec3& v : mesh->vertices) bounds_.Encapsulate(v);
  }
}

std::vector<MeshModifier*> DeformHost::ActiveModifiers() const {
  std::vector<MeshModifier*> modifiers;
  for (MeshModifier* m : Object().GetComponents<MeshModifier>())
    if (m->Enabled()) modifiers.push_back(m);
  // The drape shapes the flat strip along its own length; the roll then winds up what is left
  // as a rigid spiral lifted to the drape at its contact point. The other way round, every turn
  // would be lifted by the drape at the place it came from, tearing the roll apart over a step.
  std::stable_sort(modifiers.begin(), modifiers.end(),
                   [](const MeshModifier* a, const MeshModifier* b) { return a->Stage() < b->Stage(); });
  return modifiers;
}

bool DeformHost::NeedsDeform(const std::vector<MeshModifier*>& modifiers) const {
  if (deformCount_ == 0 || applied_.size() != modifiers.size()) return true;
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    if (modifiers[i]->AlwaysChanging()) return true;
    if (applied_[i] != AppliedStage(modifiers[i], modifiers[i]->Version())) return true;
  }
  return false;
}

void DeformHost::Deform(const std::vector<MeshModifier*>& modifiers) {
  Mesh& mesh = *working_;
  std::copy(source_->vertices.begin(), source_->vertices.end(), mesh.vertices.begin());
  const bool withNormals = source_->normals.size() == source_->vertices.size();
  if (withNormals) std::copy(source_->normals.begin(), source_->normals.end(), mesh.normals.begin());

  DeformPass pass;
  pass.sourceVertices = source_->vertices;
  pass.vertices = mesh.vertices;
  if (withNormals) {
    pass.sourceNormals = source_->normals;
    pass.normals = mesh.normals;
  }
  pass.bounds = bounds_;

  applied_.clear();
  for (MeshModifier* m : modifiers) {
    m->Modify(pass);
    applied_.emplace_back(m, m->Version());
  }
  mesh.RecalculateBounds();
  mesh.MarkVerticesChanged();
  ++deformCount_;
}

// ---------------------------------------------------------------------------------------------
// Strip

std::shared_ptr<Mesh> MakeStripMesh(float width, float length, float thickness, int bands) {
  bands = std::max(bands, 1);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Strip";
  const auto stations = static_cast<std::uint32_t>(bands) + 1;
  mesh->subMeshes.emplace_back();
  auto& triangles = mesh->subMeshes.front();
  // Per station: bottom left, bottom right, top left, top right.
  for (std::uint32_t s = 0; s < stations; ++s) {
    const float f = static_cast<float>(s) / static_cast<float>(bands);
    const float z = -length / 2 + f * length;
    for (const float y : {-thickness, 0.0f}) {
      for (const float x : {-width / 2, width / 2}) {
        mesh->vertices.push_back({x, y, z});
        mesh->normals.push_back({0, y < 0 ? -1.0f : 1.0f, 0});
        mesh->uvs.push_back({x / width + 0.5f, 1 - f});
      }
    }
    if (s == 0) continue;
    const std::uint32_t a = (s - 1) * 4, b = s * 4;
    // Top faces +Y, bottom faces -Y.
    triangles.insert(triangles.end(), {a + 2, b + 2, a + 3, a + 3, b + 2, b + 3});
    triangles.insert(triangles.end(), {a + 0, a + 1, b + 0, a + 1, b + 1, b + 0});
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace rulo
