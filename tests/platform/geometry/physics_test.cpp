#include "platform/geometry/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/base/log.h"
#include "support/captured_warnings.h"

namespace rulo {
namespace {

constexpr float kPi = 3.14159265f;

// A flat square in its local XY plane, facing +Z.
std::shared_ptr<Mesh> Square(float half = 1) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "square";
  mesh->vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  mesh->subMeshes = {{0, 1, 2, 0, 2, 3}};
  return mesh;
}

// A strip of bands across its length (local Y), each band two triangles, lifted into a curl
// that rises and turns over like a roll (radius 0 keeps it flat).
std::shared_ptr<Mesh> Strip(int bands, float width, float length, float curlRadius) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "strip";
  for (int i = 0; i <= bands; ++i) {
    const float s = length * static_cast<float>(i) / static_cast<float>(bands);
    Vec3 centre(0, s, 0);
    if (curlRadius > 0 && s > length * 0.5f) {
      const float angle = (s - length * 0.5f) / curlRadius;
      centre = {0, length * 0.5f + curlRadius * std::sin(angle), curlRadius * (1 - std::cos(angle))};
    }
    mesh->vertices.push_back(centre + Vec3(-width / 2, 0, 0));
    mesh->vertices.push_back(centre + Vec3(width / 2, 0, 0));
  }
  std::vector<std::uint32_t> tris;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(bands); ++i) {
    const std::uint32_t a = 2 * i, b = a + 1, c = a + 3, d = a + 2;
    tris.insert(tris.end(), {a, b, c, a, c, d});
  }
  mesh->subMeshes = {tris};
  return mesh;
}

// Reference: every triangle tested in double precision, and whether any edge lies so close to
// the ray that the answer depends on rounding.
struct Reference {
  std::optional<double> distance;
  int triangle = -1;
  bool ambiguous = false;
};

Reference BruteForce(const std::vector<std::array<Vec3, 3>>& triangles, const Ray& ray, double maxDistance) {
  Reference ref;
  const glm::dvec3 o(ray.origin), d(glm::normalize(glm::dvec3(ray.direction)));
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const glm::dvec3 a(triangles[i][0]), b(triangles[i][1]), c(triangles[i][2]);
    const glm::dvec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
    const double det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12) continue;
    const glm::dvec3 s = o - a;
    const double u = glm::dot(s, p) / det;
    const glm::dvec3 q = glm::cross(s, e1);
    const double v = glm::dot(d, q) / det;
    const double t = glm::dot(e2, q) / det;
    if (t < 0 || t > maxDistance) continue;
    const double margin = std::min({u, v, 1 - u - v});
    if (std::fabs(margin) < 1e-4) ref.ambiguous = true;
    if (margin < 0) continue;
    if (!ref.distance || t < *ref.distance) {
      if (ref.distance && std::fabs(t - *ref.distance) < 1e-4) ref.ambiguous = true;
      ref.distance = t;
      ref.triangle = static_cast<int>(i);
    }
  }
  return ref;
}

std::vector<std::array<Vec3, 3>> WorldTriangles(const Mesh& mesh, const Mat4& toWorld) {
  std::vector<std::array<Vec3, 3>> out;
  for (const auto& sub : mesh.subMeshes)
    for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
      std::array<Vec3, 3> tri;
      for (int k = 0; k < 3; ++k) tri[k] = Vec3(toWorld * Vec4(mesh.vertices[sub[t + k]], 1));
      out.push_back(tri);
    }
  return out;
}

// A ray from somewhere around the bounds: half aimed at a point of a random triangle, half anywhere.
Ray RandomRay(std::mt19937& rng, const std::vector<std::array<Vec3, 3>>& triangles, Vec3 centre, float radius) {
  std::uniform_real_distribution<float> unit(0, 1), sym(-1, 1);
  auto randomDirection = [&] {
    for (;;) {
      const Vec3 v(sym(rng), sym(rng), sym(rng));
      const float len = glm::length(v);
      if (len > 0.1f && len <= 1) return v / len;
    }
  };
  const Vec3 origin = centre + randomDirection() * radius;
  if (unit(rng) < 0.5f) return {origin, randomDirection()};
  const auto& tri = triangles[std::uniform_int_distribution<std::size_t>(0, triangles.size() - 1)(rng)];
  float u = unit(rng), v = unit(rng);
  if (u + v > 1) u = 1 - u, v = 1 - v;
  const Vec3 target = tri[0] + (tri[1] - tri[0]) * u + (tri[2] - tri[0]) * v;
  return {origin, glm::normalize(target - origin)};
}

