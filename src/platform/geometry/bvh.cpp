#include "platform/geometry/bvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rulo {
namespace {

constexpr int kBins = 12;
constexpr std::uint32_t kMaxLeafSize = 4;  // one group of triangles tested together
// Past this depth splits halve the triangles, which bounds the depth of any tree (below 80).
constexpr int kMaxSahDepth = 40;
// Each wide level leaves at most three siblings pending, and the wide tree is no deeper than
// the binary one.
constexpr int kStackSize = 256;
constexpr std::uint32_t kNoChild = 0xffffffffu;
constexpr std::uint32_t kNone = 0xffffffffu;  // no triangle hit yet

int BinOf(float value, float low, float scale) {
  const float f = (value - low) * scale;
  if (!(f > 0)) return 0;  // also catches NaN
  return f < static_cast<float>(kBins) ? static_cast<int>(f) : kBins - 1;
}

float SortKey(float value) { return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value; }

// An infinite corner as NaN: boxes then leave it out and the triangle tests never hit its triangle,
// where infinities would give a hit at a NaN distance and infinite bounds.
Vec3 FiniteOrNaN(Vec3 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) ? p : Vec3(std::numeric_limits<float>::quiet_NaN());
}

int LargestAxis(Vec3 v) { return v.x >= v.y ? (v.x >= v.z ? 0 : 2) : (v.y >= v.z ? 1 : 2); }

}  // namespace

float Aabb::HalfArea() const {
  if (Empty()) return 0;
  const Vec3 d = max - min;
  return d.x * d.y + d.y * d.z + d.z * d.x;
}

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

BoxQuad::BoxQuad() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 4; ++k) {
      planes[0][axis][k] = kInf;
      planes[1][axis][k] = -kInf;
    }
}

void BoxQuad::Set(int slot, const Aabb& box) {
  for (int axis = 0; axis < 3; ++axis) {
    planes[0][axis][slot] = box.min[axis];
    planes[1][axis][slot] = box.max[axis];
  }
}

Aabb BoxQuad::Get(int slot) const {
  return {{planes[0][0][slot], planes[0][1][slot], planes[0][2][slot]},
          {planes[1][0][slot], planes[1][1][slot], planes[1][2][slot]}};
}

// Comparisons written as `candidate > current ? candidate : current` keep current when the
// candidate is NaN, which is what makes a ray lying in a slab's plane count as inside it.
SlabSpan Slabs(const PreparedRay& ray, const Aabb& box) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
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
  if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return false;
  const float det = u + v + w;
  if (det == 0.0f || std::isnan(det)) return false;

  const float az = ray.sz * A[ray.kz];
  const float bz = ray.sz * B[ray.kz];
  const float cz = ray.sz * C[ray.kz];
  const float t = u * az + v * bz + w * cz;
  // Distance t / det within [0, maxDistance], compared without dividing.
  if (det > 0 ? (t < 0 || t > maxDistance * det) : (t > 0 || t < maxDistance * det)) return false;

  const float inv = 1.0f / det;
  hit.distance = t * inv;
  hit.u = u * inv;
  hit.v = v * inv;
  hit.w = w * inv;
  return true;
}

}  // namespace

bool IntersectTriangle(const PreparedRay& ray, Vec3 a, Vec3 b, Vec3 c, float maxDistance, TriangleHit& hit) {
  return TriangleTest(ray, a, b, c, maxDistance, hit);
}

void TriangleBvh::Clear() {
  nodes_.clear();
  groups_.clear();
  corners_.clear();
  triangles_.clear();
  ids_.clear();
  vertexCount_ = 0;
  skipped_ = 0;
  bounds_ = {};
}

// Lanes 0 to 2 hold x, y, z; lane 3 stays 0 so that four-wide min and max need no mask. The
// comparisons are Aabb::Grow's (a NaN coordinate leaves the box as it was), so the tree is the one
// an Aabb-built one would be.
namespace bvh_build {

struct LaneBox {
  float low[4] = {1e30f, 1e30f, 1e30f, 0};
  float high[4] = {-1e30f, -1e30f, -1e30f, 0};

