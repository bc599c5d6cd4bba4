// Ray casts on roll-like strips: our BVH against the benchmark peers, on the same triangles and
// the same rays. A strip is 200 bands x 2 triangles x 2 faces = 800 triangles, half flat on the
// board and half curled up, as a partly opened roll.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratios.h"
#include "platform/geometry/physics.h"

#ifdef RULO_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif
#ifdef RULO_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace rulo {
namespace {

constexpr int kBands = 200;
constexpr float kWidth = 1;
constexpr float kLength = 8;
constexpr float kThickness = 0.1f;
constexpr int kStrips = 10;

// Vertices of a strip along local +Y, its flat part ending at `flat` (a fraction of the length);
// the rest winds up in a tightening spiral.
std::vector<Vec3> StripVertices(float flat) {
  // Walks the centre line in 200 steps of 0.04 and emits four vertices at each of the 201
  // stations, 804 in all. The count does not depend on `flat`, so strips of different openings
  // share one index list and can be refitted into each other.
  std::vector<Vec3> vertices;
  // Half a thickness up, so the flat part's bottom face lies at z = 0 and its top face at z = 0.1.
  Vec3 centre(0, 0, kThickness / 2);
  float angle = 0;
  const float ds = kLength / kBands;
  for (int i = 0; i <= kBands; ++i) {
    const float s = ds * static_cast<float>(i);
    if (i > 0) {
      if (s > flat * kLength) {
        // The first curled band turns by 0.04 / 0.5 = 0.08 radians. The radius shrinks with the
        // angle already wound and stops at 0.12 after 7.6 radians, a little over one turn; without
        // the floor it would reach zero and the division would break down.
        const float radius = std::max(0.12f, 0.5f - 0.05f * angle);
        angle += ds / radius;
      }
      centre += Vec3(0, std::cos(angle), std::sin(angle)) * ds;
    }
    // At right angles to the walking direction (0, cos, sin). At angle 0 it is +Z, which makes
    // side +1 the top face.
    const Vec3 normal(0, -std::sin(angle), std::cos(angle));
    // The order is a contract with StripIndices: top face first, then bottom, and within each the
    // -X edge before the +X edge.
    for (float side : {1.0f, -1.0f})
      for (float x : {-kWidth / 2, kWidth / 2}) vertices.push_back(centre + normal * (side * kThickness / 2) + Vec3(x, 0, 0));
  }
  return vertices;
}

// Two triangles per band on the top face and two on the bottom face.
std::vector<std::uint32_t> StripIndices() {
  std::vector<std::uint32_t> indices;
  for (std::uint32_t i = 0; i < kBands; ++i)
    for (std::uint32_t face = 0; face < 2; ++face) {
      // Station i starts at vertex 4 * i and the bottom face is two further on. Band 0 gives 0, 1,
      // 5 and 0, 5, 4 on top, then 2, 3, 7 and 2, 7, 6 below. The last band reaches vertex 803,
      // the last one there is.
      const std::uint32_t a = 4 * i + 2 * face, b = a + 1, c = a + 5, d = a + 4;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  return indices;
}

std::shared_ptr<Mesh> StripMesh(float flat) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = StripVertices(flat);
  mesh->subMeshes = {StripIndices()};
  return mesh;
}

// Placement of strip i on the board: fanned out and stacked so that they overlap.
Mat4 StripPlacement(int i) {
  // Strip 5 is the unrotated middle one. Strip 0 is turned by -35 degrees at x = -1.25, strip 9 by
  // 28 degrees at x = 1 and z = 1.08.
  const float angle = glm::radians(7.0f * static_cast<float>(i - kStrips / 2));
  Mat4 m = glm::mat4_cast(glm::angleAxis(angle, Vec3(0, 0, 1)));
  // Column 3 is the translation in glm's column-major layout. Setting it after the rotation turns
  // each strip about its own start and then moves that start to y = -4.
  m[3] = Vec4(0.25f * static_cast<float>(i - kStrips / 2), -kLength / 2, 0.12f * static_cast<float>(i), 1);
  return m;
}

// The drape: 25 positions along the strip, 10 across, straight down from 10 above.
std::vector<Ray> DrapeRays() {
  std::vector<Ray> rays;
  for (int t = 0; t < 25; ++t)
    for (int s = 0; s < 10; ++s) {
      // Nine positions run from -0.49 to 0.31 in steps of 0.1 and the tenth is set to 0.49, so
      // both outer rows stay just inside the edges. The rays are in the strip's own coordinates
      // and fit only a strip placed at the origin without rotation.
      const float fraction = s < 9 ? -0.49f + 0.1f * static_cast<float>(s) : 0.49f;
      rays.push_back({{fraction * kWidth, 0.04f * static_cast<float>(t) * kLength, 10}, {0, 0, -1}});
    }
  return rays;
}

// The blocking check: three passes of 25 along the middle strip (centre line, then both edges).
std::vector<Ray> ProbeRays() {
  std::vector<Ray> rays;
  const Mat4 m = StripPlacement(kStrips / 2);
  for (float x : {0.0f, -0.49f * kWidth, 0.49f * kWidth})
    for (int t = 0; t < 25; ++t) {
      // The point is taken through the strip's placement, but only its x and y are kept: each ray
      // starts at z = 5 and meets whichever strip is uppermost there, or none at all.
      const Vec3 p(m * Vec4(x, 0.04f * static_cast<float>(t) * kLength, 0, 1));
      rays.push_back({{p.x, p.y, 5}, {0, 0, -1}});
    }
  return rays;
}

// Drape rays start at z = 10 and point down, so this length carries them to z = -40, far past a
// strip at the origin.
constexpr float kDrapeLength = 50;
constexpr float kProbeLength = 1000;  // "unlimited" for the peers that need an end point

// ---- ours

// One cast before timing: the hierarchies' first build and the broad phase's first refresh are
// set-up, not casting. RaycastAll, so that instruction counts collected in Raycast leave it out.
void WarmUp(Physics& physics) { physics.RaycastAll({{0, 0, 10}, {0, 0, -1}}); }

struct OursOneStrip {
  Engine engine;
  // Initialised from engine, so it has to stay declared after it.
  Physics& physics = engine.Service<Physics>();
  std::shared_ptr<Mesh> rolled = StripMesh(0.5f);
  // Same triangles as `rolled` with slightly moved vertices, as between two animation steps.
  std::shared_ptr<Mesh> opening = StripMesh(0.52f);
  MeshCollider* collider;
  OursOneStrip() {
    // The object keeps its default placement, so the strip's local coordinates are also the world
    // coordinates DrapeRays uses.
    collider = engine.CreateObject("roll")->AddComponent<MeshCollider>();
    collider->SetMesh(rolled);
    collider->UpdateShape();
    WarmUp(physics);
  }
};

struct OursTenStrips {
  Engine engine;
  Physics& physics = engine.Service<Physics>();
  OursTenStrips() {
    for (int i = 0; i < kStrips; ++i) {
      GameObject* object = engine.CreateObject("roll");
      const Mat4 m = StripPlacement(i);
      // The matrix holds only a rotation and a translation, so splitting it into position and
      // quaternion loses nothing and matches the peers' placements.
      object->SetLocalPosition(Vec3(m[3]));
      object->SetLocalRotation(glm::quat_cast(glm::mat3(m)));
      auto* collider = object->AddComponent<MeshCollider>();
      collider->SetMesh(StripMesh(0.5f));
      collider->UpdateShape();
    }
    WarmUp(physics);
  }
};

void BM_Refit_Ours(benchmark::State& state) {
  OursOneStrip ours;
  // The constructor left the collider on `rolled`, so the first round hands over `opening` and
  // every later one swaps; no round passes the mesh already set.
  bool flip = false;
  for (auto _ : state) {
    // What the deformer does each animation step: hand over a mesh with the same triangles.
    ours.collider->SetMesh((flip = !flip) ? ours.opening : ours.rolled);
    benchmark::DoNotOptimize(ours.collider->UpdateShape());
  }
}
BENCHMARK(BM_Refit_Ours);

void BM_Rebuild_Ours(benchmark::State& state) {
  OursOneStrip ours;
  for (auto _ : state) {
    // The collider still holds `rolled` from the constructor, so this mark has to go on that mesh
    // to be seen by UpdateShape.
    ours.rolled->MarkTopologyChanged();
    benchmark::DoNotOptimize(ours.collider->UpdateShape());
  }
}
BENCHMARK(BM_Rebuild_Ours);

void BM_Drape250_Ours(benchmark::State& state) {
  OursOneStrip ours;
  const auto rays = DrapeRays();
  for (auto _ : state) {
    for (const Ray& ray : rays) {
      RaycastHit hit;
      benchmark::DoNotOptimize(ours.physics.Raycast(ray, hit, kDrapeLength));
    }
  }
  // One iteration casts the whole set of 250 rays, so the item rate is what reads as rays per
  // second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Drape250_Ours);

void BM_Drape250_OursBvhOnly(benchmark::State& state) {
  OursOneStrip ours;
  const auto rays = DrapeRays();
  for (auto _ : state) {
    for (const Ray& ray : rays) {
      TriangleHit hit;
      // Goes straight to the collider's hierarchy, past Physics. The ray is used as it stands,
      // which is right only because the strip sits at the origin. Preparing the ray is part of the
      // measured time.
      benchmark::DoNotOptimize(ours.collider->Bvh().Intersect(PreparedRay(ray.origin, ray.direction), kDrapeLength, hit));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Drape250_OursBvhOnly);

void BM_Probe75x10_Ours(benchmark::State& state) {
  OursTenStrips ours;
  const auto rays = ProbeRays();
  for (auto _ : state) {
    for (const Ray& ray : rays) {
      RaycastHit hit;
      // No length is passed, so the default of Raycast applies, against ten overlapping strips.
      benchmark::DoNotOptimize(ours.physics.Raycast(ray, hit));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Probe75x10_Ours);

// The drape as the game runs it, among a level's rolls: a helper object (not a collider) is moved
// to each sample point before its ray, which moves the engine's change stamp before every cast.
void BM_Drape250AmongTenMovedProbe_Ours(benchmark::State& state) {
  OursTenStrips ours;
  GameObject* probe = ours.engine.CreateObject("probe");
  const Mat4 m = StripPlacement(kStrips / 2);
  std::vector<Vec3> points;
  // Worked out before the timing: the drape's x and y are taken into the world through strip 5's
  // placement, which puts each point at z = 0.6.
  for (const Ray& ray : DrapeRays()) points.push_back(Vec3(m * Vec4(ray.origin.x, ray.origin.y, 0, 1)));
  for (auto _ : state) {
    for (const Vec3& p : points) {
      probe->SetLocalPosition(p);
      RaycastHit hit;
      // The origin is read back from the object just moved, so the cost of getting its world
      // position counts too. The ray starts 10 above the point, at z = 10.6.
      benchmark::DoNotOptimize(ours.physics.Raycast({probe->Position() + Vec3(0, 0, 10), {0, 0, -1}}, hit, kDrapeLength));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_Drape250AmongTenMovedProbe_Ours);

// ---- Embree

#ifdef RULO_HAVE_EMBREE
struct EmbreeScene {
  // One thread keeps Embree's work on the calling thread, whose CPU time is what the benchmark
  // library measures by default and the ratios use.
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = rtcNewScene(device);
  std::vector<RTCGeometry> geometries;

  EmbreeScene() { rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_LOW); }
  ~EmbreeScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  RTCGeometry Add(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& indices, RTCBuildQuality quality) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(g, quality);
    // Embree allocates and owns both buffers and the data is copied in, so the caller's vectors
    // may go away after Add.
    auto* v = static_cast<float*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertices.size()));
    auto* ix = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                              3 * sizeof(unsigned), indices.size() / 3));
    for (std::size_t i = 0; i < vertices.size(); ++i)
      for (int k = 0; k < 3; ++k) v[3 * i + k] = vertices[i][k];
    for (std::size_t i = 0; i < indices.size(); ++i) ix[i] = indices[i];
    // Commits the geometry only. The caller must still call rtcCommitScene after its last Add, and
    // no ray may be cast before that.
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    // Attaching gave the scene its own reference, so dropping ours leaves the handle valid for as
    // long as the scene lives.
    rtcReleaseGeometry(g);
    geometries.push_back(g);
    return g;
  }
  // Writes over the existing buffer, so the vertex count must equal the one given to Add. The new
  // positions count for rays only once the caller has committed the scene again.
  void SetVertices(RTCGeometry g, const std::vector<Vec3>& vertices) {
    auto* v = static_cast<float*>(rtcGetGeometryBufferData(g, RTC_BUFFER_TYPE_VERTEX, 0));
    for (std::size_t i = 0; i < vertices.size(); ++i)
      for (int k = 0; k < 3; ++k) v[3 * i + k] = vertices[i][k];
    rtcUpdateGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0);
    rtcCommitGeometry(g);
  }
  float Cast(const Ray& ray, float maxDistance) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = ray.origin.x, rh.ray.org_y = ray.origin.y, rh.ray.org_z = ray.origin.z;
    rh.ray.dir_x = ray.direction.x, rh.ray.dir_y = ray.direction.y, rh.ray.dir_z = ray.direction.z;
    rh.ray.tnear = 0;
    // Goes in as the length limit and comes back as the hit distance. It is a true distance
    // because the rays used here have unit directions.
    rh.ray.tfar = maxDistance;
    rh.ray.mask = ~0u;
    // Embree writes this field only on a hit, so the invalid id that remains afterwards is the
    // sign of a miss.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : rh.ray.tfar;
  }
};