class PhysicsTest : public ::testing::Test {
 protected:
  MeshCollider* MeshObject(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 position,
                           GameObject* parent = nullptr) {
    GameObject* object = engine.CreateObject(name, parent);
    object->SetLocalPosition(position);
    auto* collider = object->AddComponent<MeshCollider>();
    collider->SetMesh(std::move(mesh));
    return collider;
  }
  BoxCollider* BoxObject(const std::string& name, Vec3 position, Vec3 size) {
    GameObject* object = engine.CreateObject(name);
    object->SetLocalPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  // Name of the object the ray hits first, or "" for none.
  std::string FirstHit(const Ray& ray, float maxDistance = kInfiniteDistance) {
    RaycastHit hit;
    return physics.Raycast(ray, hit, maxDistance) ? hit.object->Name() : "";
  }
  std::string FirstHit(const Ray& ray, float maxDistance, std::uint32_t mask) {
    RaycastHit hit;
    return physics.Raycast(ray, hit, maxDistance, mask) ? hit.object->Name() : "";
  }

  Engine engine;
  Physics& physics = engine.Service<Physics>();
  testing::CapturedWarnings captured;
  std::vector<std::string>& warnings = captured.warnings;
  const Ray down{{0.2f, 0.3f, 10}, {0, 0, -1}};
};

TEST_F(PhysicsTest, ReturnsTheClosestOfSeveralHitsWithItsDetails) {
  // Registered out of height order, so that the closest is neither the first nor the last.
  MeshObject("low", Square(), {0, 0, 0});
  MeshObject("high", Square(), {0, 0, 4});
  BoxObject("box", {0, 0, 2}, {2, 2, 1});

  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(down, hit));
  EXPECT_EQ(hit.object->Name(), "high");
  EXPECT_EQ(hit.collider, hit.object->GetComponent<MeshCollider>());
  EXPECT_FLOAT_EQ(hit.distance, 6);
  EXPECT_NEAR(glm::distance(hit.point, Vec3(0.2f, 0.3f, 4)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(hit.normal, Vec3(0, 0, 1)), 0, 1e-6f);
  EXPECT_EQ(hit.triangleIndex, 1);  // (0.2, 0.3) has y > x: the square's second triangle

  // From below the square's back face is hit too, its normal turned towards the ray.
  ASSERT_TRUE(physics.Raycast({{0.5f, 0.1f, 3.5f}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.object->Name(), "high");
  EXPECT_NEAR(glm::distance(hit.normal, Vec3(0, 0, -1)), 0, 1e-6f);

  // The box's top face at z = 2.5, entered from above.
  ASSERT_TRUE(physics.Raycast({{0, 0, 3}, {0, 0, -1}}, hit));
  EXPECT_EQ(hit.object->Name(), "box");
  EXPECT_FLOAT_EQ(hit.distance, 0.5f);
  EXPECT_NEAR(glm::distance(hit.normal, Vec3(0, 0, 1)), 0, 1e-6f);

  const auto all = physics.RaycastAll(down);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].object->Name(), "high");
  EXPECT_EQ(all[1].object->Name(), "box");
  EXPECT_EQ(all[2].object->Name(), "low");
}

TEST_F(PhysicsTest, MaximumDistanceAndMalformedRays) {
  MeshObject("square", Square(), {0, 0, 0});
  struct Case {
    Ray ray;
    float maxDistance;
    bool hits;
  } cases[] = {
      {down, 10, true},                   // exactly at the limit
      {down, 9.999f, false},
      {down, kInfiniteDistance, true},
      {down, -1, false},
      {down, std::nanf(""), false},
      {{{0, 0, 10}, {0, 0, -3}}, 10, true},  // a longer direction still measures world units
      {{{0, 0, 10}, {0, 0, -1e30f}}, 10, true},
      {{{0, 0, 10}, {0, 0, 0}}, 100, false},
      {{{0, 0, 10}, {0, std::nanf(""), -1}}, 100, false},
      {{{0, 0, std::numeric_limits<float>::infinity()}, {0, 0, -1}}, 100, false},
      {{{0, 0, 10}, {0, 0, 1}}, 100, false},  // pointing away
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    EXPECT_EQ(physics.Raycast(c.ray, hit, c.maxDistance), c.hits)
        << "max " << c.maxDistance << " dir " << c.ray.direction.z;
  }
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({{0, 0, 10}, {0, 0, -3}}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 10);
}

TEST_F(PhysicsTest, LayerMasksAndTheDefaultMaskSkippingIgnoreRaycast) {
  const int ignore = engine.LayerFromName("Ignore Raycast");
  ASSERT_GE(ignore, 0);
  engine.SetLayerName(8, "Rulo");
  MeshObject("ignored", Square(), {0, 0, 3})->Object().SetLayer(ignore);
  MeshObject("rulo", Square(), {0, 0, 2})->Object().SetLayer(8);
  MeshObject("floor", Square(), {0, 0, 0});

  EXPECT_EQ(FirstHit(down), "rulo");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, engine.DefaultRaycastMask()), "rulo");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, ~0u), "ignored");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, 1u << ignore), "ignored");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, engine.LayerMask({"Default"})), "floor");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, engine.LayerMask({"Rulo"})), "rulo");
  EXPECT_EQ(FirstHit(down, kInfiniteDistance, 0), "");
}