  void Grow(const float (&lowPoint)[4], const float (&highPoint)[4]) {
#if defined(__SSE2__)
    // minps(a, b) is a < b ? a : b, lane by lane.
    _mm_storeu_ps(low, _mm_min_ps(_mm_loadu_ps(lowPoint), _mm_loadu_ps(low)));
    _mm_storeu_ps(high, _mm_max_ps(_mm_loadu_ps(highPoint), _mm_loadu_ps(high)));
#else
    for (int k = 0; k < 4; ++k) {
      low[k] = lowPoint[k] < low[k] ? lowPoint[k] : low[k];
      high[k] = high[k] < highPoint[k] ? highPoint[k] : high[k];
    }
#endif
  }
  void Grow(const LaneBox& other) { Grow(other.low, other.high); }
  void Grow(const float (&point)[4]) { Grow(point, point); }
  // Aabb::HalfArea's arithmetic, so that the splits are the same.
  float HalfArea() const {
    if (!(low[0] <= high[0] && low[1] <= high[1] && low[2] <= high[2])) return 0;
    const float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    return dx * dy + dy * dz + dz * dx;
  }
  Aabb ToAabb() const { return {{low[0], low[1], low[2]}, {high[0], high[1], high[2]}}; }
};

struct LaneTriangle {
  LaneBox box;
  float centroid[4];
};

}  // namespace bvh_build

namespace {

using bvh_build::LaneBox;
using bvh_build::LaneTriangle;

// The box and centroids' box of a range of triangles.
void BoundRange(std::span<const std::uint32_t> order, const std::vector<LaneTriangle>& triangles, LaneBox& box,
                LaneBox& centroidBox) {
  box = {};
  centroidBox = {};
  for (const std::uint32_t t : order) {
    box.Grow(triangles[t].box);
    centroidBox.Grow(triangles[t].centroid);
  }
}

#if defined(__SSE2__)
// LaneBox::HalfArea of a box held in registers: the same test, products and sums in the same order.
inline float HalfAreaOf(__m128 low, __m128 high) {
  if ((_mm_movemask_ps(_mm_cmple_ps(low, high)) & 7) != 7) return 0;
  const __m128 d = _mm_sub_ps(high, low);
  const __m128 p = _mm_mul_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 2, 1)));  // dx dy, dy dz, dz dx
  return _mm_cvtss_f32(p) + _mm_cvtss_f32(_mm_shuffle_ps(p, p, 1)) + _mm_cvtss_f32(_mm_shuffle_ps(p, p, 2));
}
#endif

// The bin after which a split along the binned axis costs least (-1: no split has triangles on
// both sides), and that cost.
int BestBin(const LaneBox (&binBox)[kBins], const std::uint32_t (&binCount)[kBins], float& bestCost) {
  float rightArea[kBins];
  std::uint32_t rightCount[kBins];
#if defined(__SSE2__)
  // The sweeps' boxes stay in registers: every split of every build runs them.
  const LaneBox empty;
  __m128 low = _mm_loadu_ps(empty.low), high = _mm_loadu_ps(empty.high);
  auto grow = [&](const LaneBox& box) {
    low = _mm_min_ps(_mm_loadu_ps(box.low), low);
    high = _mm_max_ps(_mm_loadu_ps(box.high), high);
  };
  auto area = [&] { return HalfAreaOf(low, high); };
#else
  LaneBox swept;
  auto grow = [&](const LaneBox& box) { swept.Grow(box); };
  auto area = [&] { return swept.HalfArea(); };
#endif
  std::uint32_t rc = 0;
  for (int b = kBins - 1; b > 0; --b) {
    grow(binBox[b]);
    rc += binCount[b];
    rightArea[b] = area();
    rightCount[b] = rc;
  }
  int best = -1;
#if defined(__SSE2__)
  low = _mm_loadu_ps(empty.low), high = _mm_loadu_ps(empty.high);
#else
  swept = {};
#endif
  std::uint32_t lc = 0;
  for (int b = 0; b < kBins - 1; ++b) {
    grow(binBox[b]);
    lc += binCount[b];
    if (lc == 0 || rightCount[b + 1] == 0) continue;
    const float cost = area() * lc + rightArea[b + 1] * rightCount[b + 1];
    if (cost < bestCost) {
      bestCost = cost;
      best = b;
    }
  }
  return best;
}

