#include "platform/geometry/polygon.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace rulo::polygon {
namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float lengthSquared = glm::dot(ab, ab);
  if (lengthSquared <= 0) return glm::length(p - a);
  const float t = std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

}  // namespace

float SignedArea(const Ring& ring) {
  if (ring.size() < 3) return 0;
  // Relative to the first point, so that far-off coordinates do not eat the precision.
  const Vec2 origin = ring.front();
  double twice = 0;
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) twice += Cross(ring[i] - origin, ring[i + 1] - origin);
  return static_cast<float>(twice * 0.5);
}

Vec2 Centroid(const Ring& ring) {
  if (ring.empty()) return {0, 0};
  const Vec2 origin = ring.front();
  double cx = 0, cy = 0, twice = 0;
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    const Vec2 p = ring[i] - origin, q = ring[i + 1] - origin;
    const double w = Cross(p, q);
    twice += w;
    cx += (p.x + q.x) * w;
    cy += (p.y + q.y) * w;
  }
  if (twice == 0) return origin;
  return origin + Vec2(static_cast<float>(cx / (3 * twice)), static_cast<float>(cy / (3 * twice)));
}

void MakeCounterClockwise(Ring& ring) {
  if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
}

namespace {

// Squared forms of the tests below with a margin far above their rounding: what they pass is
// certainly kept, and only what they do not goes through the square roots.
bool ClearlyApart(Vec2 d, float epsilon) { return glm::dot(d, d) > epsilon * epsilon * 1.001f; }
bool ClearlyOffLine(Vec2 toPoint, Vec2 span, float epsilon) {
  const float cross = Cross(span, toPoint);
  const float span2 = glm::dot(span, span);
  return span2 > epsilon * epsilon * 1.001f && cross * cross > epsilon * epsilon * span2 * 1.001f;
}

void CleanInPlace(Ring& out, float epsilon) {
  bool changed = true;
  while (changed && out.size() >= 3) {
    changed = false;
    for (std::size_t i = 0; i < out.size() && out.size() >= 3;) {
      const std::size_t n = out.size();
      const Vec2 prev = out[i == 0 ? n - 1 : i - 1];
      const Vec2 next = out[i + 1 == n ? 0 : i + 1];
      const Vec2 cur = out[i];
      // A repeated point; or a flat one, off the line through its neighbours by no more than
      // epsilon (a spike whose neighbours meet is flat as well).
      bool drop = !ClearlyApart(cur - prev, epsilon) && glm::length(cur - prev) <= epsilon;
      if (!drop && !ClearlyOffLine(cur - prev, next - prev, epsilon)) {
        const float span = glm::length(next - prev);
        drop = span <= epsilon || std::abs(Cross(next - prev, cur - prev)) / span <= epsilon;
      }
      if (drop) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
  }
  if (out.size() < 3) out.clear();
}

}  // namespace

Ring Cleaned(const Ring& ring, float epsilon) {
  Ring out = ring;
  CleanInPlace(out, epsilon);
  return out;
}

float Tolerance(const Ring& ring) {
  float scale = 0;
  if (!ring.empty()) {
    Vec2 lo = ring.front(), hi = ring.front();
    for (const Vec2& p : ring) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    scale = std::max({hi.x - lo.x, hi.y - lo.y, std::abs(lo.x), std::abs(lo.y), std::abs(hi.x), std::abs(hi.y)});
  }
  // Well above float rounding at that scale, far below a texture pixel.
  return std::max(scale * 1e-5f, 1e-7f);
}

bool Contains(const Ring& ring, Vec2 point) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Vec2 a = ring[i], b = ring[j];
    if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

namespace {

// A cut's segment, measured once for the cut and its pieces: from a, its length and direction
// (the direction only means something when the length is a positive finite number).
struct CutLine {
  CutLine(Vec2 from, Vec2 to) : a(from), length(glm::length(to - from)), dir((to - from) / length) {}
  Vec2 a;
  float length;
  Vec2 dir;
};

// One cut with the line moved a hair to one side: points on the line count as lying on that
// side, so a vertex or an edge on the line never makes a crossing of its own.
std::vector<Ring> CutOnce(const Ring& ring, const CutLine& line, bool onLineCountsLeft, float epsilon) {
  const std::size_t n = ring.size();
  if (n < 3) return {};
  const Vec2 a = line.a, dir = line.dir;
  const float length = line.length;
  if (!(length > epsilon) || !std::isfinite(length)) return {};

  // Scratch kept between calls: a roll makes hundreds of cuts in a frame, and these were most of
  // their allocations. Only this call uses them (no cut runs inside another).
  struct Node {
    Vec2 point;
    int partner = -1;  // the other end of a cut chord
  };
  struct Crossing {
    float t;  // along the segment from a
    int node;
  };
  thread_local struct {
    std::vector<float> distance;
    std::vector<char> left, visited;
    std::vector<Node> nodes;
    std::vector<Crossing> crossings;
  } scratch;

  // Signed distances to the line, left positive, and which side each point counts on.
  std::vector<float>& distance = scratch.distance;
  std::vector<char>& left = scratch.left;
  distance.resize(n);
  left.resize(n);
  bool anyLeft = false, anyRight = false;
  for (std::size_t i = 0; i < n; ++i) {
    float d = Cross(dir, ring[i] - a);
    if (std::abs(d) <= epsilon) d = 0;
    distance[i] = d;
    left[i] = d > 0 || (d == 0 && onLineCountsLeft);
    anyLeft |= d > 0;
    anyRight |= d < 0;
  }
  if (onLineCountsLeft ? !anyRight : !anyLeft) return {};

  // The ring with a node inserted wherever an edge crosses the line.
  std::vector<Node>& nodes = scratch.nodes;
  std::vector<Crossing>& crossings = scratch.crossings;
  nodes.clear();
  crossings.clear();
  nodes.reserve(n + 4);
  for (std::size_t i = 0; i < n; ++i) {
    nodes.push_back({ring[i]});
    const std::size_t j = (i + 1) % n;
    if (left[i] == left[j]) continue;
    Vec2 p = ring[i] + (ring[j] - ring[i]) * (distance[i] / (distance[i] - distance[j]));
    if (distance[i] == 0) p = ring[i];
    if (distance[j] == 0) p = ring[j];
    crossings.push_back({glm::dot(p - a, dir), static_cast<int>(nodes.size())});
    nodes.push_back({p});
  }

  // Sorted along the line, crossings alternate between entering and leaving the inside.
  // Insertion sort: stable like the order it replaces, and a cut has a handful of crossings, most
  // often two, so no buffer is worth allocating.
  for (std::size_t k = 1; k < crossings.size(); ++k)
    for (std::size_t i = k; i > 0 && crossings[i].t < crossings[i - 1].t; --i) std::swap(crossings[i], crossings[i - 1]);
  bool anyCut = false;
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
    const Crossing& in = crossings[k];
    const Crossing& out = crossings[k + 1];
    const bool covered = in.t >= -epsilon && out.t <= length + epsilon;
    if (!covered || out.t - in.t <= epsilon) continue;
    nodes[static_cast<std::size_t>(in.node)].partner = out.node;
    nodes[static_cast<std::size_t>(out.node)].partner = in.node;
    anyCut = true;
  }
  if (!anyCut) return {};