TEST_F(PhysicsTest, HiddenObjectsAndDisabledOrDestroyedCollidersAreNeverHit) {
  GameObject* parent = engine.CreateObject("parent");
  MeshCollider* top = MeshObject("top", Square(), {0, 0, 3}, parent);
  MeshCollider* middle = MeshObject("middle", Square(), {0, 0, 2});
  MeshObject("floor", Square(), {0, 0, 0});
  ASSERT_EQ(FirstHit(down), "top");

  parent->SetActive(false);  // hidden through its parent
  EXPECT_EQ(FirstHit(down), "middle");
  middle->SetEnabled(false);
  EXPECT_EQ(FirstHit(down), "floor");
  EXPECT_TRUE(physics.RaycastAll(down).size() == 1);

  parent->SetActive(true);
  middle->SetEnabled(true);
  EXPECT_EQ(FirstHit(down), "top");

  engine.Destroy(&top->Object());
  engine.Destroy(middle);
  engine.Step(1 / 60.0f);
  EXPECT_EQ(FirstHit(down), "floor");
  EXPECT_EQ(physics.ColliderCount(), 1u);
}

// A ray through a shared edge or vertex must find one of the triangles there, for any rounding.
TEST_F(PhysicsTest, RaysThroughSharedEdgesAndVerticesNeverSlipThrough) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1), sym(-1, 1);

  // Bands of a curled strip, tilted and shifted so that no coordinate is round.
  auto strip = Strip(40, 1.3f, 7.7f, 0.9f);
  MeshCollider* stripCollider = MeshObject("strip", strip, {0.37f, -1.21f, 0.13f});
  stripCollider->Object().SetLocalEulerAngles({17, 31, 5});
  // A low cone fan of uneven slices around one apex.
  auto fan = std::make_shared<Mesh>();
  fan->vertices.push_back({0.1234567f, 0.7654321f, 0.31f});
  std::vector<std::uint32_t> fanTris;
  const int spokes = 11;
  float angle = 0;
  for (int i = 0; i < spokes; ++i) {
    fan->vertices.push_back(fan->vertices[0] + Vec3(std::cos(angle), std::sin(angle), -0.2f - 0.05f * (i % 3)));
    angle += 2 * kPi / spokes * (0.6f + 0.8f * unit(rng) * (i + 1 < spokes));
  }
  for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(spokes); ++i)
    fanTris.insert(fanTris.end(), {0u, i, i % spokes + 1});
  fan->subMeshes = {fanTris};
  MeshCollider* fanCollider = MeshObject("fan", fan, {20, 0, 0});

  auto check = [&](MeshCollider* collider, Vec3 localTarget, Vec3 direction) {
    const GameObject& object = collider->Object();
    const Vec3 target = object.TransformPoint(localTarget);
    const Ray ray{target - direction * 3.0f, direction};
    // The curl may hide the target behind another fold, but nothing may be found beyond it.
    RaycastHit hit;
    return physics.Raycast(ray, hit, 10) && hit.collider == collider && hit.distance < 3.001f;
  };
  auto steepDirection = [&](Vec3 normal) {
    for (;;) {
      const Vec3 d = glm::normalize(Vec3(sym(rng), sym(rng), sym(rng)) + Vec3(0.001f));
      if (std::fabs(glm::dot(d, normal)) > 0.3f) return d;
    }
  };

  int misses = 0;
  const auto& v = strip->vertices;
  for (int band = 1; band < 40; ++band) {
    const Vec3 a = v[2 * band], b = v[2 * band + 1];  // the rung shared by two bands
    const Vec3 c = v[2 * band + 3];                    // and the diagonal inside the next band
    const Vec3 normal = stripCollider->Object().TransformDirection(glm::normalize(glm::cross(b - a, c - a)));
    for (int k = 1; k < 20; ++k) {
      const float s = static_cast<float>(k) / 20;
      if (!check(stripCollider, a + (b - a) * s, steepDirection(normal))) ++misses;
      if (!check(stripCollider, a + (c - a) * s, steepDirection(normal))) ++misses;
    }
    // Straight down through the rung, as the drape casts.
    if (!check(stripCollider, (a + b) * 0.5f, {0, 0, -1})) ++misses;
  }
  EXPECT_EQ(misses, 0) << "rays slipped between the strip's bands";

  misses = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 d = glm::normalize(Vec3(0.6f * sym(rng), 0.6f * sym(rng), -1));
    if (!check(fanCollider, fan->vertices[0], d)) ++misses;
    const int spoke = 1 + i % spokes;
    const Vec3 onSpoke = fan->vertices[0] + (fan->vertices[spoke] - fan->vertices[0]) * (0.05f + 0.9f * unit(rng));
    if (!check(fanCollider, onSpoke, d)) ++misses;
  }
  EXPECT_EQ(misses, 0) << "rays slipped through the fan's apex or spokes";
}

