/*
 * Merges meshes of placed objects through CombineList and checks the mesh it returns, which the
 * combining object must also hold in its own filter. Tests build sources with the fixture's
 * helper, pose them and the combiner, then compare vertices, triangles, normals, bounds and
 * materials. Poses have to be set before the merge, because the result is expressed in the
 * combiner's space.
 */
#include "platform/geometry/mesh_combine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// GCC 12 at -O3 sees an overflow that cannot happen in vector::insert of a list (a known false warning).
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace rulo {
namespace {

// A unit quad facing +Z per sub-mesh, side by side along X.
std::shared_ptr<Mesh> Quads(int count) {
  auto mesh = std::make_shared<Mesh>();
  for (int q = 0; q < count; ++q) {
    // Indices count from the start of the whole mesh, so the second quad has base 4 and triangles
    // 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    const float x = static_cast<float>(q);
    mesh->vertices.insert(mesh->vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
    mesh->uvs.insert(mesh->uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Counter-clockwise seen from +Z: edges (1,0,0) and (1,1,0) have the cross product (0,0,1).
    // The normal checks rely on this order.
    mesh->subMeshes.push_back({base, base + 1, base + 2, base, base + 2, base + 3});
  }
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class MeshCombineTest : public ::testing::Test {
 protected:
  // Material i belongs to sub-mesh i, one quad each. The counts may differ, and some tests use
  // that.
  GameObject* Source(std::string name, int quads, std::vector<std::shared_ptr<Material>> materials) {
    GameObject* o = engine.CreateObject(std::move(name));
    o->AddComponent<MeshFilter>()->mesh = Quads(quads);
    o->AddComponent<MeshRenderer>()->materials = std::move(materials);
    return o;
  }

  Engine engine;
  // These three are told apart by pointer alone, so equal contents must not make them merge.
  std::shared_ptr<Material> picture = std::make_shared<Material>();
  std::shared_ptr<Material> sides = std::make_shared<Material>();
  std::shared_ptr<Material> other = std::make_shared<Material>();
};

TEST_F(MeshCombineTest, SharedMaterialsMergeIntoOneSubMeshInTheCombinersSpace) {
  GameObject* a = Source("A", 2, {picture, sides});
  GameObject* b = Source("B", 2, {picture, other});
  a->SetLocalPosition({5, 0, 0});
  b->SetLocalEulerAngles({0, 0, 90});
  b->SetLocalScale({2, 2, 2});
  // The pointer reveals a swapped mesh, the vertex copy below an edit made in place.
  const auto sourceMesh = a->GetComponent<MeshFilter>()->mesh;
  const std::vector<Vec3> sourceVertices = sourceMesh->vertices;

  GameObject* roll = engine.CreateObject("Roll");
  // The combiner gets a pose of its own, so vertices left in world or source space would fail.
  roll->SetLocalPosition({1, 2, 3});
  roll->SetLocalEulerAngles({90, 0, 0});
  roll->SetLocalScale({0.5f, 0.5f, 0.5f});
  auto* combine = roll->AddComponent<MeshCombine>();
  // The null entry adds nothing and the second a is dropped, which leaves 8 + 8 vertices.
  const auto mesh = combine->CombineList({a, nullptr, b, a});

  ASSERT_EQ(roll->GetComponent<MeshFilter>()->mesh, mesh);
  EXPECT_EQ(roll->GetComponent<MeshRenderer>()->materials,
            (std::vector<std::shared_ptr<Material>>{picture, sides, other}));
  ASSERT_EQ(mesh->subMeshes.size(), 3u);
  EXPECT_EQ(mesh->subMeshes[0].size(), 12u) << "one quad of each source";
  EXPECT_EQ(mesh->subMeshes[1].size(), 6u);
  EXPECT_EQ(mesh->subMeshes[2].size(), 6u);
  ASSERT_EQ(mesh->vertices.size(), 16u) << "a repeated source counts once";

  // Every vertex sits where its source shows it, seen from the combiner.
  for (std::size_t i = 0; i < 8; ++i) {
    // Vertices follow list order: 0 to 7 from a, 8 to 15 from b. Both sources started from
    // identical quads, so one saved copy serves for both.
    ExpectNear(roll->TransformPoint(mesh->vertices[i]), a->TransformPoint(sourceVertices[i]));
    ExpectNear(roll->TransformPoint(mesh->vertices[8 + i]), b->TransformPoint(sourceVertices[i]));
  }
  // Normals are recalculated in the combiner's space: the quads face world +Z.
  for (const Vec3& n : mesh->normals) ExpectNear(glm::normalize(roll->TransformDirection(n)), {0, 0, 1});
  // Starts from a real vertex, since a zero box would wrongly take in the origin.
  Bounds expected{mesh->vertices[0], mesh->vertices[0]};
  for (const Vec3& v : mesh->vertices) expected.Encapsulate(v);
  ExpectNear(mesh->bounds.min, expected.min);
  ExpectNear(mesh->bounds.max, expected.max);

  EXPECT_EQ(a->GetComponent<MeshFilter>()->mesh, sourceMesh) << "sources are left as they are";
  EXPECT_EQ(sourceMesh->vertices, sourceVertices);
}

// The roll's merge turns every vertex as it is placed; that must be exactly what turning the merged
// mesh afterwards and working its normals and bounds out again gives, bit for bit.
TEST_F(MeshCombineTest, TurningVerticesAsTheyArePlacedEqualsTurningTheMergedMesh) {
  // Three sub-meshes with two materials also cover a quad that has no material of its own.
  GameObject* a = Source("A", 3, {picture, sides});
  GameObject* b = Source("B", 2, {picture});
  a->SetLocalEulerAngles({12, -31, 47});
  a->SetLocalPosition({0.3f, -1.7f, 0.25f});
  b->SetLocalScale({-1.5f, 0.7f, 1.1f});  // mirrored
  GameObject* roll = engine.CreateObject("Roll");
  roll->SetLocalEulerAngles({0, 0, 23});
  auto* combine = roll->AddComponent<MeshCombine>();
  // A quarter turn about X that takes (0,0,1) to (0,1,0). It only swaps and negates components, so
  // it adds no rounding and exact comparison is possible.
  const auto turn = [](Vec3 v) { return Vec3(v.x, v.z, -v.y); };

  const Mesh expected = [&] {
    // Copied by value, so turning it leaves the mesh held by the combiner untouched.
    Mesh mesh = *combine->CombineList({a, b});
    for (Vec3& v : mesh.vertices) v = turn(v);
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return mesh;
  }();
  // The unary plus converts the lambda to a plain function pointer.
  const auto turned = combine->CombineList({a, b}, +turn);

  EXPECT_EQ(turned->vertices, expected.vertices);
  EXPECT_EQ(turned->normals, expected.normals);
  EXPECT_EQ(turned->uvs, expected.uvs);
  EXPECT_EQ(turned->subMeshes, expected.subMeshes);
  EXPECT_EQ(turned->bounds.min, expected.bounds.min);
  EXPECT_EQ(turned->bounds.max, expected.bounds.max);
}

TEST_F(MeshCombineTest, MirroredSourcesKeepFacingOutward) {
  GameObject* mirrored = Source("Mirrored", 1, {picture});
  mirrored->SetLocalScale({-1, 1, 1});
  GameObject* roll = engine.CreateObject("Roll");
  const auto mesh = roll->AddComponent<MeshCombine>()->CombineList({mirrored});
  const auto& t = mesh->subMeshes[0];
  // Mirroring in X alone turns the edges into (-1,0,0) and (-1,1,0), whose cross product has z =
  // -1. The merge must reverse the triangle order to make it positive.
  const Vec3 n = glm::cross(mesh->vertices[t[1]] - mesh->vertices[t[0]], mesh->vertices[t[2]] - mesh->vertices[t[0]]);
  EXPECT_GT(n.z, 0);
}

TEST_F(MeshCombineTest, ReplacesTheCombinersOwnMeshAndMaterialsAndSkipsObjectsWithoutMeshes) {
  GameObject* roll = Source("Roll", 1, {other});
  GameObject* empty = engine.CreateObject("Empty");
  // It has a renderer but no filter, so its material must not reach the result.
  empty->AddComponent<MeshRenderer>()->materials = {sides};
  GameObject* piece = Source("Piece", 1, {});  // no materials: drawn with none
  const auto mesh = roll->AddComponent<MeshCombine>()->CombineList({empty, piece});
  EXPECT_EQ(roll->GetComponent<MeshFilter>()->mesh, mesh);
  EXPECT_EQ(roll->GetComponents<MeshFilter>().size(), 1u);
  // The single null keeps the material list in step with the one sub-mesh.
  EXPECT_EQ(roll->GetComponent<MeshRenderer>()->materials, (std::vector<std::shared_ptr<Material>>{nullptr}));
  EXPECT_EQ(mesh->vertices.size(), 4u);

  // An empty list still returns a mesh, and the earlier merge's materials are cleared.
  const auto none = roll->GetComponent<MeshCombine>()->CombineList({});
  EXPECT_TRUE(none->vertices.empty());
  EXPECT_TRUE(roll->GetComponent<MeshRenderer>()->materials.empty());
}

}  // namespace
}  // namespace rulo
