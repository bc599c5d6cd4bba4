/*
 * Finds the nearest triangle a ray hits by walking a tree of axis-aligned boxes. Build filters the
 * index triples, splits them top-down into a flat node array, reorders the triangles to match the
 * leaves and lets Refit fill in corners and boxes. Intersect then walks that array with a fixed
 * stack, using the same box and triangle tests that are also offered on their own. Both tests take
 * a PreparedRay, whose constructor works out the reciprocals, signs and shear once per ray. Build
 * has to come before Refit, which takes the same number of vertices in the same order and keeps
 * the shape of the tree.
 */
#include "platform/bvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rulo {
namespace {

constexpr int kBins = 12;
constexpr std::uint32_t kMaxLeafSize = 2;
// Past this depth splits halve the triangles, which bounds the depth of any tree.
constexpr int kMaxSahDepth = 40;
// The traversal parks at most one child per level, so this must exceed the depth of the deepest
// tree: up to 40 levels of cost-based splits, then at most 31 halvings to bring a 32-bit count
// down to 2, 71 in all. Raising kMaxSahDepth eats into that margin.
constexpr int kStackSize = 96;
// Widens the far distance of a box test by the worst rounding of the slab arithmetic.
constexpr float kFarScale = 1.0f + 2.0f * (3.0f * std::numeric_limits<float>::epsilon() * 0.5f) /
                                       (1.0f - 3.0f * std::numeric_limits<float>::epsilon() * 0.5f);

// Maps a position to one of kBins equal slices starting at low, with scale = kBins / extent. With
// low 0 and extent 6 the scale is 2, so 2.5 gives 5; the top end 6 gives 12 and is clamped into
// the last bin, 11.
int BinOf(float value, float low, float scale) {
  const float f = (value - low) * scale;
  if (!(f > 0)) return 0;  // also catches NaN
  return f < static_cast<float>(kBins) ? static_cast<int>(f) : kBins - 1;
}

// NaN compares false with everything, which breaks the strict ordering std::nth_element requires,
// so it is sorted as the lowest value.
float SortKey(float value) { return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value; }

// Ties go to the lower axis.
int LargestAxis(Vec3 v) { return v.x >= v.y ? (v.x >= v.z ? 0 : 2) : (v.y >= v.z ? 1 : 2); }

}  // namespace

// Half the surface area is enough, because the split cost only uses ratios of areas. A box of 1 x
// 2 x 3 gives 2 + 6 + 3 = 11.
float Aabb::HalfArea() const {
  if (Empty()) return 0;
  const Vec3 d = max - min;
  return d.x * d.y + d.y * d.z + d.z * d.x;
}

// Takes m as affine, since the resulting w is dropped. Turning a box with extents (1, 1, 1) by 45
// degrees about z gives an x extent of 0.707 + 0.707 = 1.414.
Aabb Aabb::Transformed(const Mat4& m) const {
  if (Empty()) return {};
  // Centre and extents carried through the linear part's absolute values: the tightest box.
  const Vec3 centre = (min + max) * 0.5f;
  const Vec3 extent = (max - min) * 0.5f;
  const Vec3 c = Vec3(m * Vec4(centre, 1));
  Vec3 e(0);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) e[row] += std::fabs(m[col][row]) * extent[col];
  // Widened by a few roundings, so that no corner carried through m falls outside.
  e += (glm::abs(c) + e) * (8 * std::numeric_limits<float>::epsilon());
  Aabb out;
  out.min = c - e;
  out.max = c + e;
  return out;
}