// Refitting and rebuilding both answer as testing every triangle does, on many random rays.
TEST_F(PhysicsTest, RefitAndRebuildAgreeWithBruteForce) {
  auto mesh = Strip(120, 1.1f, 9, 0.7f);
  // A second layer underneath, so that rays meet several surfaces.
  auto lower = Strip(120, 1.1f, 9, 0);
  const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
  for (Vec3 p : lower->vertices) mesh->vertices.push_back(p - Vec3(0, 0, 0.1f));
  std::vector<std::uint32_t> second;
  for (std::uint32_t i : lower->subMeshes[0]) second.push_back(base + i);
  mesh->subMeshes.push_back(second);
  MeshCollider* collider = MeshObject("roll", mesh, {0, 0, 0});

  std::mt19937 rng(1234);
  auto agree = [&](const char* step) {
    const auto triangles = WorldTriangles(*mesh, Mat4(1));
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
      const Ray ray = RandomRay(rng, triangles, {0, 4.5f, 0.5f}, 8);
      const float maxDistance = i % 3 == 0 ? 9.0f : kInfiniteDistance;
      const Reference ref = BruteForce(triangles, ray, maxDistance);
      if (ref.ambiguous) continue;
      ++compared;
      RaycastHit hit;
      const bool found = physics.Raycast(ray, hit, maxDistance);
      ASSERT_EQ(found, ref.distance.has_value()) << step << " ray " << i;
      if (!found) continue;
      ASSERT_NEAR(hit.distance, *ref.distance, 1e-4 * std::max(1.0, *ref.distance)) << step << " ray " << i;
      ASSERT_EQ(hit.triangleIndex, ref.triangle) << step << " ray " << i;
    }
    EXPECT_GT(compared, 2500) << step;
  };

  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Rebuild);
  agree("first build");

  // The mesh moved in place: curl tighter and grow beyond the old bounds.
  std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
  for (Vec3& p : mesh->vertices) p = Vec3(p.x * 1.5f, p.y, p.z * 2.2f + 0.3f * std::sin(p.y)) + jitter(rng);
  mesh->MarkVerticesChanged();
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Refit);
  agree("refit after moving vertices");

  // A new mesh with the same triangles, as a deformer hands over each frame.
  auto moved = mesh->Clone();
  for (Vec3& p : moved->vertices) p.z -= 0.4f * p.y / 9;
  collider->SetMesh(moved);
  mesh = moved;
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Refit);
  agree("refit from a new mesh");

  // Other triangles: every other band's diagonal flipped, and the lower layer cut short.
  auto& tris = mesh->subMeshes[0];
  for (std::size_t q = 0; q + 5 < tris.size(); q += 12) {
    const std::uint32_t a = tris[q], b = tris[q + 1], c = tris[q + 2], d = tris[q + 5];
    tris[q + 2] = d, tris[q + 3] = b, tris[q + 4] = c, tris[q + 5] = d;
    (void)a;
  }
  mesh->subMeshes[1].resize(mesh->subMeshes[1].size() / 2);
  mesh->MarkTopologyChanged();
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Rebuild);
  agree("rebuild after changing triangles");

  auto different = Strip(60, 2, 5, 0.4f);
  collider->SetMesh(different);
  mesh = different;
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Rebuild);
  agree("rebuild for a mesh of other triangles");

  // Vertices added with only a vertex mark: a refit cannot fit them, so it rebuilds.
  mesh->vertices.push_back({0, 0, 0});
  mesh->MarkVerticesChanged();
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::Rebuild);
  EXPECT_EQ(collider->UpdateShape(), MeshCollider::ShapeUpdate::None);
}

TEST_F(PhysicsTest, CollidersFollowRotatedScaledAndMovedObjects) {
  GameObject* parent = engine.CreateObject("parent");
  parent->SetLocalEulerAngles({30, 45, 10});
  parent->SetLocalPosition({1, -2, 0.5f});
  parent->SetLocalScale({1.5f, 1.5f, 1.5f});
  auto mesh = Strip(30, 1, 3, 0.5f);
  MeshCollider* strip = MeshObject("strip", mesh, {0.5f, 0, 0}, parent);
  strip->Object().SetLocalEulerAngles({0, 0, 70});
  strip->Object().SetLocalScale({2, 0.5f, 3});
  GameObject* boxObject = engine.CreateObject("box", parent);
  boxObject->SetLocalPosition({-3, 1, 0});
  boxObject->SetLocalScale({0.5f, 2, 1});
  auto* box = boxObject->AddComponent<BoxCollider>();
  box->center = {0.2f, 0, 0.1f};
  box->size = {1, 1.5f, 0.7f};

  auto boxMesh = [&] {
    auto m = std::make_shared<Mesh>();
    const Vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
    for (int i = 0; i < 8; ++i) m->vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    m->subMeshes = {{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                     2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5}};
    return m;
  };
  std::mt19937 rng(99);
  auto agree = [&](const char* step) {
    auto triangles = WorldTriangles(*mesh, strip->Object().LocalToWorld());
    const auto boxTriangles = WorldTriangles(*boxMesh(), boxObject->LocalToWorld());
    const std::size_t firstBoxTriangle = triangles.size();
    triangles.insert(triangles.end(), boxTriangles.begin(), boxTriangles.end());
    const Vec3 centre = parent->Position();
    for (int i = 0; i < 1500; ++i) {
      const Ray ray = RandomRay(rng, triangles, centre, 15);
      const Reference ref = BruteForce(triangles, ray, kInfiniteDistance);
      if (ref.ambiguous) continue;
      RaycastHit hit;
      const bool found = physics.Raycast(ray, hit);
      ASSERT_EQ(found, ref.distance.has_value()) << step << " ray " << i;
      if (!found) continue;
      ASSERT_NEAR(hit.distance, *ref.distance, 1e-3) << step << " ray " << i;
      const bool wantBox = ref.triangle >= static_cast<int>(firstBoxTriangle);
      ASSERT_EQ(hit.object->Name(), wantBox ? "box" : "strip") << step << " ray " << i;
      // A unit normal across the hit triangle's plane, facing the ray.
      const auto& tri = triangles[ref.triangle];
      const Vec3 faceNormal = glm::normalize(glm::cross(tri[1] - tri[0], tri[2] - tri[0]));
      ASSERT_NEAR(glm::length(hit.normal), 1, 1e-4f);
      ASSERT_NEAR(std::fabs(glm::dot(hit.normal, faceNormal)), 1, 1e-3f) << step << " ray " << i;
      ASSERT_LE(glm::dot(hit.normal, ray.direction), 0);
      ASSERT_NEAR(glm::distance(hit.point, ray.At(hit.distance)), 0, 1e-4f);
    }
  };
  agree("placed");
  parent->SetLocalEulerAngles({-20, 100, 35});
  parent->SetLocalPosition({-2, 3, 1});
  strip->Object().SetLocalScale({1, 1, 0.5f});
  agree("moved after a cast");
  box->size = {2, 0.5f, 1.2f};
  agree("box resized after a cast");
}