void BM_Refit_Embree(benchmark::State& state) {
  EmbreeScene e;
  const auto rolled = StripVertices(0.5f), opening = StripVertices(0.52f);
  // The refit quality lets the scene commits in the loop adapt the existing hierarchy to the moved
  // vertices.
  RTCGeometry g = e.Add(rolled, StripIndices(), RTC_BUILD_QUALITY_REFIT);
  rtcCommitScene(e.scene);
  bool flip = false;
  for (auto _ : state) {
    e.SetVertices(g, (flip = !flip) ? opening : rolled);
    rtcCommitScene(e.scene);
  }
}
BENCHMARK(BM_Refit_Embree);

void BM_Rebuild_Embree(benchmark::State& state) {
  const auto vertices = StripVertices(0.5f);
  const auto indices = StripIndices();
  for (auto _ : state) {
    // Made anew in each round, so the time also covers creating and releasing the device and the
    // scene and copying the vertices.
    EmbreeScene e;
    e.Add(vertices, indices, RTC_BUILD_QUALITY_MEDIUM);
    rtcCommitScene(e.scene);
  }
}
BENCHMARK(BM_Rebuild_Embree);

void BM_Drape250_Embree(benchmark::State& state) {
  EmbreeScene e;
  e.Add(StripVertices(0.5f), StripIndices(), RTC_BUILD_QUALITY_MEDIUM);
  rtcCommitScene(e.scene);
  const auto rays = DrapeRays();
  for (auto _ : state)
    for (const Ray& ray : rays) benchmark::DoNotOptimize(e.Cast(ray, kDrapeLength));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Drape250_Embree);