// The direction need not have unit length: distances come out as multiples of it, so with d = (0,
// 0, 2) a plane 6 units ahead is at distance 3.
PreparedRay::PreparedRay(Vec3 o, Vec3 d) : origin(o), direction(d) {
  inverse = Vec3(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
  // The sign is read from the reciprocal so that it agrees with the infinity a zero component
  // gives: -0 becomes minus infinity and counts as negative.
  for (int axis = 0; axis < 3; ++axis) negative[axis] = std::signbit(inverse[axis]);
  // Taking the largest component as the depth axis avoids dividing by a small number and keeps the
  // shears sx and sy within about [-1, 1].
  kz = LargestAxis(glm::abs(d));
  kx = (kz + 1) % 3;
  ky = (kx + 1) % 3;
  if (d[kz] < 0) std::swap(kx, ky);  // keeps the winding, so the edge signs mean the same on both sides
  sz = d[kz] != 0 ? inverse[kz] : 1e30f;
  sx = d[kx] * sz;
  sy = d[ky] * sz;
}

// Comparisons written as `candidate > current ? candidate : current` keep current when the
// candidate is NaN, which is what makes a ray lying in a slab's plane count as inside it.
SlabSpan Slabs(const PreparedRay& ray, const Aabb& box) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The span is not clipped to the ray: entry is negative when the origin lies inside the box, and
  // entry > exit means a miss, which the caller has to check. entryAxis names the axis whose plane
  // was crossed last on the way in, and stays -1 if none raised entry.
  SlabSpan span{-kInf, kInf, -1};
  for (int axis = 0; axis < 3; ++axis) {
    const float nearPlane = ray.negative[axis] ? box.max[axis] : box.min[axis];
    const float farPlane = ray.negative[axis] ? box.min[axis] : box.max[axis];
    const float n = (nearPlane - ray.origin[axis]) * ray.inverse[axis];
    const float f = (farPlane - ray.origin[axis]) * ray.inverse[axis];
    if (n > span.entry) {
      span.entry = n;
      span.entryAxis = axis;
    }
    span.exit = f < span.exit ? f : span.exit;
  }
  return span;
}

namespace {

// The box test of the traversal loop, kept inline there.
inline bool BoxEntry(const PreparedRay& ray, const Aabb& box, float maxDistance, float& entry) {
  // Starting at 0 clips away what lies behind the origin, so a ray that starts inside the box
  // reports entry 0. entry is written on a miss too.
  float t0 = 0, t1 = maxDistance;
  const Vec3& o = ray.origin;
  const Vec3& inv = ray.inverse;
  const float nx = ((ray.negative[0] ? box.max.x : box.min.x) - o.x) * inv.x;
  const float fx = ((ray.negative[0] ? box.min.x : box.max.x) - o.x) * inv.x * kFarScale;
  const float ny = ((ray.negative[1] ? box.max.y : box.min.y) - o.y) * inv.y;
  const float fy = ((ray.negative[1] ? box.min.y : box.max.y) - o.y) * inv.y * kFarScale;
  const float nz = ((ray.negative[2] ? box.max.z : box.min.z) - o.z) * inv.z;
  const float fz = ((ray.negative[2] ? box.min.z : box.max.z) - o.z) * inv.z * kFarScale;
  t0 = nx > t0 ? nx : t0;
  t0 = ny > t0 ? ny : t0;
  t0 = nz > t0 ? nz : t0;
  t1 = fx < t1 ? fx : t1;
  t1 = fy < t1 ? fy : t1;
  t1 = fz < t1 ? fz : t1;
  entry = t0;
  // Equality counts as a hit, so boxes without thickness, such as those around axis-aligned
  // triangles, can still be entered.
  return t0 <= t1;
}

// Fills in distance and weights on success and leaves hit alone otherwise; the triangle id and
// normal are up to the caller.
inline bool TriangleTest(const PreparedRay& ray, Vec3 a, Vec3 b, Vec3 c, float maxDistance, TriangleHit& hit) {
  // Corners relative to the origin, sheared so that the ray runs along +kz through (0, 0).
  const Vec3 A = a - ray.origin;
  const Vec3 B = b - ray.origin;
  const Vec3 C = c - ray.origin;
  const float ax = A[ray.kx] - ray.sx * A[ray.kz];
  const float ay = A[ray.ky] - ray.sy * A[ray.kz];
  const float bx = B[ray.kx] - ray.sx * B[ray.kz];
  const float by = B[ray.ky] - ray.sy * B[ray.kz];
  const float cx = C[ray.kx] - ray.sx * C[ray.kz];
  const float cy = C[ray.ky] - ray.sy * C[ray.kz];

  // Edge functions; the same edge seen from its two triangles gives exactly opposite values.
  float u = cx * by - cy * bx;
  float v = ax * cy - ay * cx;
  float w = bx * ay - by * ax;
  if (u == 0.0f || v == 0.0f || w == 0.0f) {
    // Exactly on an edge in single precision: decide in double, where these products are exact.
    u = static_cast<float>(static_cast<double>(cx) * by - static_cast<double>(cy) * bx);
    v = static_cast<float>(static_cast<double>(ax) * cy - static_cast<double>(ay) * cx);
    w = static_cast<float>(static_cast<double>(bx) * ay - static_cast<double>(by) * ax);
  }
  // Mixed signs put the ray outside. All positive or all negative is a hit, so both faces count,
  // and a zero (ray on an edge) does not rule the triangle out.
  if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return false;
  const float det = u + v + w;
  // A zero sum means the triangle is degenerate or seen edge-on, and has no usable distance.
  if (det == 0.0f || std::isnan(det)) return false;

  const float az = ray.sz * A[ray.kz];
  const float bz = ray.sz * B[ray.kz];
  const float cz = ray.sz * C[ray.kz];
  // Distance still multiplied by det. With u, v, w = 2, 1, 1 and depths 3, 5, 5, t is 16 and det
  // is 4, so the distance is 4.
  const float t = u * az + v * bz + w * cz;
  // Distance t / det within [0, maxDistance], compared without dividing.
  if (det > 0 ? (t < 0 || t > maxDistance * det) : (t > 0 || t < maxDistance * det)) return false;

  const float inv = 1.0f / det;
  hit.distance = t * inv;
  // The weights belong to a, b and c in that order and sum to 1 up to rounding, so the hit point
  // is u * a + v * b + w * c.
  hit.u = u * inv;
  hit.v = v * inv;
  hit.w = w * inv;
  return true;
}

}  // namespace