// Rolls fanned out and stacked over each other, as on the board: the cast takes the colliders
// nearest entry first and stops early, which must still give the closest hit of all of them.
TEST_F(PhysicsTest, OverlappingCollidersGiveTheClosestHitOfAll) {
  std::vector<std::array<Vec3, 3>> triangles;
  std::vector<std::string> owner;  // the object of each triangle
  for (int i = 0; i < 6; ++i) {
    auto mesh = Strip(40, 1, 6, 0.3f + 0.05f * static_cast<float>(i));
    const std::string name = "roll" + std::to_string(i);
    MeshCollider* collider = MeshObject(name, mesh, {0.3f * static_cast<float>(i), -3, 0.15f * static_cast<float>(i)});
    collider->Object().SetLocalEulerAngles({0, 0, 9.0f * static_cast<float>(i - 3)});
    for (const auto& tri : WorldTriangles(*mesh, collider->Object().LocalToWorld())) {
      triangles.push_back(tri);
      owner.push_back(name);
    }
  }
  std::mt19937 rng(2024);
  int compared = 0;
  for (int i = 0; i < 1500; ++i) {
    // Half straight down onto the board, half from anywhere around.
    Ray ray = RandomRay(rng, triangles, {0.8f, 0, 0.5f}, 6);
    if (i % 2 == 0) ray = {{ray.origin.x, ray.origin.y, 5}, {0, 0, -1}};
    const Reference ref = BruteForce(triangles, ray, kInfiniteDistance);
    if (ref.ambiguous) continue;
    ++compared;
    RaycastHit hit;
    ASSERT_EQ(physics.Raycast(ray, hit), ref.distance.has_value()) << "ray " << i;
    const auto all = physics.RaycastAll(ray);
    if (!ref.distance) {
      EXPECT_TRUE(all.empty()) << "ray " << i;
      continue;
    }
    ASSERT_NEAR(hit.distance, *ref.distance, 1e-4) << "ray " << i;
    ASSERT_EQ(hit.object->Name(), owner[ref.triangle]) << "ray " << i;
    ASSERT_FALSE(all.empty()) << "ray " << i;
    EXPECT_EQ(all.front().object, hit.object) << "ray " << i;
    EXPECT_EQ(all.front().distance, hit.distance) << "ray " << i;
  }
  EXPECT_GT(compared, 1200);
}

// Skipping some colliders gives exactly the first hit of RaycastAll's list that is not skipped, ties
// included: two flat squares share a height, so rays straight down meet both at one distance.
TEST_F(PhysicsTest, SkippingCollidersGivesRaycastAllsFirstHitNotSkipped) {
  for (int i = 0; i < 5; ++i) {
    MeshCollider* roll = MeshObject("roll" + std::to_string(i), Strip(30, 1, 5, 0.3f + 0.1f * static_cast<float>(i)),
                                    {0.25f * static_cast<float>(i), -2.5f, 0.1f * static_cast<float>(i)});
    roll->Object().SetLocalEulerAngles({0, 0, 8.0f * static_cast<float>(i - 2)});
  }
  MeshObject("tileA", Square(), {0.5f, 0, 0.2f});
  MeshObject("tileB", Square(), {0.5f, 0, 0.2f});
  const std::function<bool(const GameObject&)> skips[] = {
      [](const GameObject&) { return false; },
      [](const GameObject& o) { return o.Name() == "roll4" || o.Name() == "tileA"; },
      [](const GameObject& o) { return o.Name().back() % 2 == 0; },
      [](const GameObject&) { return true; },
  };
  std::mt19937 rng(36);
  std::uniform_real_distribution<float> x(-1, 2), y(-3, 3);
  int hits = 0;
  for (int r = 0; r < 600; ++r) {
    const Ray ray = r % 3 == 0 ? Ray{{x(rng), y(rng), 4}, glm::normalize(Vec3(x(rng) * 0.2f, y(rng) * 0.1f, -1))}
                               : Ray{{x(rng), y(rng), 4}, {0, 0, -1}};
    const std::vector<RaycastHit> all = physics.RaycastAll(ray, kInfiniteDistance, ~0u);
    for (std::size_t k = 0; k < std::size(skips); ++k) {
      const RaycastHit* expected = nullptr;
      for (const RaycastHit& h : all)
        if (!skips[k](*h.object)) {
          expected = &h;
          break;
        }
      RaycastHit hit;
      ASSERT_EQ(physics.RaycastSkipping(ray, hit, kInfiniteDistance, ~0u, skips[k]), expected != nullptr)
          << "ray " << r << ", skip " << k;
      if (!expected) continue;
      ++hits;
      EXPECT_EQ(hit.object, expected->object) << "ray " << r << ", skip " << k;
      EXPECT_EQ(hit.distance, expected->distance) << "ray " << r << ", skip " << k;
      EXPECT_EQ(hit.triangleIndex, expected->triangleIndex) << "ray " << r << ", skip " << k;
      EXPECT_EQ(hit.point, expected->point) << "ray " << r << ", skip " << k;
    }
  }
  EXPECT_GT(hits, 400);
}