int LargestAxis(const LaneBox& box) {
  return LargestAxis(Vec3(box.high[0] - box.low[0], box.high[1] - box.low[1], box.high[2] - box.low[2]));
}

}  // namespace

void TriangleBvh::Build(std::span<const Vec3> vertices, std::span<const std::uint32_t> indices) {
  Clear();
  vertexCount_ = vertices.size();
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
    ids_.push_back(static_cast<std::uint32_t>(t));
  }
  const auto count = static_cast<std::uint32_t>(triangles_.size());
  if (count == 0) return;

  BuildScratch scratch;
  scratch.triangles.resize(count);
  scratch.order.resize(count);
  scratch.bins.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Vec3& a = vertices[triangles_[i][0]];
    const Vec3& b = vertices[triangles_[i][1]];
    const Vec3& c = vertices[triangles_[i][2]];
    Aabb box;
    box.Grow(a);
    box.Grow(b);
    box.Grow(c);
    const Vec3 centroid = (a + b + c) / 3.0f;
    scratch.triangles[i] = {{{box.min.x, box.min.y, box.min.z, 0}, {box.max.x, box.max.y, box.max.z, 0}},
                            {centroid.x, centroid.y, centroid.z, 0}};
    scratch.order[i] = i;
  }

  // Every node gets its box and its centroids' box from its parent's split, so a split reads
  // its range once to bin it and once to partition it.
  scratch.nodes.reserve(2 * static_cast<std::size_t>(count));
  scratch.centroidBoxes.reserve(2 * static_cast<std::size_t>(count));
  LaneBox rootBox;
  scratch.centroidBoxes.emplace_back();
  BoundRange(scratch.order, scratch.triangles, rootBox, scratch.centroidBoxes[0]);
  scratch.nodes.push_back({rootBox.ToAabb(), 0, 0});
  struct Task {
    std::uint32_t node, begin, end;
    int depth;
  };
  std::vector<Task> tasks;
  tasks.reserve(128);
  tasks.push_back({0, 0, count, 0});
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    const std::uint32_t mid = Split(task.node, task.begin, task.end, task.depth, scratch);
    if (mid != 0) {
      const std::uint32_t left = scratch.nodes[task.node].first;
      tasks.push_back({left + 1, mid, task.end, task.depth + 1});
      tasks.push_back({left, task.begin, mid, task.depth + 1});
    }
  }
  Collapse(scratch.nodes);

  // Store the triangles in leaf order so that a leaf reads one contiguous run.
  std::vector<std::array<std::uint32_t, 3>> sorted(count);
  std::vector<std::uint32_t> sortedIds(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    sorted[i] = triangles_[scratch.order[i]];
    sortedIds[i] = ids_[scratch.order[i]];
  }
  triangles_ = std::move(sorted);
  ids_ = std::move(sortedIds);
  corners_.resize(count);
  Refit(vertices);
}