bool IntersectBox(const PreparedRay& ray, const Aabb& box, float maxDistance, float& entry) {
  return BoxEntry(ray, box, maxDistance, entry);
}

bool IntersectTriangle(const PreparedRay& ray, Vec3 a, Vec3 b, Vec3 c, float maxDistance, TriangleHit& hit) {
  return TriangleTest(ray, a, b, c, maxDistance, hit);
}

void TriangleBvh::Clear() {
  nodes_.clear();
  corners_.clear();
  triangles_.clear();
  ids_.clear();
  vertexCount_ = 0;
  skipped_ = 0;
  bounds_ = {};
}

void TriangleBvh::Build(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices) {
  Clear();
  vertexCount_ = vertices.size();
  // Leftover indices that do not fill a triple are ignored: 7 indices make 2 triangles.
  const std::size_t tripleCount = indices.size() / 3;
  triangles_.reserve(tripleCount);
  ids_.reserve(tripleCount);
  for (std::size_t t = 0; t < tripleCount; ++t) {
    const std::array<std::uint32_t, 3> tri{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
    if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) {
      ++skipped_;
      continue;
    }
    triangles_.push_back(tri);
    // Keeps the triple's number in the caller's index list, which hits report. If triple 1 of 0,
    // 1, 2 is skipped, ids_ holds 0 and 2.
    ids_.push_back(static_cast<std::uint32_t>(t));
  }
  const auto count = static_cast<std::uint32_t>(triangles_.size());
  // Leaves nodes_ empty, which Intersect answers with a miss.
  if (count == 0) return;

  std::vector<Vec3> centroids(count);
  std::vector<Aabb> boxes(count);
  // Splitting permutes only this list; triangles, centroids and boxes stay put until the tree is
  // done.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::uint32_t k : triangles_[i]) boxes[i].Grow(vertices[k]);
    centroids[i] = (vertices[triangles_[i][0]] + vertices[triangles_[i][1]] + vertices[triangles_[i][2]]) / 3.0f;
    order[i] = i;
  }

  // A binary tree with at least one triangle per leaf has at most 2 * count - 1 nodes.
  nodes_.reserve(2 * static_cast<std::size_t>(count));
  nodes_.emplace_back();
  struct Task {
    std::uint32_t node, begin, end;
    int depth;
  };
  std::vector<Task> tasks{{0, 0, count, 0}};
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    // 0 can stand for a leaf because a real split point lies strictly after begin.
    const std::uint32_t mid = Split(task.node, task.begin, task.end, task.depth, centroids, boxes, order);
    if (mid != 0) {
      const std::uint32_t left = nodes_[task.node].first;
      tasks.push_back({left + 1, mid, task.end, task.depth + 1});
      tasks.push_back({left, task.begin, mid, task.depth + 1});
    }
  }

  // Store the triangles in leaf order so that a leaf reads one contiguous run.
  std::vector<std::array<std::uint32_t, 3>> sorted(count);
  std::vector<std::uint32_t> sortedIds(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    sorted[i] = triangles_[order[i]];
    sortedIds[i] = ids_[order[i]];
  }
  triangles_ = std::move(sorted);
  ids_ = std::move(sortedIds);
  // Split sets no node boxes; the Refit below fills them along with these corners.
  corners_.resize(count);
  Refit(vertices);
}

