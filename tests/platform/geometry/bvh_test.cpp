#include "platform/geometry/bvh.h"

#include <gtest/gtest.h>

#include <random>

namespace rulo {
namespace {

// The four-wide box test must give the single-box test's answer on every slot, including rays
// that run inside a slab's plane (0 * inf = NaN), and never enter a slot left unused.
TEST(QuadRayTest, AgreesWithTheSingleBoxTestAndNeverEntersUnusedSlots) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coordinate(-2, 2);
  std::uniform_int_distribution<int> grid(-2, 2);  // whole numbers put origins on box planes
  const Vec3 directions[] = {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0, 0.8f}, {-0.48f, 0.6f, 0.64f}};
  int entered = 0;
  for (int round = 0; round < 2000; ++round) {
    BoxQuad boxes;
    Aabb used[4];
    const int slots = 1 + round % 4;  // the rest stay unused
    for (int k = 0; k < slots; ++k) {
      const Vec3 a(grid(rng), grid(rng), grid(rng)), b(coordinate(rng), coordinate(rng), coordinate(rng));
      used[k] = {glm::min(a, b), glm::max(a, b)};
      boxes.Set(k, used[k]);
    }
    const bool onPlanes = round % 2 == 0;
    const Vec3 origin = onPlanes ? Vec3(grid(rng), grid(rng), grid(rng)) : Vec3(coordinate(rng), coordinate(rng), 3);
    const PreparedRay ray(origin, directions[round % 5]);
    const float maxDistance = round % 3 == 0 ? 2.5f : 100.0f;
    float entry[4];
    const int mask = QuadRay(ray).Enter(boxes, maxDistance, entry);
    for (int k = 0; k < 4; ++k) {
      if (k >= slots) {
        EXPECT_FALSE((mask >> k) & 1) << "round " << round << " unused slot " << k;
        continue;
      }
      float single = 0;
      const bool hit = IntersectBox(ray, used[k], maxDistance, single);
      ASSERT_EQ(((mask >> k) & 1) != 0, hit) << "round " << round << " slot " << k;
      if (!hit) continue;
      ++entered;
      EXPECT_EQ(entry[k], single) << "round " << round << " slot " << k;
    }
    float nearest = 0;
    EXPECT_EQ(QuadRay(ray).EnterAny(boxes, maxDistance, nearest), mask != 0);
    for (int k = 0; k < slots; ++k) {
      if ((mask >> k) & 1) {
        EXPECT_LE(nearest, entry[k]);
      }
    }
  }
  EXPECT_GT(entered, 200);  // enough of the rays enter boxes for the distances to be compared
}

}  // namespace
}  // namespace rulo