std::uint32_t TriangleBvh::Split(std::uint32_t nodeIndex, std::uint32_t begin, std::uint32_t end, int depth,
                                 BuildScratch& scratch) {
  const std::vector<LaneTriangle>& triangles = scratch.triangles;
  std::vector<std::uint32_t>& order = scratch.order;
  std::vector<std::uint8_t>& bins = scratch.bins;
  std::vector<BinaryNode>& nodes = scratch.nodes;
  const LaneBox centroidBox = scratch.centroidBoxes[nodeIndex];
  const std::uint32_t n = end - begin;
  if (n <= kMaxLeafSize) {
    nodes[nodeIndex].first = begin;
    nodes[nodeIndex].count = n;
    return 0;
  }

  // Binned surface-area heuristic along the axis where the centroids spread widest. The bins
  // keep their centroids' boxes too: the children's boxes are unions of bins.
  LaneBox binBox[kBins], binCentroids[kBins];
  float bestCost = std::numeric_limits<float>::infinity();
  int bestBin = -1;
  if (depth < kMaxSahDepth) {
    const int axis = LargestAxis(centroidBox);
    const float low = centroidBox.low[axis];
    const float extent = centroidBox.high[axis] - low;
    if (extent > 0 && std::isfinite(extent)) {
      const float scale = kBins / extent;
      std::uint32_t binCount[kBins] = {};
      for (std::uint32_t i = begin; i < end; ++i) {
        const std::uint32_t t = order[i];
        const int b = BinOf(triangles[t].centroid[axis], low, scale);
        bins[t] = static_cast<std::uint8_t>(b);
        ++binCount[b];
        binBox[b].Grow(triangles[t].box);
        binCentroids[b].Grow(triangles[t].centroid);
      }
      bestBin = BestBin(binBox, binCount, bestCost);
    }
  }

  std::uint32_t mid = begin;
  LaneBox leftBox, rightBox, leftCentroids, rightCentroids;
  if (bestBin >= 0) {
    for (int b = 0; b < kBins; ++b) {
      (b <= bestBin ? leftBox : rightBox).Grow(binBox[b]);
      (b <= bestBin ? leftCentroids : rightCentroids).Grow(binCentroids[b]);
    }
    mid = static_cast<std::uint32_t>(
        std::partition(order.begin() + begin, order.begin() + end,
                       [&](std::uint32_t t) { return bins[t] <= bestBin; }) -
        order.begin());
  } else {
    // No useful split by position: halve the count along the widest axis.
    const int axis = LargestAxis(centroidBox);
    mid = begin + n / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                     [&](std::uint32_t a, std::uint32_t b) {
                       return SortKey(triangles[a].centroid[axis]) < SortKey(triangles[b].centroid[axis]);
                     });
    const std::span<const std::uint32_t> range(order.data() + begin, n);
    BoundRange(range.first(mid - begin), triangles, leftBox, leftCentroids);
    BoundRange(range.subspan(mid - begin), triangles, rightBox, rightCentroids);
  }

  const auto first = static_cast<std::uint32_t>(nodes.size());
  nodes.push_back({leftBox.ToAabb(), 0, 0});
  nodes.push_back({rightBox.ToAabb(), 0, 0});
  scratch.centroidBoxes.push_back(leftCentroids);
  scratch.centroidBoxes.push_back(rightCentroids);
  nodes[nodeIndex].first = first;
  nodes[nodeIndex].count = 0;
  return mid;
}

void TriangleBvh::Collapse(const std::vector<BinaryNode>& binary) {
  nodes_.clear();
  groups_.clear();
  nodes_.reserve(binary.size() / 2 + 1);
  groups_.reserve(binary.size() / 2 + 1);
  auto newNode = [&] {
    WideNode node{};
    for (int k = 0; k < 4; ++k) node.child[k] = kNoChild;
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  };
  struct Task {
    std::uint32_t wide, binary;
  };
  std::vector<Task> tasks{{newNode(), 0}};
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    // Open the largest inner node among the gathered ones until there are four.
    std::uint32_t gathered[4] = {task.binary};
    int size = 1;
    for (;;) {
      int widest = -1;
      float widestArea = -1;
      for (int k = 0; k < size; ++k) {
        const BinaryNode& node = binary[gathered[k]];
        if (node.count == 0 && node.box.HalfArea() > widestArea) {
          widest = k;
          widestArea = node.box.HalfArea();
        }
      }
      if (widest < 0 || size > 2) break;
      const std::uint32_t first = binary[gathered[widest]].first;
      gathered[widest] = first;
      gathered[size++] = first + 1;
    }
    for (int k = 0; k < size; ++k) {
      const BinaryNode& node = binary[gathered[k]];
      if (node.count > 0) {
        TriangleGroup group{};
        group.first = node.first;
        groups_.push_back(group);
        nodes_[task.wide].child[k] = static_cast<std::uint32_t>(groups_.size() - 1);
        nodes_[task.wide].count[k] = node.count;
      } else {
        const std::uint32_t child = newNode();
        nodes_[task.wide].child[k] = child;
        tasks.push_back({child, gathered[k]});
      }
    }
  }
}