  std::vector<Ring> pieces;
  pieces.reserve(crossings.size() / 2 + 1);
  float total = 0;
  const auto keep = [&](Ring& piece) {
    CleanInPlace(piece, epsilon);
    const float area = SignedArea(piece);
    if (piece.size() < 3 || area <= epsilon * epsilon) return;  // a sliver along the line
    total += area;
    pieces.push_back(std::move(piece));
  };
  const std::size_t m = nodes.size();
  if (crossings.size() == 2) {
    // One chord (every cut of a band): the walk below gives the ring up to the chord and on from
    // its far end, then the part of the ring between the chord's ends.
    const auto x1 = static_cast<std::size_t>(std::min(crossings[0].node, crossings[1].node));
    const auto x2 = static_cast<std::size_t>(std::max(crossings[0].node, crossings[1].node));
    Ring outside;
    outside.reserve(m - (x2 - x1) + 1);
    for (std::size_t i = 0; i <= x1; ++i) outside.push_back(nodes[i].point);
    for (std::size_t i = x2; i < m; ++i) outside.push_back(nodes[i].point);
    Ring between;
    between.reserve(x2 - x1 + 1);
    for (std::size_t i = x1; i <= x2; ++i) between.push_back(nodes[i].point);
    keep(outside);
    keep(between);
  } else {
    // Walk the ring; at a chord end, jump to its other end. Each walk closes one piece.
    std::vector<char>& visited = scratch.visited;
    visited.assign(m, 0);
    for (std::size_t start = 0; start < m; ++start) {
      if (visited[start]) continue;
      Ring piece;
      piece.reserve(m - start + 2);
      std::size_t j = start;
      std::size_t steps = 0;
      do {
        if (visited[j] || ++steps > 2 * m) return {};  // not a simple ring: leave it whole
        visited[j] = 1;
        piece.push_back(nodes[j].point);
        const std::size_t k = (j + 1) % m;
        if (nodes[k].partner >= 0) {
          piece.push_back(nodes[k].point);
          j = static_cast<std::size_t>(nodes[k].partner);
        } else {
          j = k;
        }
      } while (j != start);
      keep(piece);
    }
  }
  if (pieces.size() < 2) return {};
  const float original = SignedArea(ring);
  if (std::abs(total - original) > 1e-3f * std::abs(original) + epsilon * length) return {};
  return pieces;
}

// Whether cutting the piece again with points on the line counting right would leave it whole,
// decided without the cut: every point on one side of the line or on it, the points on it at most
// two and neighbours (the chord the piece was cut along). Then the cut finds nothing to its left
// or only the piece itself beside a chord of no area. Anything else: false, and the cut decides.
bool LeavesWhole(const Ring& piece, const CutLine& line) {
  const std::size_t n = piece.size();
  const float epsilon = Tolerance(piece);
  const Vec2 a = line.a, dir = line.dir;
  if (!(line.length > epsilon) || !std::isfinite(line.length)) return true;  // the cut refuses it as well
  bool anyLeft = false, anyRight = false;
  std::size_t onLine = 0, firstOn = n, lastOn = n;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = Cross(dir, piece[i] - a);
    if (std::isnan(d)) return false;
    if (std::abs(d) <= epsilon) {
      if (firstOn == n) firstOn = i;
      lastOn = i;
      ++onLine;
    } else {
      anyLeft |= d > 0;
      anyRight |= d < 0;
    }
  }
  if (!anyLeft) return true;
  if (anyRight || onLine > 2) return false;
  return onLine < 2 || lastOn == firstOn + 1 || (firstOn == 0 && lastOn == n - 1);
}

}  // namespace