// A plain move lets the cast keep the ray's direction; turning or scaling afterwards must end that.
TEST_F(PhysicsTest, CollidersFollowPosesThatStopOrStartBeingPlainMoves) {
  auto mesh = Strip(20, 1, 3, 0.5f);
  MeshCollider* strip = MeshObject("strip", mesh, {0, 0, 0});
  GameObject& object = strip->Object();
  struct Pose {
    Vec3 position, euler, scale;
  } poses[] = {
      {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}},     // moved only
      {{1, 2, 3}, {0, 90, 30}, {1, 1, 1}},   // then turned in place
      {{-2, 0, 1}, {0, 0, 0}, {1, 1, 1}},    // moved only again
      {{-2, 0, 1}, {0, 0, 0}, {2, 0.5f, 1}}, // scaled in place
      {{0.5f, 0, 0}, {0, 0, 0}, {1, 1, 1}},
  };
  std::mt19937 rng(5);
  for (const Pose& pose : poses) {
    object.SetLocalPosition(pose.position);
    object.SetLocalEulerAngles(pose.euler);
    object.SetLocalScale(pose.scale);
    const auto triangles = WorldTriangles(*mesh, object.LocalToWorld());
    for (int i = 0; i < 300; ++i) {
      const Ray ray = RandomRay(rng, triangles, pose.position, 6);
      const Reference ref = BruteForce(triangles, ray, kInfiniteDistance);
      if (ref.ambiguous) continue;
      RaycastHit hit;
      ASSERT_EQ(physics.Raycast(ray, hit), ref.distance.has_value()) << pose.euler.y << " ray " << i;
      if (!ref.distance) continue;
      ASSERT_NEAR(hit.distance, *ref.distance, 1e-3) << pose.euler.y << " ray " << i;
    }
  }
}