bool TriangleBvh::Refit(std::span<const Vec3> vertices) {
  if (vertices.size() != vertexCount_) return false;
  for (std::size_t i = 0; i < triangles_.size(); ++i)
    for (int k = 0; k < 3; ++k) corners_[i][k] = FiniteOrNaN(vertices[triangles_[i][k]]);
  FillGroups();
  RefitNodes();
  return true;
}

void TriangleBvh::FillGroups() {
  for (const WideNode& node : nodes_)
    for (int k = 0; k < 4; ++k) {
      if (node.count[k] == 0) continue;
      TriangleGroup& group = groups_[node.child[k]];
      // Unused lanes repeat the last triangle; the test ignores them.
      for (std::uint32_t lane = 0; lane < 4; ++lane) {
        const auto& p = corners_[group.first + std::min(lane, node.count[k] - 1)];
        for (int axis = 0; axis < 3; ++axis) {
          group.a[axis][lane] = p[0][axis];
          group.b[axis][lane] = p[1][axis];
          group.c[axis][lane] = p[2][axis];
        }
      }
    }
}

void TriangleBvh::RefitNodes() {
  auto slotBox = [&](const WideNode& node, int k) {
    Aabb box;
    if (node.count[k] > 0) {
      const std::uint32_t first = groups_[node.child[k]].first;
      for (std::uint32_t t = first; t < first + node.count[k]; ++t)
        for (const Vec3& p : corners_[t]) box.Grow(p);
    } else {
      const WideNode& child = nodes_[node.child[k]];
      for (int j = 0; j < 4; ++j)
        if (child.child[j] != kNoChild) box.Grow(child.boxes.Get(j));
    }
    return box;
  };
  bounds_ = {};
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    WideNode& node = nodes_[i];
    for (int k = 0; k < 4; ++k) {
      if (node.child[k] == kNoChild) continue;
      const Aabb box = slotBox(node, k);
      node.boxes.Set(k, box);
      if (i == 0) bounds_.Grow(box);
    }
  }
}

TriangleBvh::LeafRay::LeafRay(const PreparedRay& r) : ray(r), kx(r.kx), ky(r.ky), kz(r.kz) {
#if defined(__SSE2__)
  ox = _mm_set1_ps(r.origin[kx]), oy = _mm_set1_ps(r.origin[ky]), oz = _mm_set1_ps(r.origin[kz]);
  sx = _mm_set1_ps(r.sx), sy = _mm_set1_ps(r.sy), sz = _mm_set1_ps(r.sz);
#endif
}

inline int TriangleBvh::UsedSlots(const WideNode& node) {
#if defined(__SSE2__)
  const __m128i unused = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node.child)),
                                         _mm_set1_epi32(static_cast<int>(kNoChild)));
  return ~_mm_movemask_ps(_mm_castsi128_ps(unused)) & 0xf;
#else
  int mask = 0;
  for (int k = 0; k < 4; ++k)
    if (node.child[k] != kNoChild) mask |= 1 << k;
  return mask;
#endif
}

