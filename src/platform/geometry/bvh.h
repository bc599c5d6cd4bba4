// A bounding-volume hierarchy over a mesh's triangles, and the ray tests it is made of.
// Triangles are hit from both sides. The triangle test is watertight: a ray through an edge or
// vertex shared by several triangles hits at least one of them, whatever the rounding.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/base/math.h"

// The ray set-up and box test run once per collider and cast: kept inline in the cast's loop.
#if defined(__GNUC__)
#define RULO_RAY_INLINE inline __attribute__((always_inline))
#else
#define RULO_RAY_INLINE inline
#endif

namespace rulo {

// An axis-aligned box; empty (min above max) until it grows.
struct Aabb {
  Vec3 min{1e30f};
  Vec3 max{-1e30f};

  void Grow(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Grow(const Aabb& other) {
    min = glm::min(min, other.min);
    max = glm::max(max, other.max);
  }
  bool Empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
  // Half the surface area: the relative cost of a box in the surface-area heuristic.
  float HalfArea() const;
  // The box around this box carried through an affine transform.
  Aabb Transformed(const Mat4& m) const;
};

// A ray set up once for many box and triangle tests. The direction need not be unit length;
// distances are in multiples of it.
struct PreparedRay {
  RULO_RAY_INLINE PreparedRay(Vec3 origin, Vec3 direction);

  Vec3 origin;
  Vec3 direction;
  // 1 / direction, infinite on an axis the ray runs parallel to: a slab distance of 0 * inf
  // (origin on that slab's plane) is NaN, and the box tests discard NaN, so such boxes count as hit.
  Vec3 inverse;
  bool negative[3] = {false, false, false};  // the ray enters each slab from its max side
  int kx = 0, ky = 1, kz = 2;  // axes after the shear: kz is the direction's largest
  float sx = 0, sy = 0, sz = 1;
};

struct TriangleHit {
  float distance = 0;
  float u = 0, v = 0, w = 0;  // barycentric weights of the triangle's first, second and third corner
  std::uint32_t triangle = 0;
  Vec3 normal{0};  // the hit triangle's geometric normal (not unit length), set by TriangleBvh
};

// Where the ray enters and leaves the box (boundaries included), unclamped; entryAxis is the
// axis of the face it enters through, -1 when it runs inside the box along every slab.
struct SlabSpan {
  float entry;
  float exit;
  int entryAxis;
};
SlabSpan Slabs(const PreparedRay& ray, const Aabb& box);

// Widens the far distance of a box test by the worst rounding of the slab arithmetic.
inline constexpr float kSlabFarScale =
    1.0f + 2.0f * (3.0f * std::numeric_limits<float>::epsilon() * 0.5f) /
               (1.0f - 3.0f * std::numeric_limits<float>::epsilon() * 0.5f);

// Entry distance of the ray into the box within [0, maxDistance]; false when it misses.
RULO_RAY_INLINE bool IntersectBox(const PreparedRay& ray, const Aabb& box, float maxDistance, float& entry);

// The watertight ray-triangle test, both faces, distances in [0, maxDistance].
bool IntersectTriangle(const PreparedRay& ray, Vec3 a, Vec3 b, Vec3 c, float maxDistance, TriangleHit& hit);

namespace bvh_build {
struct LaneBox;       // a box in four lanes, as the build grows it
struct LaneTriangle;  // a triangle's box and centroid as the build reads them
}  // namespace bvh_build

class TriangleBvh {
 public:
  // Triangles are index triples into vertices; triples with an index out of range are left out
  // (see SkippedTriangles). Triangle ids in hits count every triple, kept or not.
  void Build(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices);
  // Moves the triangles to new vertex positions keeping the tree: false (and nothing changed)
  // when the vertex count differs from the build's.
  bool Refit(std::span<const Vec3> vertices);
  void Clear();

  // The closest triangle within maxDistance.
  bool Intersect(const PreparedRay& ray, float maxDistance, TriangleHit& hit) const;

  const Aabb& Bounds() const { return bounds_; }
  std::size_t TriangleCount() const { return triangles_.size(); }
  std::size_t NodeCount() const { return nodes_.size(); }
  std::size_t VertexCount() const { return vertexCount_; }
  std::size_t SkippedTriangles() const { return skipped_; }
  // Triangle corners in the order the tree stores them, for reference checks.
  const std::vector<std::array<Vec3, 3>>& Corners() const { return corners_; }
  const std::vector<std::uint32_t>& TriangleIds() const { return ids_; }

