// Ray casts against colliders: mesh and box colliders in 3D, box and polygon colliders in the
// board plane (the object's local XY) for 2D. Colliders live on scene objects and are placed by
// their object's transform; hidden objects, disabled colliders and layers outside the mask are
// never hit. Hits hold raw pointers, valid for the frame in which the cast ran.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/geometry/bvh.h"
#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class Collider;
class Collider2D;
class MeshCollider;

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};          // unit face normal in world space, turned towards the ray's origin
  float distance = 0;      // along the ray, in world units
  int triangleIndex = -1;  // mesh colliders: the triangle's number counting sub-meshes in order
  Collider* collider = nullptr;
  GameObject* object = nullptr;
};

struct RaycastHit2D {
  Vec3 point{0};  // where the ray crosses the collider's plane
  float distance = 0;
  Collider2D* collider = nullptr;
  GameObject* object = nullptr;
  explicit operator bool() const { return collider != nullptr; }
};

// The world matrices of an object, recomputed only when a pose along its parent chain changed,
// which the object's chain stamp tells without walking the chain.
class PoseCache {
 public:
  // True when the pose may have changed since the last call (always on the first).
  bool Refresh(const GameObject& object);
  const Mat4& ToWorld() const { return toWorld_; }
  const Mat4& ToLocal() const { return toLocal_; }
  bool Invertible() const { return invertible_; }
  bool Current(const GameObject& object) const { return object.ChainStamp() == stamp_; }
  // Only moved, not turned or scaled: a ray keeps its direction in local space.
  bool TranslationOnly() const { return translationOnly_; }
  PreparedRay ShiftedToLocal(const PreparedRay& worldRay) const {
    PreparedRay local = worldRay;
    local.origin += Vec3(toLocal_[3]);
    return local;
  }

 private:
  std::uint64_t stamp_ = 0;  // the object's chain stamp the matrices were made at (0: never)
  Mat4 toWorld_{1};
  Mat4 toLocal_{1};
  bool invertible_ = true;
  bool translationOnly_ = true;
};

// Base of the 3D colliders. The object's layer decides which masks see it.
class Collider : public Component {
 protected:
  void OnCreated() override;
  void OnDestroyed() override;

  // A hit in the collider's local space; distances are in multiples of the local direction.
  struct LocalHit {
    float distance = 0;
    Vec3 normal{0};
    int triangle = -1;
  };

  // Bumped by a collider whenever its shape changed, so that cached world bounds follow.
  std::uint64_t shapeStamp_ = 1;
  MeshCollider* asMesh_ = nullptr;  // this collider when it is a mesh collider, known without a cast

 private:
  friend class Physics;
  // Brings the shape and its world boxes up to date, and the pose too when something may have
  // moved; true when the boxes changed.
  bool RefreshWorldBounds(bool poseMayHaveChanged);
  // Enabled, shown along its parent chain and on a valid layer; the chain is read again only when
  // its stamp moved.
  bool TakesPart();
  // Neither moved nor reshaped since its world boxes were made: a mesh collider tells inline, as
  // every cast after any move in the engine asks every collider.
  bool BoxesCurrent() const;
  // Brings the shape up to date with its data.
  virtual void SyncShape() = 0;
  // Up to four local boxes around the shape: the tighter, the fewer casts reach IntersectLocal.
  virtual BoxQuad LocalBoxes() const = 0;
  virtual bool IntersectLocal(const PreparedRay& ray, float maxDistance, LocalHit& hit) const = 0;

  PoseCache pose_;
  std::uint64_t shownStamp_ = 0;  // the chain stamp shownInChain_ was read at (0: never)
  bool shownInChain_ = false;
  // The local boxes in world space; all unused when the pose flattens the shape to nothing.
  BoxQuad worldBoxes_;
  std::uint64_t boundsStamp_ = 0;  // shapeStamp_ that worldBoxes_ was made from
  bool registered_ = false;
};

// A triangle mesh, hit from both sides. The collider follows its mesh: a new mesh with the same
// triangles (index lists and vertex count) or new vertex positions (vertexVersion) refit the
// hierarchy; other triangles or a new topologyVersion rebuild it. The update runs at the next cast.
class MeshCollider final : public Collider {
 public:
  MeshCollider() { asMesh_ = this; }
  // The shape's mesh; SetMesh also takes a fresh look at a mesh that was changed in place.
  std::shared_ptr<Mesh> mesh;
  bool convex = false;  // accepted for scene data; every mesh collider is a triangle mesh

  enum class ShapeUpdate { None, Refit, Rebuild };

  void SetMesh(std::shared_ptr<Mesh> newMesh);
  const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }
  // Brings the hierarchy up to date now (ray casts do this themselves) and tells what it took.
  ShapeUpdate UpdateShape();
  const TriangleBvh& Bvh() const { return bvh_; }
  std::string_view TypeName() const override { return "MeshCollider"; }

 protected:
  // Without a mesh of its own the collider takes its object's MeshFilter mesh.
  void OnCreated() override;

 private:
  friend class Collider;
  friend class Physics;
  // Every cast asks every collider: the look that finds nothing to do stays inline.
  bool ShapeOutOfDate() const {
    return meshAssigned_ || mesh != syncedMesh_ ||
           (mesh && (mesh->vertexVersion != vertexVersion_ || mesh->topologyVersion != topologyVersion_));
  }
  void SyncShape() override {
    if (ShapeOutOfDate()) UpdateShape();
  }
  // The hierarchy's top nodes: a rolled-up strip's spiral and its flat part get boxes of their own.
  BoxQuad LocalBoxes() const override { return bvh_.TopBoxes(); }
  bool IntersectLocal(const PreparedRay& ray, float maxDistance, LocalHit& hit) const override;
  void Rebuild();
  bool SameTriangles(const Mesh& candidate) const;

  std::shared_ptr<Mesh> syncedMesh_;  // the mesh the hierarchy was made from
  bool meshAssigned_ = false;         // SetMesh ran since the last update
  std::uint64_t vertexVersion_ = 0;
  std::uint64_t topologyVersion_ = 0;
  std::vector<std::uint32_t> indices_;  // every sub-mesh's indices, as the hierarchy was built from
  TriangleBvh bvh_;
};