std::vector<Ring> CutAlongSegment(const Ring& ring, Vec2 a, Vec2 b) {
  // Most cuts of a strip miss most of its pieces: only points well on both sides can give a cut.
  const float epsilon = Tolerance(ring);
  const CutLine line(a, b);
  {
    const float length = line.length;
    if (!(length > epsilon) || !std::isfinite(length)) return {};
    const Vec2 dir = line.dir;
    bool anyLeft = false, anyRight = false;
    for (const Vec2& p : ring) {
      const float d = Cross(dir, p - a);
      anyLeft |= d > epsilon;
      anyRight |= d < -epsilon;
    }
    if (!anyLeft || !anyRight) return {};
  }
  // With the line moved to its right, an edge lying on it with the inside below can leave a
  // piece joined across that edge by a bridge of no width; moving it to the left separates those.
  std::vector<Ring> first = CutOnce(ring, line, true, epsilon);
  if (first.empty()) return CutOnce(ring, line, false, epsilon);
  // Most pieces (every band of a strip) are seen to stand without cutting them again.
  std::size_t whole = 0;
  while (whole < first.size() && LeavesWhole(first[whole], line)) ++whole;
  if (whole == first.size()) return first;
  std::vector<Ring> pieces;
  pieces.reserve(first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    Ring& piece = first[i];
    std::vector<Ring> split = i < whole || LeavesWhole(piece, line) ? std::vector<Ring>{}
                                                                     : CutOnce(piece, line, false, Tolerance(piece));
    if (split.empty()) {
      pieces.push_back(std::move(piece));
    } else {
      for (Ring& part : split) pieces.push_back(std::move(part));
    }
  }
  return pieces;
}

std::vector<std::uint32_t> Triangulate(const Ring& ring) {
  std::vector<std::uint32_t> triangles;
  if (ring.size() < 3) return triangles;
  std::vector<std::uint32_t> left(ring.size());
  std::iota(left.begin(), left.end(), 0u);
  triangles.reserve((ring.size() - 2) * 3);

  auto corner = [&](std::size_t i) { return left[(i + left.size()) % left.size()]; };
  auto isEar = [&](std::size_t i) {
    const std::uint32_t p = corner(i + left.size() - 1), c = corner(i), q = corner(i + 1);
    const Vec2 a = ring[p], b = ring[c], d = ring[q];
    if (Cross(b - a, d - a) <= 0) return false;
    for (std::uint32_t other : left) {
      if (other == p || other == c || other == q) continue;
      const Vec2 x = ring[other];
      if (x == a || x == b || x == d) continue;
      if (InTriangle(x, a, b, d)) return false;
    }
    return true;
  };

  while (left.size() > 3) {
    std::size_t ear = left.size();
    for (std::size_t i = 0; i < left.size() && ear == left.size(); ++i)
      if (isEar(i)) ear = i;
    if (ear == left.size()) {
      // Only rounding leaves no ear: clip the flattest corner so the walk always ends.
      float flattest = INFINITY;
      for (std::size_t i = 0; i < left.size(); ++i) {
        const Vec2 a = ring[corner(i + left.size() - 1)], b = ring[corner(i)], d = ring[corner(i + 1)];
        const float area = std::abs(Cross(b - a, d - a));
        if (area < flattest) {
          flattest = area;
          ear = i;
        }
      }
    }
    triangles.insert(triangles.end(), {corner(ear + left.size() - 1), corner(ear), corner(ear + 1)});
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
  }
  triangles.insert(triangles.end(), {left[0], left[1], left[2]});
  return triangles;
}

