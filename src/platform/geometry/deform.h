// Mesh deformation: a host that keeps a deformed copy of its object's mesh, and the modifiers it
// applies to that copy (a drape along a keyed curve, then a roll-up past a bend point).
//
// The host runs in the after-update phase, so it sees every movement made during the frame, and
// deforms only when a modifier changed (or says it changes all the time).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/curve.h"
#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

template <class T>
class FieldTable;

// One deformation of one mesh: the undeformed source, the vertices being written, and what the
// earlier stages did to the strip's surface.
struct DeformPass {
  std::span<const Vec3> sourceVertices;
  std::span<const Vec3> sourceNormals;  // empty when the mesh has none
  std::span<Vec3> vertices;             // start as the source; each stage writes over them
  std::span<Vec3> normals;              // empty when the mesh has none
  Bounds bounds;                        // of the undeformed mesh
  // How far the earlier stages moved the surface at a point of the undeformed mesh.
  std::function<Vec3(Vec3 sourcePoint)> liftAt = [](Vec3) { return Vec3(0); };
};

// A deformation stage on the same object as a DeformHost.
class MeshModifier : public Component {
 public:
  // Stages run in ascending order whatever the order of the components.
  virtual int Stage() const = 0;
  virtual void Modify(DeformPass& pass) = 0;
  // Counts as changed on every update.
  virtual bool AlwaysChanging() const { return false; }

  // Bumped by every setter; call it after editing template parameters at run time.
  void MarkChanged() { ++version_; }
  std::uint64_t Version() const { return version_; }

 protected:
  // Template parameters come from content: a bad axis index is reported once, and the stage is
  // skipped instead of indexing out of range.
  bool AxesValid(int lengthAxis, int heightAxis);
  bool ParameterValid(bool valid, std::string_view problem);

 private:
  std::uint64_t version_ = 1;
  bool reportedBadParameter_ = false;
};

// Lifts each vertex along `heightAxis` by the curve's value at the vertex's normalised position
// along `axis` (0 at the bounds' minimum, 1 at the maximum), times `deviationFactor`.
class CurveDeformModifier : public MeshModifier {
 public:
  static constexpr int kStage = 0;

  int axis = 2;                // along the strip's length
  int heightAxis = 1;          // up off the board
  float deviationFactor = 1;   // lift in mesh units per unit of curve value

  const Curve& GetCurve() const { return curve_; }
  void SetCurve(Curve curve);
  // Lift (in mesh space) at a point of the undeformed mesh whose bounds are given.
  Vec3 LiftAt(Vec3 sourcePoint, const Bounds& bounds) const;

  int Stage() const override { return kStage; }
  void Modify(DeformPass& pass) override;
  std::string_view TypeName() const override { return "CurveDeformModifier"; }
  static void Describe(FieldTable<CurveDeformModifier>& fields);

 private:
  Curve curve_;
};

// Rolls the strip up beyond its bend point into a spiral resting on the board.
//
// The bend point along `axis` is offsetSign * Offset()[offsetAxis], kept within the strip. The
// part on the `direction` side of it (+1: towards greater coordinates) is wound into a spiral
// whose outer turn touches the board where the flat part lies (the bounds' minimum along
// `heightAxis`), with its axis above the bend point. The radius shrinks by `turnSpacing` (never
// less than the strip's thickness) per turn, down to `innerRadius` at the strip's end, so turns
// never pass through each other and a longer rolled part makes a fatter roll. Vertices on the
// flat side are left exactly as they are.
class BendModifier : public MeshModifier {
 public:
  static constexpr int kStage = 1;

  int axis = 2;              // along the strip's length
  int heightAxis = 1;        // the strip's thickness, up off the board
  int offsetAxis = 0;        // component of the offset that holds the bend point
  float offsetSign = -1;     // bend point = offsetSign * offset[offsetAxis]
  float direction = 1;       // side of the bend point that rolls up: +1 greater, -1 smaller
  float innerRadius = 0.1f;  // radius at the strip's end, the innermost turn
  float turnSpacing = 0.1f;  // radius lost per turn (the slab thickness)
  bool alwaysChanging = false;

  Vec3 Offset() const { return offset_; }
  void SetOffset(Vec3 offset);
  // Where along `axis` the strip leaves the board, clamped into the strip's extent.
  float BendPoint(const Bounds& bounds) const;

  int Stage() const override { return kStage; }
  bool AlwaysChanging() const override { return alwaysChanging; }
  void Modify(DeformPass& pass) override;
  std::string_view TypeName() const override { return "BendModifier"; }
  static void Describe(FieldTable<BendModifier>& fields);

 private:
  Vec3 offset_{0, 0, 0};
};

// Applies the modifiers of its object to a working copy of the object's MeshFilter mesh.
// Disabled in templates; enabling it takes the current mesh as the undeformed source. From the
// next update on the MeshFilter holds the working mesh, deformed in the after-update phase
// whenever a modifier changed. Disabled again it stops deforming and the mesh stays as shown.
class DeformHost final : public Component {
 public:
  // Of the undeformed source; empty (all zero) until enabled with a mesh.
  const rulo::Bounds& Bounds() const { return bounds_; }
  bool HasWorkingMesh() const { return working_ != nullptr; }
  const std::shared_ptr<Mesh>& WorkingMesh() const { return working_; }
  const std::shared_ptr<const Mesh>& SourceMesh() const { return source_; }
  // Deformations done so far, for checks that nothing is recomputed needlessly.
  std::uint64_t DeformCount() const { return deformCount_; }

  std::string_view TypeName() const override { return "DeformHost"; }

 protected:
  void OnShown() override;
  void OnUpdate() override;
  void OnAfterUpdate() override;

 private:
  using AppliedStage = std::pair<const MeshModifier*, std::uint64_t>;

  void TakeSource(const std::shared_ptr<Mesh>& mesh);
  std::vector<MeshModifier*> ActiveModifiers() const;
  bool NeedsDeform(const std::vector<MeshModifier*>& modifiers) const;
  void Deform(const std::vector<MeshModifier*>& modifiers);

  std::shared_ptr<const Mesh> source_;
  std::shared_ptr<Mesh> working_;
  rulo::Bounds bounds_;
  int sourceFrame_ = 0;  // frame the source was taken in; the working mesh starts after it
  std::vector<AppliedStage> applied_;
  std::uint64_t deformCount_ = 0;
  bool reportedNoMesh_ = false;
};

// A flat strip laid out like a roll's finished mesh, for tools, benchmarks and tests: `bands`
// slabs along Z centred on the origin, width along X, thickness along Y from -thickness up to the
// picture face at 0, a top and a bottom face per band (4 triangles), the picture's up along -Z.
std::shared_ptr<Mesh> MakeStripMesh(float width, float length, float thickness, int bands);

}  // namespace rulo
