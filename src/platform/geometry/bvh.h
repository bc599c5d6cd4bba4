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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  Vec3 farInverse;  // inverse widened by kSlabFarScale: far slab distances err outwards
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

// Four boxes side by side, stored plane by plane so that one pass tests all four: side 0 holds
// the low corners, side 1 the high ones, axis by axis. An unused slot holds an infinite inside-out
// box, which no ray enters.
struct BoxQuad {
  float planes[2][3][4];

  BoxQuad();
  void Set(int slot, const Aabb& box);
  Aabb Get(int slot) const;
};

// Entry distance of the ray into the box within [0, maxDistance]; false when it misses.
RULO_RAY_INLINE bool IntersectBox(const PreparedRay& ray, const Aabb& box, float maxDistance, float& entry);

// The slab test of IntersectBox on four boxes at once: a bit per box the ray enters within
// [0, maxDistance], and the entry distances.
class QuadRay {
 public:
  RULO_RAY_INLINE explicit QuadRay(const PreparedRay& ray);
  RULO_RAY_INLINE int Enter(const BoxQuad& boxes, float maxDistance, float entry[4]) const;
  // Whether the ray enters any of the four boxes, and the nearest entry distance among them.
  RULO_RAY_INLINE bool EnterAny(const BoxQuad& boxes, float maxDistance, float& nearest) const;

 private:
#if defined(__SSE2__)
  // The ray's numbers broadcast once, for the many nodes of one search.
  __m128 origin_[3], inverse_[3], farInverse_[3];
  int near_[3];
  // Entry distances into the four boxes, and a lane mask of those entered.
  RULO_RAY_INLINE __m128 Slabs(const BoxQuad& boxes, float maxDistance, __m128& entered) const;
#else
  const PreparedRay& ray_;
#endif
};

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
  // The boxes of the root's children (up to four, the rest unused): a tighter outline than Bounds.
  BoxQuad TopBoxes() const;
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
    BoxQuad boxes;
    std::uint32_t child[4];
    std::uint32_t count[4];
  };
  // The ray's numbers for the leaf tests, set up once per search.
  struct LeafRay {
    explicit LeafRay(const PreparedRay& r);
    const PreparedRay& ray;
    int kx, ky, kz;
#if defined(__SSE2__)
    __m128 ox, oy, oz, sx, sy, sz;
#endif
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
  // The hit normal of the best triangle, or false when none was hit.
  bool Finish(std::uint32_t bestSlot, TriangleHit& hit) const;
  // A bit per slot that holds a child or a leaf.
  static int UsedSlots(const WideNode& node);
  void LeafHits(const TriangleGroup& group, std::uint32_t count, const LeafRay& ray, float& best,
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
  // As many roundings as widening each far distance after the product, which kSlabFarScale covers.
  farInverse = inverse * kSlabFarScale;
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
    const float f = (farPlane - ray.origin[axis]) * ray.farInverse[axis];
    t0 = n > t0 ? n : t0;
    t1 = f < t1 ? f : t1;
  }
  entry = t0;
  return t0 <= t1;
}

#if defined(__SSE2__)
RULO_RAY_INLINE QuadRay::QuadRay(const PreparedRay& ray) {
  for (int axis = 0; axis < 3; ++axis) {
    origin_[axis] = _mm_set1_ps(ray.origin[axis]);
    inverse_[axis] = _mm_set1_ps(ray.inverse[axis]);
    farInverse_[axis] = _mm_set1_ps(ray.farInverse[axis]);
    near_[axis] = ray.negative[axis] ? 1 : 0;
  }
}

RULO_RAY_INLINE __m128 QuadRay::Slabs(const BoxQuad& boxes, float maxDistance, __m128& entered) const {
  __m128 t0 = _mm_setzero_ps();
  __m128 t1 = _mm_set1_ps(maxDistance);
  for (int axis = 0; axis < 3; ++axis) {
    const int side = near_[axis];
    const __m128 n = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(boxes.planes[side][axis]), origin_[axis]), inverse_[axis]);
    const __m128 f = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(boxes.planes[1 - side][axis]), origin_[axis]), farInverse_[axis]);
    // max(a, b) and min(a, b) return b when a is NaN, as the scalar test keeps its current value.
    t0 = _mm_max_ps(n, t0);
    t1 = _mm_min_ps(f, t1);
  }
  entered = _mm_cmple_ps(t0, t1);
  return t0;
}

RULO_RAY_INLINE int QuadRay::Enter(const BoxQuad& boxes, float maxDistance, float entry[4]) const {
  __m128 entered;
  _mm_storeu_ps(entry, Slabs(boxes, maxDistance, entered));
  return _mm_movemask_ps(entered);
}

RULO_RAY_INLINE bool QuadRay::EnterAny(const BoxQuad& boxes, float maxDistance, float& nearest) const {
  __m128 entered;
  const __m128 t0 = Slabs(boxes, maxDistance, entered);
  if (_mm_movemask_ps(entered) == 0) return false;
  // The boxes not entered count as infinitely far; then the smallest of the four lanes.
  __m128 m = _mm_or_ps(_mm_and_ps(entered, t0), _mm_andnot_ps(entered, _mm_set1_ps(std::numeric_limits<float>::infinity())));
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
  nearest = _mm_cvtss_f32(m);
  return true;
}
#else
RULO_RAY_INLINE QuadRay::QuadRay(const PreparedRay& ray) : ray_(ray) {}

RULO_RAY_INLINE int QuadRay::Enter(const BoxQuad& boxes, float maxDistance, float entry[4]) const {
  int mask = 0;
  for (int k = 0; k < 4; ++k)
    if (IntersectBox(ray_, boxes.Get(k), maxDistance, entry[k])) mask |= 1 << k;
  return mask;
}

RULO_RAY_INLINE bool QuadRay::EnterAny(const BoxQuad& boxes, float maxDistance, float& nearest) const {
  float entry[4];
  const int mask = Enter(boxes, maxDistance, entry);
  nearest = std::numeric_limits<float>::infinity();
  for (int k = 0; k < 4; ++k)
    if (((mask >> k) & 1) && entry[k] < nearest) nearest = entry[k];
  return mask != 0;
}
#endif

}  // namespace rulo
