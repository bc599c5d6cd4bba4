// The hierarchy's build: whatever shape the triangles take, a cast through the tree finds what a
// test of every triangle finds, and every kept triangle is in exactly one leaf.
#include "platform/geometry/bvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>

namespace rulo {
namespace {

struct Soup {
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
};

// A roll's strip in band order, wound into a spiral: the build's everyday input.
Soup SpiralStrip() {
  Soup soup;
  constexpr int kBands = 300;
  for (int i = 0; i <= kBands; ++i) {
    const float angle = 0.08f * static_cast<float>(i);
    const float radius = 1.5f - 0.003f * static_cast<float>(i);
    for (const float x : {-1.0f, 1.0f}) soup.vertices.push_back({x, radius * std::sin(angle), radius * std::cos(angle)});
  }
  for (std::uint32_t i = 0; i < kBands; ++i) {
    const std::uint32_t a = 2 * i, b = a + 1, c = a + 3, d = a + 2;
    soup.indices.insert(soup.indices.end(), {a, b, c, a, c, d});
  }
  return soup;
}

// Triangles turned about one point, all of one centroid: no split by position separates them.
Soup SharedCentroid() {
  Soup soup;
  for (int i = 0; i < 64; ++i) {
    const float turn = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 64;
    const float size = 0.5f + 0.02f * static_cast<float>(i);
    const auto first = static_cast<std::uint32_t>(soup.vertices.size());
    for (int k = 0; k < 3; ++k) {
      const float a = turn + 2 * std::numbers::pi_v<float> * static_cast<float>(k) / 3;
      soup.vertices.push_back({size * std::cos(a), size * std::sin(a), 0.01f * static_cast<float>(i % 5)});
    }
    soup.indices.insert(soup.indices.end(), {first, first + 1, first + 2});
  }
  return soup;
}

// Scattered triangles, some triples pointing past the vertices and one corner not a number.
Soup ScatteredWithBadTriples() {
  Soup soup;
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> coordinate(-2, 2);
  for (int i = 0; i < 600; ++i) soup.vertices.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
  soup.vertices[7].y = std::nanf("");
  const auto count = static_cast<std::uint32_t>(soup.vertices.size());
  for (std::uint32_t t = 0; t < 400; ++t) {
    const std::uint32_t a = rng() % count;
    soup.indices.insert(soup.indices.end(), {a, (a + 1) % count, t % 37 == 0 ? count + t : (a + 2) % count});
  }
  return soup;
}

struct BuildCase {
  std::string name;
  Soup (*make)();
};

void PrintTo(const BuildCase& shape, std::ostream* out) { *out << shape.name; }

class BvhBuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BvhBuildTest, CastsFindWhatTestingEveryTriangleFinds) {
  const Soup soup = GetParam().make();
  TriangleBvh bvh;
  bvh.Build(soup.vertices, soup.indices);

  std::vector<std::uint32_t> kept;
  for (std::uint32_t t = 0; t < soup.indices.size() / 3; ++t)
    if (std::all_of(&soup.indices[3 * t], &soup.indices[3 * t] + 3,
                    [&](std::uint32_t k) { return k < soup.vertices.size(); }))
      kept.push_back(t);
  std::vector<std::uint32_t> ids = bvh.TriangleIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, kept);

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> place(-2.5f, 2.5f), turn(-1, 1);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const PreparedRay ray({place(rng), place(rng), place(rng)}, {turn(rng), turn(rng), turn(rng)});
    const float maxDistance = i % 4 == 0 ? 1.0f : 100.0f;
    TriangleHit expected, candidate;
    bool expectedHit = false;
    for (const std::uint32_t t : kept) {
      const Vec3 a = soup.vertices[soup.indices[3 * t]], b = soup.vertices[soup.indices[3 * t + 1]],
                 c = soup.vertices[soup.indices[3 * t + 2]];
      if (IntersectTriangle(ray, a, b, c, expectedHit ? expected.distance : maxDistance, candidate) &&
          (!expectedHit || candidate.distance < expected.distance)) {
        expected = candidate;
        expected.triangle = t;
        expectedHit = true;
      }
    }
    TriangleHit hit;
    ASSERT_EQ(bvh.Intersect(ray, maxDistance, hit), expectedHit) << "ray " << i;
    if (!expectedHit) continue;
    ++hits;
    // Triangles at the same distance may be told apart either way, and the leaves' four-wide test
    // rounds a little differently from the single one; the distance must still be the closest.
    ASSERT_NEAR(hit.distance, expected.distance, 1e-5f * std::max(1.0f, expected.distance)) << "ray " << i;
  }
  EXPECT_GT(hits, 100);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BvhBuildTest,
                         ::testing::Values(BuildCase{"SpiralStrip", &SpiralStrip},
                                           BuildCase{"SharedCentroid", &SharedCentroid},
                                           BuildCase{"ScatteredWithBadTriples", &ScatteredWithBadTriples}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rulo