// Turns one node into a leaf over order[begin, end), returning 0, or into an inner node, returning
// mid after reordering so that the left child owns [begin, mid) and the right one [mid, end). A
// count of 0 marks an inner node.
std::uint32_t TriangleBvh::Split(std::uint32_t nodeIndex, std::uint32_t begin, std::uint32_t end, int depth,
                        std::vector<Vec3>& centroids, std::vector<Aabb>& boxes, std::vector<std::uint32_t>& order) {
  Aabb box, centroidBox;
  for (std::uint32_t i = begin; i < end; ++i) {
    box.Grow(boxes[order[i]]);
    centroidBox.Grow(centroids[order[i]]);
  }
  const std::uint32_t n = end - begin;
  auto makeLeaf = [&] {
    nodes_[nodeIndex].first = begin;
    nodes_[nodeIndex].count = n;
    return 0u;
  };
  if (n <= 2) return makeLeaf();

  // Binned surface-area heuristic along the axis where the centroids spread widest.
  float bestCost = std::numeric_limits<float>::infinity();
  int bestAxis = -1, bestBin = 0;
  if (depth < kMaxSahDepth) {
    const int axis = LargestAxis(centroidBox.max - centroidBox.min);
    const float extent = centroidBox.max[axis] - centroidBox.min[axis];
    // Coinciding or non-finite centroids cannot be binned; they fall through to the halving below.
    if (extent > 0 && std::isfinite(extent)) {
      const float scale = kBins / extent;
      Aabb binBox[kBins];
      std::uint32_t binCount[kBins] = {};
      for (std::uint32_t i = begin; i < end; ++i) {
        const int b = BinOf(centroids[order[i]][axis], centroidBox.min[axis], scale);
        ++binCount[b];
        binBox[b].Grow(boxes[order[i]]);
      }
      float rightArea[kBins];
      std::uint32_t rightCount[kBins];
      Aabb right;
      std::uint32_t rc = 0;
      // Sweeps from the right so that entry b describes bins b to the last. The left sweep can
      // then price each cut in constant time.
      for (int b = kBins - 1; b > 0; --b) {
        right.Grow(binBox[b]);
        rc += binCount[b];
        rightArea[b] = right.HalfArea();
        rightCount[b] = rc;
      }
      Aabb left;
      std::uint32_t lc = 0;
      for (int b = 0; b < kBins - 1; ++b) {
        left.Grow(binBox[b]);
        lc += binCount[b];
        // A cut with an empty side separates nothing.
        if (lc == 0 || rightCount[b + 1] == 0) continue;
        // With half area 2 around 3 triangles and 4 around 5, the cost is 6 + 20 = 26.
        const float cost = left.HalfArea() * lc + rightArea[b + 1] * rightCount[b + 1];
        if (cost < bestCost) {
          bestCost = cost;
          bestAxis = axis;
          bestBin = b;
        }
      }
    }
  }

  std::uint32_t mid = begin;
  if (bestAxis >= 0) {
    // One traversal step plus the children's triangles, against testing every triangle here.
    const float area = box.HalfArea();
    const float splitCost = area > 0 ? 1.0f + bestCost / area : 0.0f;
    if (n <= kMaxLeafSize && splitCost >= static_cast<float>(n)) return makeLeaf();
    // low and scale must be computed exactly as in the binning pass. Then each triangle lands in
    // the bin it was counted in, and both sides are non-empty.
    const float extent = centroidBox.max[bestAxis] - centroidBox.min[bestAxis];
    const float scale = kBins / extent;
    const float low = centroidBox.min[bestAxis];
    mid = static_cast<std::uint32_t>(
        std::partition(order.begin() + begin, order.begin() + end,
                       [&](std::uint32_t t) { return BinOf(centroids[t][bestAxis], low, scale) <= bestBin; }) -
        order.begin());
  }
  if (mid == begin || mid == end) {
    if (n <= kMaxLeafSize) return makeLeaf();
    // No useful split by position: halve the count along the widest axis.
    const int axis = LargestAxis(centroidBox.max - centroidBox.min);
    // Splits by count, so it makes progress even when all keys are equal: begin 4 and end 9 give
    // mid 6, with 2 triangles left and 3 right.
    mid = begin + n / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                     [&](std::uint32_t a, std::uint32_t b) {
                       return SortKey(centroids[a][axis]) < SortKey(centroids[b][axis]);
                     });
  }

  // Children sit side by side, so first alone locates both, and after their parent, which
  // RefitNodes relies on. Nodes are addressed by index because appending may move the array.
  const auto first = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  nodes_.emplace_back();
  nodes_[nodeIndex].first = first;
  nodes_[nodeIndex].count = 0;
  return mid;
}