void BM_Probe75x10_Embree(benchmark::State& state) {
  EmbreeScene e;
  // Replaces the low quality set by the constructor, and has to come before the commit that builds
  // the scene.
  rtcSetSceneBuildQuality(e.scene, RTC_BUILD_QUALITY_MEDIUM);
  for (int i = 0; i < kStrips; ++i) {
    auto vertices = StripVertices(0.5f);
    // The placement is baked into the vertices, so the rays stay in world space and no instances
    // are needed.
    for (Vec3& v : vertices) v = Vec3(StripPlacement(i) * Vec4(v, 1));
    e.Add(vertices, StripIndices(), RTC_BUILD_QUALITY_MEDIUM);
  }
  rtcCommitScene(e.scene);
  const auto rays = ProbeRays();
  for (auto _ : state)
    for (const Ray& ray : rays) benchmark::DoNotOptimize(e.Cast(ray, kInfiniteDistance));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Probe75x10_Embree);
#endif

// ---- Bullet

#ifdef RULO_HAVE_BULLET
struct BulletStrip {
  // Bullet's vertex array keeps pointers into these two vectors and the shape keeps a pointer to
  // the array. The members are destroyed in reverse order, shape first, so nothing is freed while
  // still in use.
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;

  explicit BulletStrip(const std::vector<Vec3>& v) {
    SetVertices(v);
    for (std::uint32_t i : StripIndices()) indices.push_back(static_cast<int>(i));
    array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                         3 * static_cast<int>(sizeof(int)),
                                                         static_cast<int>(v.size()), vertices.data(),
                                                         3 * static_cast<int>(sizeof(btScalar)));
    shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
  }
  void SetVertices(const std::vector<Vec3>& v) {
    // On a refit the size is unchanged, so resize does not reallocate and the pointer held by the
    // vertex array stays valid. A different vertex count would break that.
    vertices.resize(3 * v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      for (int k = 0; k < 3; ++k) vertices[3 * i + k] = v[i][k];
  }
  void Refit(const std::vector<Vec3>& v) {
    SetVertices(v);
    // The limits start inside out, so the first vertex replaces both. refitTree needs the bounds
    // of the whole mesh.
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : v) lo = glm::min(lo, p), hi = glm::max(hi, p);
    shape->refitTree(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));
  }
};