inline bool Collider::BoxesCurrent() const {
  return asMesh_ && !asMesh_->ShapeOutOfDate() && boundsStamp_ == shapeStamp_ && pose_.Current(Object());
}

// A box in the object's local space; a ray that starts inside it does not hit it.
class BoxCollider : public Collider {
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  std::string_view TypeName() const override { return "BoxCollider"; }

 private:
  void SyncShape() override;
  Aabb LocalBounds() const;
  BoxQuad LocalBoxes() const override;
  bool IntersectLocal(const PreparedRay& ray, float maxDistance, LocalHit& hit) const override;
  Vec3 syncedCenter_{0, 0, 0};
  Vec3 syncedSize_{0, 0, 0};
};

// Base of the board-plane colliders: a shape in the object's local XY, placed by the object's
// transform projected onto the world XY plane, at the height of the object's position.
class Collider2D : public Component {
 public:
  Vec2 offset{0, 0};
  // Whether a point of the object's local XY plane lies in the shape.
  virtual bool ContainsLocal(Vec2 point) const = 0;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  friend class Physics;
  PoseCache pose_;
  bool registered_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  bool ContainsLocal(Vec2 point) const override;
  std::string_view TypeName() const override { return "BoxCollider2D"; }
};

// A closed outline; points inside by the even-odd rule, so any simple or self-crossing outline works.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;
  bool ContainsLocal(Vec2 point) const override;
  std::string_view TypeName() const override { return "PolygonCollider2D"; }
};

// Ray casts of one engine: engine.Service<Physics>(). Directions need not be unit length.
// Malformed rays (zero or non-finite) and negative or NaN distances hit nothing.
class Physics {
 public:
  explicit Physics(Engine& engine);
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The closest 3D hit within maxDistance on the mask (default: every layer but "Ignore Raycast").
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfiniteDistance);
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask);
  // The first hit RaycastAll would list whose object `skip` does not pass over, without searching
  // the passed-over colliders: the closest of the others, on a tie the one registered first.
  bool RaycastSkipping(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                       const std::function<bool(const GameObject&)>& skip);
  // The closest hit of every collider the ray meets, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfiniteDistance);
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, std::uint32_t layerMask);
  // The first 2D collider whose shape the ray crosses, each at the plane z of its object's position.
  RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance = kInfiniteDistance);
  RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance, std::uint32_t layerMask);

  std::size_t ColliderCount() const { return colliders_.size(); }
  std::size_t Collider2DCount() const { return colliders2D_.size(); }

 private:
  friend class Collider;
  friend class Collider2D;
  template <class Visit>
  void ForEachHit(const Ray& ray, float maxDistance, std::uint32_t layerMask, bool closestOnly, Visit visit);

  // A collider taking part (enabled, shown), its layer and its world boxes, in registration order.
  struct BroadEntry {
    BoxQuad boxes;
    std::uint32_t layerBit;
    Collider* collider;
    MeshCollider* mesh;  // the same collider when it is a mesh collider
  };
  struct Candidate {
    float entry;
    const BroadEntry* broad;  // null once taken
  };
  // Brings the broad phase up to date: every collider's pose when anything in the engine changed
  // since the last cast, otherwise only their shapes (a mesh refit moves no pose).
  void RefreshBroadPhase() {
    if (engine_.ChangeStamp() == broadStamp_ && !collidersChanged_)
      RefreshShapes();
    else
      RebuildBroadPhase();
  }
  void RefreshShapes();
  void RebuildBroadPhase();
  // The entries on the mask whose boxes the ray enters within maxDistance, into candidates_.
  void GatherCandidates(const PreparedRay& worldRay, float maxDistance, std::uint32_t layerMask);
  // The untaken candidate the ray enters first (the first registered on a tie), or the count if none is left.
  std::size_t NearestUntakenCandidate() const;
  // The collider's closest hit within limit, in world terms.
  static bool HitCollider(const BroadEntry& entry, const PreparedRay& worldRay, float limit, RaycastHit& hit);

  Engine& engine_;
  std::vector<Collider*> colliders_;  // registered while created and not destroyed
  std::vector<BroadEntry> broad_;
  std::uint64_t broadStamp_ = 0;  // the engine's change stamp that broad_ was made at
  bool collidersChanged_ = true;  // one registered or left since broad_ was made
  std::vector<Collider2D*> colliders2D_;
  std::vector<Candidate> candidates_;  // scratch of one cast, kept to avoid allocating per ray
};

// The same casts on the current engine.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfiniteDistance);
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask);
RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance = kInfiniteDistance);
RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance, std::uint32_t layerMask);

}  // namespace rulo