TEST_F(PhysicsTest, RayIntersection2DFindsTheFirstShapeAlongTheRay) {
  engine.SetLayerName(8, "Rulo");
  GameObject* boardObject = engine.CreateObject("board");
  auto* board = boardObject->AddComponent<BoxCollider2D>();
  board->size = {10, 10};
  GameObject* tileObject = engine.CreateObject("tile");
  tileObject->SetLocalPosition({2, 2, 1});
  tileObject->SetLocalEulerAngles({0, 0, 45});
  tileObject->SetLocalScale({2, 1, 1});
  auto* tile = tileObject->AddComponent<BoxCollider2D>();
  tile->size = {1, 1};
  tile->offset = {0.25f, 0};
  GameObject* ellObject = engine.CreateObject("ell");
  ellObject->SetLocalPosition({-3, -3, 2});
  ellObject->SetLayer(8);
  auto* ell = ellObject->AddComponent<PolygonCollider2D>();
  ell->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // an L with its notch at (1..2, 1..2)

  auto first = [&](Vec2 at, float maxDistance = kInfiniteDistance, std::uint32_t mask = ~0u) {
    const RaycastHit2D hit = physics.GetRayIntersection2D({{at.x, at.y, 10}, {0, 0, -1}}, maxDistance, mask);
    return hit ? hit.object->Name() : std::string();
  };
  // The tile: 2 wide along its rotated X (centre offset 0.5 along it), 1 along its rotated Y.
  const Vec2 tileAxis = Vec2(std::cos(kPi / 4), std::sin(kPi / 4));
  const Vec2 tileCentre = Vec2(2, 2) + tileAxis * 0.5f;
  struct Case {
    Vec2 at;
    std::string expected;
  } cases[] = {
      {tileCentre, "tile"},
      {tileCentre + tileAxis * 0.95f, "tile"},
      {tileCentre + tileAxis * 1.05f, "board"},
      {tileCentre + Vec2(-tileAxis.y, tileAxis.x) * 0.45f, "tile"},
      {tileCentre + Vec2(-tileAxis.y, tileAxis.x) * 0.55f, "board"},
      {{-2.5f, -2.5f}, "ell"},
      {{-1.5f, -2.5f}, "ell"},
      {{-1.5f, -1.5f}, "board"},  // in the notch
      {{-2.5f, -1.5f}, "ell"},
      {{6, 0}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(first(c.at), c.expected) << c.at.x << ", " << c.at.y;

  EXPECT_EQ(first({-2.5f, -2.5f}, 8.5f), "ell");
  EXPECT_EQ(first({-2.5f, -2.5f}, 7.5f), "");  // the ell's plane is 8 away
  EXPECT_EQ(first({-2.5f, -2.5f}, kInfiniteDistance, engine.LayerMask({"Rulo"})), "ell");
  EXPECT_EQ(first({2, 2}, kInfiniteDistance, engine.LayerMask({"Rulo"})), "");
  ell->SetEnabled(false);
  EXPECT_EQ(first({-2.5f, -2.5f}), "board");
  boardObject->SetActive(false);
  EXPECT_EQ(first({-2.5f, -2.5f}), "");

  // A slanted ray meets each shape where it crosses that shape's own plane.
  boardObject->SetActive(true);
  const RaycastHit2D slanted = physics.GetRayIntersection2D({{tileCentre.x - 9, tileCentre.y, 10}, {1, 0, -1}});
  ASSERT_TRUE(slanted);
  EXPECT_EQ(slanted.object->Name(), "tile");
  EXPECT_NEAR(slanted.point.z, 1, 1e-5f);
  EXPECT_NEAR(slanted.distance, 9 * std::sqrt(2.0f), 1e-4f);
  // Parallel to the board nothing is crossed.
  EXPECT_FALSE(physics.GetRayIntersection2D({{0, 0, 1}, {1, 0, 0}}));
}

TEST_F(PhysicsTest, BadShapesGiveClearWarningsAndNoCrash) {
  auto mesh = Square();
  mesh->name = "torn";
  mesh->subMeshes[0].insert(mesh->subMeshes[0].begin(), {0, 1, 99});  // an index past the vertices
  mesh->subMeshes.push_back({2, 3});                                   // a loose pair
  MeshCollider* collider = MeshObject("piece", mesh, {0, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(down, hit));
  EXPECT_EQ(hit.triangleIndex, 2);  // numbering still counts the triple that was left out
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("\"piece\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("\"torn\""), std::string::npos) << warnings[0];

  // Non-finite vertices lose their triangles only.
  mesh->subMeshes = {{0, 1, 2, 0, 2, 3}};
  mesh->vertices[1] = {std::nanf(""), 0, 0};
  mesh->MarkTopologyChanged();
  EXPECT_FALSE(physics.Raycast({{0.5f, -0.5f, 1}, {0, 0, -1}}, hit));
  EXPECT_TRUE(physics.Raycast({{-0.5f, 0.5f, 1}, {0, 0, -1}}, hit));
  // An infinite one too: neither a hit at a NaN distance nor bounds that swallow the whole collider.
  mesh->vertices[1] = {std::numeric_limits<float>::infinity(), 0, 0};
  mesh->MarkVerticesChanged();
  EXPECT_FALSE(physics.Raycast({{0.5f, -0.5f, 1}, {0, 0, -1}}, hit));
  EXPECT_TRUE(physics.Raycast({{-0.5f, 0.5f, 1}, {0, 0, -1}}, hit));

  // A collider flattened to nothing, an empty mesh and no mesh at all hit nothing.
  collider->Object().SetLocalScale({1, 0, 1});
  EXPECT_FALSE(physics.Raycast(down, hit));
  MeshObject("empty", std::make_shared<Mesh>(), {0, 0, 1});
  MeshObject("none", nullptr, {0, 0, 2});
  EXPECT_FALSE(physics.Raycast(down, hit));
}

TEST_F(PhysicsTest, MeshColliderTakesItsObjectsMeshWhenGivenNone) {
  GameObject* object = engine.CreateObject("roll");
  object->AddComponent<MeshFilter>()->mesh = Square();
  auto* collider = object->AddComponent<MeshCollider>();
  EXPECT_EQ(collider->GetMesh(), object->GetComponent<MeshFilter>()->mesh);
  EXPECT_EQ(FirstHit(down), "roll");
}

TEST_F(PhysicsTest, BoxIsNotHitFromInside) {
  BoxObject("box", {0, 0, 0}, {2, 2, 2});
  EXPECT_EQ(FirstHit({{0, 0, 0}, {0, 0, -1}}), "");
  EXPECT_EQ(FirstHit({{0, 0, 5}, {0, 0, -1}}), "box");
  // Grazing along a face still counts, from a direction with zero components.
  EXPECT_EQ(FirstHit({{1, 0, 5}, {0, 0, -1}}), "box");
}

// Casts reuse what they learned while nothing changed; every kind of change made between two casts
// of one frame must still be seen by the second. The scene: "top" at z = 3 under "parent" under
// "grand", "floor" at z = 0, "spare" (no mesh yet) at z = 5, all above the ray's footprint.
TEST(PhysicsChangesBetweenCasts, EveryKindOfChangeIsSeenByTheNextCast) {
  struct Scene {
    Engine engine;
    Physics& physics = engine.Service<Physics>();
    GameObject* grand = engine.CreateObject("grand");
    GameObject* parent = engine.CreateObject("parent", grand);
    GameObject* top = engine.CreateObject("top", parent);
    GameObject* floor = engine.CreateObject("floor");
    GameObject* spare = engine.CreateObject("spare");
    MeshCollider* topCollider = nullptr;
    MeshCollider* floorCollider = nullptr;
    MeshCollider* spareCollider = nullptr;
    Scene() {
      top->SetLocalPosition({0, 0, 3});
      (topCollider = top->AddComponent<MeshCollider>())->SetMesh(Square());
      (floorCollider = floor->AddComponent<MeshCollider>())->SetMesh(Square());
      spare->SetLocalPosition({0, 0, 5});
      spareCollider = spare->AddComponent<MeshCollider>();
    }
    std::string FirstHit() {
      RaycastHit hit;
      return physics.Raycast({{0.2f, 0.3f, 10}, {0, 0, -1}}, hit) ? hit.object->Name() : "";
    }
  };
  const struct Case {
    const char* change;
    std::function<void(Scene&)> make;
    const char* expected;
  } cases[] = {
      {"grandparent turned over", [](Scene& s) { s.grand->Rotate({180, 0, 0}); }, "floor"},
      {"grandparent moved in world space", [](Scene& s) { s.grand->SetPosition({5, 0, 0}); }, "floor"},
      {"parent scaled to nothing", [](Scene& s) { s.parent->SetLocalScale({0, 0, 0}); }, "floor"},
      {"parent hidden", [](Scene& s) { s.parent->SetActive(false); }, "floor"},
      {"moved under a hidden object", [](Scene& s) {
         GameObject* hidden = s.engine.CreateObject("hidden");
         hidden->SetActive(false);
         s.top->SetParent(hidden);
       }, "floor"},
      {"parent hidden, cast, shown again", [](Scene& s) {
         s.parent->SetActive(false);
         s.FirstHit();
         s.parent->SetActive(true);
       }, "top"},
      {"put under a moved object, keeping its local pose", [](Scene& s) {
         GameObject* aside = s.engine.CreateObject("aside");
         aside->SetPosition({5, 0, 0});
         s.top->SetParent(aside, false);
       }, "floor"},
      {"grandparent moved aside and back", [](Scene& s) {
         s.grand->SetPosition({5, 0, 0});
         s.FirstHit();
         s.grand->SetPosition({0, 0, 0});
       }, "top"},
      {"put on the ignored layer", [](Scene& s) { s.top->SetLayer(s.engine.LayerFromName("Ignore Raycast")); }, "floor"},
      {"collider disabled", [](Scene& s) { s.topCollider->SetEnabled(false); }, "floor"},
      {"collider destroyed", [](Scene& s) {
         s.engine.Destroy(s.topCollider);
         s.engine.Step(1 / 60.0f);
       }, "floor"},
      {"mesh edited in place, below the floor", [](Scene& s) {
         for (Vec3& v : s.topCollider->mesh->vertices) v.z -= 5;
         s.topCollider->mesh->MarkVerticesChanged();
       }, "floor"},
      // The collider's world boxes must follow, or the cast stops at the top before reaching them.
      {"floor's mesh lifted above the top in place", [](Scene& s) {
         for (Vec3& v : s.floorCollider->mesh->vertices) v.z += 4;
         s.floorCollider->mesh->MarkVerticesChanged();
       }, "floor"},
      {"floor's mesh lifted and brought up to date by its owner", [](Scene& s) {
         for (Vec3& v : s.floorCollider->mesh->vertices) v.z += 4;
         s.floorCollider->mesh->MarkVerticesChanged();
         s.floorCollider->UpdateShape();
       }, "floor"},
      {"mesh taken away", [](Scene& s) { s.topCollider->SetMesh(nullptr); }, "floor"},
      {"a collider without a mesh given one", [](Scene& s) { s.spareCollider->SetMesh(Square()); }, "spare"},
      {"a new collider above", [](Scene& s) {
         GameObject* roof = s.engine.CreateObject("roof");
         roof->SetLocalPosition({0, 0, 7});
         roof->AddComponent<MeshCollider>()->SetMesh(Square());
       }, "roof"},
      {"a new collider made detached and attached", [](Scene& s) {
         auto roof = s.engine.CreateDetached("roof");
         roof->SetLocalPosition({0, 0, 7});
         roof->AddComponent<MeshCollider>()->SetMesh(Square());
         s.engine.Attach(std::move(roof), nullptr);
       }, "roof"},
  };
  for (const Case& c : cases) {
    Scene scene;
    ASSERT_EQ(scene.FirstHit(), "top") << c.change;
    ASSERT_EQ(scene.FirstHit(), "top") << c.change << ": a second cast with nothing changed";
    c.make(scene);
    EXPECT_EQ(scene.FirstHit(), c.expected) << c.change;
  }
}

}  // namespace
}  // namespace rulo