// The watertight test of TriangleTest on a group's triangles at once, with the same arithmetic
// lane by lane; hits are then taken in lane order, as testing the triangles one by one would.
inline void TriangleBvh::LeafHits(const TriangleGroup& group, std::uint32_t count, const LeafRay& ray, float& best,
                                  std::uint32_t& bestSlot, TriangleHit& hit) const {
#if defined(__SSE2__)
  const int kx = ray.kx, ky = ray.ky, kz = ray.kz;
  const __m128 ox = ray.ox, oy = ray.oy, oz = ray.oz, sx = ray.sx, sy = ray.sy, sz = ray.sz;
  // A corner relative to the origin, sheared so that the ray runs along +kz through (0, 0).
  auto shear = [&](const float (&p)[3][4], __m128& x, __m128& y, __m128& z) {
    const __m128 pz = _mm_sub_ps(_mm_loadu_ps(p[kz]), oz);
    x = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(p[kx]), ox), _mm_mul_ps(sx, pz));
    y = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(p[ky]), oy), _mm_mul_ps(sy, pz));
    z = _mm_mul_ps(sz, pz);
  };
  __m128 ax, ay, az, bx, by, bz, cx, cy, cz;
  shear(group.a, ax, ay, az);
  shear(group.b, bx, by, bz);
  shear(group.c, cx, cy, cz);
  alignas(16) float u[4], v[4], w[4];
  _mm_store_ps(u, _mm_sub_ps(_mm_mul_ps(cx, by), _mm_mul_ps(cy, bx)));
  _mm_store_ps(v, _mm_sub_ps(_mm_mul_ps(ax, cy), _mm_mul_ps(ay, cx)));
  _mm_store_ps(w, _mm_sub_ps(_mm_mul_ps(bx, ay), _mm_mul_ps(by, ax)));
  const __m128 zero = _mm_setzero_ps();
  const int onEdge = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(_mm_load_ps(u), zero), _mm_cmpeq_ps(_mm_load_ps(v), zero)),
                                               _mm_cmpeq_ps(_mm_load_ps(w), zero)));
  if (onEdge != 0) {
    // Exactly on an edge in single precision: decide in double, where these products are exact.
    alignas(16) float fx[3][4], fy[3][4];
    _mm_store_ps(fx[0], ax), _mm_store_ps(fy[0], ay);
    _mm_store_ps(fx[1], bx), _mm_store_ps(fy[1], by);
    _mm_store_ps(fx[2], cx), _mm_store_ps(fy[2], cy);
    for (int k = 0; k < 4; ++k) {
      if (!((onEdge >> k) & 1)) continue;
      const double dax = fx[0][k], day = fy[0][k], dbx = fx[1][k], dby = fy[1][k], dcx = fx[2][k], dcy = fy[2][k];
      u[k] = static_cast<float>(dcx * dby - dcy * dbx);
      v[k] = static_cast<float>(dax * dcy - day * dcx);
      w[k] = static_cast<float>(dbx * day - dby * dax);
    }
  }
  const __m128 U = _mm_load_ps(u), V = _mm_load_ps(v), W = _mm_load_ps(w);
  const __m128 anyNegative = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(U, zero), _mm_cmplt_ps(V, zero)), _mm_cmplt_ps(W, zero));
  const __m128 anyPositive = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(U, zero), _mm_cmpgt_ps(V, zero)), _mm_cmpgt_ps(W, zero));
  const __m128 det = _mm_add_ps(_mm_add_ps(U, V), W);
  // Outside an edge, or a degenerate or non-finite triangle (cmpneq is true for NaN).
  __m128 miss = _mm_or_ps(_mm_and_ps(anyNegative, anyPositive), _mm_or_ps(_mm_cmpeq_ps(det, zero), _mm_cmpunord_ps(det, det)));
  const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(U, az), _mm_mul_ps(V, bz)), _mm_mul_ps(W, cz));
  const __m128 limit = _mm_mul_ps(_mm_set1_ps(best), det);
  // Distance t / det within [0, best], compared without dividing.
  const __m128 positive = _mm_cmpgt_ps(det, zero);
  const __m128 outsideIfPositive = _mm_or_ps(_mm_cmplt_ps(t, zero), _mm_cmpgt_ps(t, limit));
  const __m128 outsideIfNegative = _mm_or_ps(_mm_cmpgt_ps(t, zero), _mm_cmplt_ps(t, limit));
  miss = _mm_or_ps(miss, _mm_or_ps(_mm_and_ps(positive, outsideIfPositive), _mm_andnot_ps(positive, outsideIfNegative)));
  const int hits = ~_mm_movemask_ps(miss) & ((1 << count) - 1);
  if (hits == 0) return;
  alignas(16) float ts[4], dets[4];
  _mm_store_ps(ts, t);
  _mm_store_ps(dets, det);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!((hits >> k) & 1)) continue;
    // Against the best so far, which an earlier lane may have brought closer.
    const float d = dets[k], tk = ts[k];
    if (d > 0 ? tk > best * d : tk < best * d) continue;
    const float inv = 1.0f / d;
    hit.distance = tk * inv;
    hit.u = u[k] * inv;
    hit.v = v[k] * inv;
    hit.w = w[k] * inv;
    best = hit.distance;
    bestSlot = group.first + k;
    hit.triangle = ids_[bestSlot];
  }