 private:
  // Up to four triangles of one leaf, corners stored axis by axis so that one pass tests all four.
  struct TriangleGroup {
    float a[3][4];
    float b[3][4];
    float c[3][4];
    std::uint32_t first;  // the first triangle's slot in leaf order
  };
  // Four children side by side, their boxes stored axis by axis so that one loop tests all four.
  // A slot with count > 0 is a leaf: group child, of count triangles; count 0 is an inner node at
  // child, or an empty slot (child kNoChild, empty box). Children come after their parent, so a
  // backwards pass refits.
  struct alignas(64) WideNode {  // two cache lines
    float low[3][4];
    float high[3][4];
    std::uint32_t child[4];
    std::uint32_t count[4];
  };
  struct Pending {
    std::uint32_t child;
    std::uint32_t count;  // > 0: a leaf
    float entry;
  };
  // The binary tree the build makes first; a leaf holds count triangles from first, an inner
  // node (count 0) has its children at first and first + 1.
  struct BinaryNode {
    Aabb box;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  struct BuildScratch {
    std::vector<bvh_build::LaneTriangle> triangles;
    std::vector<std::uint32_t> order;
    std::vector<BinaryNode> nodes;
    std::vector<bvh_build::LaneBox> centroidBoxes;  // per binary node, set by its parent's split
    std::vector<std::uint8_t> bins;       // per triangle, its bin in the current split
  };

  // Copies the corners of the leaves' triangles into their groups.
  void FillGroups();
  // Makes the node a leaf (returns 0) or gives it two children and returns where the range splits.
  static std::uint32_t Split(std::uint32_t nodeIndex, std::uint32_t begin, std::uint32_t end, int depth,
                             BuildScratch& scratch);
  // Gathers the binary tree into four-wide nodes.
  void Collapse(const std::vector<BinaryNode>& binary);
  void RefitNodes();
  static int EnterSlots(const PreparedRay& ray, const WideNode& node, float maxDistance, float entry[4]);
  // The hit normal of the best triangle, or false when none was hit.
  bool Finish(std::uint32_t bestSlot, TriangleHit& hit) const;
  void LeafHits(const TriangleGroup& group, std::uint32_t count, const PreparedRay& ray, float& best,
                std::uint32_t& bestSlot, TriangleHit& hit) const;

  std::vector<WideNode> nodes_;
  std::vector<TriangleGroup> groups_;                 // one per leaf
  std::vector<std::array<Vec3, 3>> corners_;          // in leaf order
  std::vector<std::array<std::uint32_t, 3>> triangles_;  // vertex indices, in leaf order
  std::vector<std::uint32_t> ids_;                    // triangle ids, in leaf order
  std::size_t vertexCount_ = 0;
  std::size_t skipped_ = 0;
  Aabb bounds_;
};

RULO_RAY_INLINE PreparedRay::PreparedRay(Vec3 o, Vec3 d) : origin(o), direction(d) {
  inverse = Vec3(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
  for (int axis = 0; axis < 3; ++axis) negative[axis] = std::signbit(inverse[axis]);
  const Vec3 a = glm::abs(d);
  kz = a.x >= a.y ? (a.x >= a.z ? 0 : 2) : (a.y >= a.z ? 1 : 2);
  kx = (kz + 1) % 3;
  ky = (kx + 1) % 3;
  if (d[kz] < 0) std::swap(kx, ky);  // keeps the winding, so the edge signs mean the same on both sides
  sz = d[kz] != 0 ? inverse[kz] : 1e30f;
  sx = d[kx] * sz;
  sy = d[ky] * sz;
}

// Comparisons written as `candidate > current ? candidate : current` keep current when the
// candidate is NaN, which is what makes a ray lying in a slab's plane count as inside it.
RULO_RAY_INLINE bool IntersectBox(const PreparedRay& ray, const Aabb& box, float maxDistance, float& entry) {
  float t0 = 0, t1 = maxDistance;
  for (int axis = 0; axis < 3; ++axis) {
    const float nearPlane = ray.negative[axis] ? box.max[axis] : box.min[axis];
    const float farPlane = ray.negative[axis] ? box.min[axis] : box.max[axis];
    const float n = (nearPlane - ray.origin[axis]) * ray.inverse[axis];
    const float f = (farPlane - ray.origin[axis]) * ray.inverse[axis] * kSlabFarScale;
    t0 = n > t0 ? n : t0;
    t1 = f < t1 ? f : t1;
  }
  entry = t0;
  return t0 <= t1;
}

}  // namespace rulo