bool TriangleBvh::Refit(std::span<const Vec3> vertices) {
  // Build checked the indices against this count, so an equal size also keeps the lookups below in
  // range. On a mismatch nothing is changed.
  if (vertices.size() != vertexCount_) return false;
  for (std::size_t i = 0; i < triangles_.size(); ++i)
    for (int k = 0; k < 3; ++k) corners_[i][k] = vertices[triangles_[i][k]];
  RefitNodes();
  return true;
}

void TriangleBvh::RefitNodes() {
  // Runs backwards because children have higher indices than their parent, so their boxes are
  // ready when the parent merges them.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    Node& node = nodes_[i];
    Aabb box;
    if (node.count > 0) {
      for (std::uint32_t t = node.first; t < node.first + node.count; ++t)
        for (const Vec3& p : corners_[t]) box.Grow(p);
    } else {
      box = nodes_[node.first].box;
      box.Grow(nodes_[node.first + 1].box);
    }
    node.box = box;
  }
  bounds_ = nodes_.empty() ? Aabb{} : nodes_[0].box;
}

// Gives the nearest hit within maxDistance and leaves hit untouched on a miss.
bool TriangleBvh::Intersect(const PreparedRay& ray, float maxDistance, TriangleHit& hit) const {
  if (nodes_.empty()) return false;
  float best = maxDistance;
  bool found = false;
  float entry = 0;
  if (!BoxEntry(ray, nodes_[0].box, best, entry)) return false;

  // A child put off for later, with the distance at which the ray enters its box.
  struct Pending {
    std::uint32_t node;
    float entry;
  };
  Pending stack[kStackSize];
  int top = 0;
  std::uint32_t current = 0;
  std::uint32_t bestSlot = 0;
  auto finish = [&] {
    if (found) {
      const auto& p = corners_[bestSlot];
      // Worked out once, for the winner. It is not normalised, and it follows the winding rather
      // than facing the ray.
      hit.normal = glm::cross(p[1] - p[0], p[2] - p[0]);
    }
    return found;
  };
  for (;;) {
    const Node& node = nodes_[current];
    if (node.count > 0) {
      for (std::uint32_t t = node.first; t < node.first + node.count; ++t) {
        TriangleHit candidate;
        const auto& p = corners_[t];
        if (TriangleTest(ray, p[0], p[1], p[2], best, candidate)) {
          // Each hit shortens the reach of the later box and triangle tests.
          best = candidate.distance;
          candidate.triangle = ids_[t];
          hit = candidate;
          bestSlot = t;
          found = true;
        }
      }
    } else {
      float nearEntry = 0, farEntry = 0;
      std::uint32_t nearChild = node.first, farChild = node.first + 1;
      bool hitNear = BoxEntry(ray, nodes_[nearChild].box, best, nearEntry);
      bool hitFar = BoxEntry(ray, nodes_[farChild].box, best, farEntry);
      // Visiting the nearer child first tends to shrink best early, so that more of the farther
      // one can be skipped.
      if (hitNear && hitFar && farEntry < nearEntry) {
        std::swap(nearChild, farChild);
        std::swap(nearEntry, farEntry);
      } else if (!hitNear && hitFar) {
        // Only the far child was hit; swapping lets the code below treat it as the near one.
        std::swap(nearChild, farChild);
        std::swap(nearEntry, farEntry);
        std::swap(hitNear, hitFar);
      }
      if (hitNear) {
        if (hitFar) stack[top++] = {farChild, farEntry};
        current = nearChild;
        continue;
      }
    }
    // Next pending node that can still hold something closer than the best so far.
    for (;;) {
      if (top == 0) return finish();
      const Pending pending = stack[--top];
      // best may have shrunk since the push: a node entered at 5 is dropped once a hit at 3 is
      // known. The factor keeps rounding from discarding a node right at the limit.
      if (pending.entry <= best * kFarScale) {
        current = pending.node;
        break;
      }
    }
  }
}

}  // namespace rulo