struct BulletWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  std::vector<std::unique_ptr<BulletStrip>> strips;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  void Add(const Mat4& placement) {
    // Held by pointer, so a strip and its shape stay where they are when the vector grows.
    strips.push_back(std::make_unique<BulletStrip>(StripVertices(0.5f)));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(strips.back()->shape.get());
    const Quat q = glm::quat_cast(glm::mat3(placement));
    object->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                                          btVector3(placement[3].x, placement[3].y, placement[3].z)));
    world.addCollisionObject(object.get());
    objects.push_back(std::move(object));
  }
  ~BulletWorld() {
    // The world keeps plain pointers to the objects, and the vector that owns them is destroyed
    // before the world, so they have to be taken out here.
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  float Cast(const Ray& ray, float length) {
    // Bullet casts between two points and reports the hit as a fraction of the way. A drape ray on
    // the flat part gives 0.198 * 50 = 9.9, from z = 10 down to the top face at 0.1. A miss gives
    // -1, as in the other casts.
    const Vec3 to = ray.At(length);
    const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z), end(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback result(from, end);
    world.rayTest(from, end, result);
    return result.hasHit() ? static_cast<float>(result.m_closestHitFraction) * length : -1;
  }
};

void BM_Refit_Bullet(benchmark::State& state) {
  const auto rolled = StripVertices(0.5f), opening = StripVertices(0.52f);
  BulletStrip strip(rolled);
  bool flip = false;
  for (auto _ : state) strip.Refit((flip = !flip) ? opening : rolled);
}
BENCHMARK(BM_Refit_Bullet);