Ring Simplify(const Ring& ring, float tolerance) {
  const std::size_t n = ring.size();
  if (n <= 3 || !(tolerance > 0)) return ring;
  std::size_t far = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (glm::length(ring[i] - ring[0]) > glm::length(ring[far] - ring[0])) far = i;
  if (far == 0) return ring;

  std::vector<char> keep(n, 0);
  keep[0] = keep[far] = 1;
  // Index n stands for point 0 again, closing the ring.
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, far}, {far, n}};
  while (!spans.empty()) {
    const auto [from, to] = spans.back();
    spans.pop_back();
    float worst = 0;
    std::size_t worstAt = from;
    for (std::size_t k = from + 1; k < to; ++k) {
      const float d = DistanceToSegment(ring[k], ring[from], ring[to % n]);
      if (d > worst) {
        worst = d;
        worstAt = k;
      }
    }
    if (worst > tolerance) {
      keep[worstAt] = 1;
      spans.push_back({from, worstAt});
      spans.push_back({worstAt, to});
    }
  }
  Ring out;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(ring[i]);
  return out.size() >= 3 ? out : ring;
}

Ring TraceOuterContour(const std::vector<float>& alpha, int width, int height, float threshold) {
  if (width <= 0 || height <= 0 || alpha.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return {};
  auto sample = [&](int i, int j) -> float {
    if (i < 0 || j < 0 || i >= width || j >= height) return 0;
    return alpha[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)];
  };
  // Edges between neighbouring samples; samples sit on pixel centres, with an empty border.
  const std::int64_t stride = width + 2;
  auto horizontal = [&](int i, int j) { return ((j + 1) * stride + (i + 1)) * 2; };
  auto vertical = [&](int i, int j) { return ((j + 1) * stride + (i + 1)) * 2 + 1; };
  auto pointOf = [&](std::int64_t key) {
    const bool isVertical = key & 1;
    const std::int64_t cell = key / 2;
    const int i = static_cast<int>(cell % stride) - 1, j = static_cast<int>(cell / stride) - 1;
    const float a0 = sample(i, j), a1 = isVertical ? sample(i, j + 1) : sample(i + 1, j);
    const float t = std::clamp((threshold - a0) / (a1 - a0), 0.0f, 1.0f);
    const Vec2 base(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f);
    return isVertical ? base + Vec2(0, t) : base + Vec2(t, 0);
  };

  // Segments run with the inside on their left, so outer contours come out counter-clockwise.
  std::unordered_map<std::int64_t, std::int64_t> next;
  auto add = [&](std::int64_t from, std::int64_t to) { next[from] = to; };
  for (int j = -1; j < height; ++j) {
    for (int i = -1; i < width; ++i) {
      const float bl = sample(i, j), br = sample(i + 1, j), tr = sample(i + 1, j + 1), tl = sample(i, j + 1);
      const int code = (bl >= threshold) | (br >= threshold) << 1 | (tr >= threshold) << 2 | (tl >= threshold) << 3;
      if (code == 0 || code == 15) continue;
      const std::int64_t B = horizontal(i, j), R = vertical(i + 1, j), T = horizontal(i, j + 1), L = vertical(i, j);
      const bool centre = (bl + br + tr + tl) * 0.25f >= threshold;
      switch (code) {
        case 1: add(B, L); break;
        case 2: add(R, B); break;
        case 3: add(R, L); break;
        case 4: add(T, R); break;
        case 5:
          if (centre) { add(B, R); add(T, L); } else { add(B, L); add(T, R); }
          break;
        case 6: add(T, B); break;
        case 7: add(T, L); break;
        case 8: add(L, T); break;
        case 9: add(B, T); break;
        case 10:
          if (centre) { add(L, B); add(R, T); } else { add(R, B); add(L, T); }
          break;
        case 11: add(R, T); break;
        case 12: add(L, R); break;
        case 13: add(B, R); break;
        case 14: add(L, B); break;
        default: break;
      }
    }
  }

  Ring best;
  float bestArea = 0;
  while (!next.empty()) {
    const std::int64_t start = next.begin()->first;
    Ring loop;
    std::int64_t key = start;
    bool closed = false;
    while (true) {
      auto it = next.find(key);
      if (it == next.end()) break;
      loop.push_back(pointOf(key));
      key = it->second;
      next.erase(it);
      if (key == start) {
        closed = true;
        break;
      }
    }
    if (!closed) continue;
    const float area = SignedArea(loop);
    if (area > bestArea) {
      bestArea = area;
      best = std::move(loop);
    }
  }
  return best;
}

}  // namespace rulo::polygon