#else
  for (std::uint32_t t = group.first; t < group.first + count; ++t) {
    TriangleHit candidate;
    const auto& p = corners_[t];
    if (TriangleTest(ray.ray, p[0], p[1], p[2], best, candidate)) {
      best = candidate.distance;
      candidate.triangle = ids_[t];
      hit = candidate;
      bestSlot = t;
    }
  }
#endif
}

bool TriangleBvh::Intersect(const PreparedRay& ray, float maxDistance, TriangleHit& hit) const {
  if (nodes_.empty()) return false;
  float best = maxDistance;
  std::uint32_t bestSlot = kNone;
  const QuadRay boxRay(ray);
  const LeafRay leafRay(ray);

  Pending stack[kStackSize];
  int top = 0;
  Pending current{0, 0, 0};
  for (;;) {
    if (current.count > 0) {
      LeafHits(groups_[current.child], current.count, leafRay, best, bestSlot, hit);
    } else {
      const WideNode& node = nodes_[current.child];
      float entry[4];
      int mask = boxRay.Enter(node.boxes, best, entry) & UsedSlots(node);
      // The entered children nearest first: the nearest is visited next, the others wait.
      Pending entered[4];
      int n = 0;
      for (int k = 0; k < 4; ++k) {
        if (!((mask >> k) & 1)) continue;
        int j = n++;
        for (; j > 0 && entered[j - 1].entry > entry[k]; --j) entered[j] = entered[j - 1];
        entered[j] = {node.child[k], node.count[k], entry[k]};
      }
      if (n > 0) {
        for (int k = n - 1; k > 0; --k) stack[top++] = entered[k];
        current = entered[0];
        continue;
      }
    }
    // The next pending node that can still hold something closer than the best so far.
    do {
      if (top == 0) return Finish(bestSlot, hit);
      current = stack[--top];
    } while (current.entry > best * kSlabFarScale);
  }
}

BoxQuad TriangleBvh::TopBoxes() const {
  BoxQuad top;
  if (nodes_.empty()) return top;
  const WideNode& root = nodes_[0];
  for (int k = 0; k < 4; ++k)
    if (root.child[k] != kNoChild) top.Set(k, root.boxes.Get(k));
  return top;
}

bool TriangleBvh::Finish(std::uint32_t bestSlot, TriangleHit& hit) const {
  if (bestSlot == kNone) return false;
  const auto& p = corners_[bestSlot];
  hit.normal = glm::cross(p[1] - p[0], p[2] - p[0]);
  return true;
}

}  // namespace rulo