void BM_Rebuild_Bullet(benchmark::State& state) {
  BulletStrip strip(StripVertices(0.5f));
  // The index and vertex data are reused; the time covers building the new shape and freeing the
  // one it replaces.
  for (auto _ : state) strip.shape = std::make_unique<btBvhTriangleMeshShape>(strip.array.get(), true);
}
BENCHMARK(BM_Rebuild_Bullet);

void BM_Drape250_Bullet(benchmark::State& state) {
  BulletWorld b;
  b.Add(Mat4(1));
  b.world.updateAabbs();
  const auto rays = DrapeRays();
  for (auto _ : state)
    for (const Ray& ray : rays) benchmark::DoNotOptimize(b.Cast(ray, kDrapeLength));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Drape250_Bullet);

void BM_Probe75x10_Bullet(benchmark::State& state) {
  BulletWorld b;
  for (int i = 0; i < kStrips; ++i) b.Add(StripPlacement(i));
  b.world.updateAabbs();
  const auto rays = ProbeRays();
  for (auto _ : state)
    for (const Ray& ray : rays) benchmark::DoNotOptimize(b.Cast(ray, kProbeLength));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_Probe75x10_Bullet);
#endif

// Before timing anything: every implementation must give the same distances on the same rays.
// Returns false on any mismatch, so that a run beside wrong answers fails.
#if defined(RULO_HAVE_EMBREE) || defined(RULO_HAVE_BULLET)
bool CheckSameAnswers() {
  OursOneStrip one;
  OursTenStrips ten;
  const auto drape = DrapeRays();
  const auto probes = ProbeRays();
  auto ours = [](Physics& physics, const Ray& ray, float maxDistance) {
    RaycastHit hit;
    return physics.Raycast(ray, hit, maxDistance) ? hit.distance : -1.0f;
  };
  int hits = 0, mismatches = 0;
  auto compare = [&](float a, float b) {
    hits += a >= 0;
    // Two misses compare as -1 with -1 and agree. A hit against a miss differs by at least 1 and
    // always counts as a mismatch, while two hits may differ by 0.001 for rounding.
    mismatches += std::fabs(a - b) > 1e-3f;
  };
#ifdef RULO_HAVE_EMBREE
  {
    EmbreeScene e1, e10;
    e1.Add(StripVertices(0.5f), StripIndices(), RTC_BUILD_QUALITY_MEDIUM);
    for (int i = 0; i < kStrips; ++i) {
      auto vertices = StripVertices(0.5f);
      for (Vec3& v : vertices) v = Vec3(StripPlacement(i) * Vec4(v, 1));
      e10.Add(vertices, StripIndices(), RTC_BUILD_QUALITY_MEDIUM);
    }
    rtcCommitScene(e1.scene);
    rtcCommitScene(e10.scene);
    for (const Ray& r : drape) compare(ours(one.physics, r, kDrapeLength), e1.Cast(r, kDrapeLength));
    for (const Ray& r : probes) compare(ours(ten.physics, r, kInfiniteDistance), e10.Cast(r, kInfiniteDistance));
  }
#endif
#ifdef RULO_HAVE_BULLET
  {
    BulletWorld b1, b10;
    b1.Add(Mat4(1));
    for (int i = 0; i < kStrips; ++i) b10.Add(StripPlacement(i));
    b1.world.updateAabbs();
    b10.world.updateAabbs();
    for (const Ray& r : drape) compare(ours(one.physics, r, kDrapeLength), b1.Cast(r, kDrapeLength));
    // The two limits differ, but the strips lie within a few units of the ray origins, so the
    // finite one cuts off no hit.
    for (const Ray& r : probes) compare(ours(ten.physics, r, kInfiniteDistance), b10.Cast(r, kProbeLength));
  }
#endif
  std::printf("same-answer check: %d hits compared, %d mismatches\n", hits, mismatches);
  return mismatches == 0;
}
#else
// With nothing to compare against, the check passes and our own benchmarks still run.
bool CheckSameAnswers() {
  std::printf("same-answer check: no peers built (tools/bench.sh builds them)\n");
  return true;
}
#endif

}  // namespace
}  // namespace rulo

int main(int argc, char** argv) {
  if (!rulo::CheckSameAnswers()) return 1;
  // The strings must match the registered benchmark names exactly. A ratio with a side that did
  // not run, through a filter or a peer not built in, is left out of the output. Bullet's figures
  // appear in the table only.
  return rulo::bench::RunWithRatios(argc, argv,
                                    {{"drape_raycast", "BM_Drape250_Ours", "BM_Drape250_Embree", 1.0},
                                     {"drape_bvh_only", "BM_Drape250_OursBvhOnly", "BM_Drape250_Embree", 1.5},
                                     {"probe_raycast", "BM_Probe75x10_Ours", "BM_Probe75x10_Embree", 1.0},
                                     {"refit_vs_embree", "BM_Refit_Ours", "BM_Refit_Embree", 1},
                                     {"rebuild_vs_embree", "BM_Rebuild_Ours", "BM_Rebuild_Embree", 1}});
}
