#include "platform/geometry/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/data/scene_data.h"
#include "platform/render/render_fields.h"

namespace rulo {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// UnitDirection for the rays that are not already unit length from a finite origin.
[[gnu::noinline]] bool ScaledUnitDirection(const Ray& ray, float maxDistance, Vec3& direction) {
  if (!(maxDistance >= 0) || !Finite(ray.origin) || !Finite(ray.direction)) return false;
  Vec3 d = ray.direction;
  float squared = glm::dot(d, d);
  if (!std::isfinite(squared)) {  // huge but finite components: scale down before squaring
    d /= std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    squared = glm::dot(d, d);
  }
  if (!(squared > 0)) return false;
  direction = std::fabs(squared - 1) < 1e-6f ? d : d / std::sqrt(squared);
  return true;
}

// The unit direction of a well-formed ray, or false for a zero or non-finite one.
RULO_RAY_INLINE bool UnitDirection(const Ray& ray, float maxDistance, Vec3& direction) {
  // Most rays come unit length already (camera rays, straight down) from a finite origin, which
  // zero times its coordinates tells (NaN for an infinite or NaN one) without three class tests.
  const Vec3 o = ray.origin;
  if (std::fabs(glm::dot(ray.direction, ray.direction) - 1) < 1e-6f && o.x * 0 + o.y * 0 + o.z * 0 == 0 &&
      maxDistance >= 0) {
    direction = ray.direction;
    return true;
  }
  return ScaledUnitDirection(ray, maxDistance, direction);
}

bool SeenByMask(const GameObject& object, std::uint32_t layerMask) {
  const int layer = object.Layer();
  return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1u) != 0;
}

bool ShownAlongChain(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->Parent())
    if (!o->ActiveSelf()) return false;
  return true;
}

// On a layer a mask can see and shown along its parent chain.
bool ShownOnALayer(const GameObject& object) {
  return object.Layer() >= 0 && object.Layer() < 32 && ShownAlongChain(object);
}

// Enabled, shown along its parent chain and on a layer the mask sees.
bool TakesPart(const Component& collider, std::uint32_t layerMask) {
  return collider.Enabled() && SeenByMask(collider.Object(), layerMask) && ShownAlongChain(collider.Object());
}

const ComponentRegistration<MeshCollider> kMeshCollider("MeshCollider", [](FieldTable<MeshCollider>& f) {
  f.Add("mesh", &MeshCollider::mesh);
  f.Add("convex", &MeshCollider::convex);
});

const ComponentRegistration<BoxCollider> kBoxCollider("BoxCollider", [](FieldTable<BoxCollider>& f) {
  f.Add("center", &BoxCollider::center);
  f.Add("size", &BoxCollider::size);
});

const ComponentRegistration<BoxCollider2D> kBoxCollider2D("BoxCollider2D", [](FieldTable<BoxCollider2D>& f) {
  f.Add("offset", &BoxCollider2D::offset);
  f.Add("size", &BoxCollider2D::size);
});

const ComponentRegistration<PolygonCollider2D> kPolygonCollider2D("PolygonCollider2D",
                                                                  [](FieldTable<PolygonCollider2D>& f) {
                                                                    f.Add("offset", &PolygonCollider2D::offset);
                                                                    f.Add("points", &PolygonCollider2D::points);
                                                                  });

template <class T>
void Unregister(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

bool PoseCache::Refresh(const GameObject& object) {
  if (object.ChainStamp() == stamp_) return false;
  stamp_ = object.ChainStamp();
  toWorld_ = object.LocalToWorld();
  // A zero scale flattens the collider to nothing a ray could enter.
  const float det = glm::determinant(glm::mat3(toWorld_));
  invertible_ = det != 0 && std::isfinite(det);
  toLocal_ = invertible_ ? glm::inverse(toWorld_) : Mat4(1);
  translationOnly_ = glm::mat3(toLocal_) == glm::mat3(1.0f);
  return true;
}

bool Collider::TakesPart() {
  if (!Enabled()) return false;
  const GameObject& object = Object();
  if (object.ChainStamp() != shownStamp_) {
    shownStamp_ = object.ChainStamp();
    shownInChain_ = ShownOnALayer(object);
  }
  return shownInChain_;
}

void Collider::OnCreated() {
  Physics& physics = GetEngine().Service<Physics>();
  physics.colliders_.push_back(this);
  physics.collidersChanged_ = true;
  registered_ = true;
}

void Collider::OnDestroyed() {
  if (!registered_) return;
  if (auto* physics = GetEngine().FindService<Physics>()) {
    Unregister(physics->colliders_, this);
    physics->collidersChanged_ = true;
  }
  registered_ = false;
}

void Collider2D::OnCreated() {
  GetEngine().Service<Physics>().colliders2D_.push_back(this);
  registered_ = true;
}

void Collider2D::OnDestroyed() {
  if (!registered_) return;
  if (auto* physics = GetEngine().FindService<Physics>()) Unregister(physics->colliders2D_, this);
  registered_ = false;
}

// ---- MeshCollider

void MeshCollider::OnCreated() {
  Collider::OnCreated();
  if (mesh) return;
  if (auto* filter = GetComponent<MeshFilter>(); filter && filter->mesh) SetMesh(filter->mesh);
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> newMesh) {
  mesh = std::move(newMesh);
  meshAssigned_ = true;
}

MeshCollider::ShapeUpdate MeshCollider::UpdateShape() {
  const bool assigned = meshAssigned_ || mesh != syncedMesh_;
  meshAssigned_ = false;
  if (!mesh) {
    if (!syncedMesh_ && bvh_.NodeCount() == 0) return ShapeUpdate::None;
    syncedMesh_.reset();
    bvh_.Clear();
    indices_.clear();
    ++shapeStamp_;
    return ShapeUpdate::Rebuild;
  }
  const Mesh& current = *mesh;
  bool refit = false;
  if (assigned) {
    refit = syncedMesh_ && SameTriangles(current);
  } else if (current.topologyVersion != topologyVersion_) {
    refit = false;
  } else if (current.vertexVersion != vertexVersion_) {
    refit = true;
  } else {
    return ShapeUpdate::None;
  }
  syncedMesh_ = mesh;
  vertexVersion_ = current.vertexVersion;
  topologyVersion_ = current.topologyVersion;
  ++shapeStamp_;
  // Refit refuses a changed vertex count, which the stored indices might not fit.
  if (refit && bvh_.Refit(current.vertices)) return ShapeUpdate::Refit;
  Rebuild();
  return ShapeUpdate::Rebuild;
}

bool MeshCollider::SameTriangles(const Mesh& candidate) const {
  if (candidate.vertices.size() != bvh_.VertexCount()) return false;
  std::size_t offset = 0;
  for (const auto& sub : candidate.subMeshes) {
    const std::size_t used = sub.size() - sub.size() % 3;
    if (offset + used > indices_.size() || !std::equal(sub.begin(), sub.begin() + used, indices_.begin() + offset))
      return false;
    offset += used;
  }
  return offset == indices_.size();
}

void MeshCollider::Rebuild() {
  indices_.clear();
  std::size_t loose = 0;
  for (const auto& sub : mesh->subMeshes) {
    const std::size_t used = sub.size() - sub.size() % 3;
    indices_.insert(indices_.end(), sub.begin(), sub.begin() + used);
    loose += sub.size() - used;
  }
  bvh_.Build(mesh->vertices, indices_);
  if (bvh_.SkippedTriangles() > 0 || loose > 0) {
    LogWarning("mesh collider on \"" + Object().Name() + "\": mesh \"" + mesh->name + "\" has " +
               std::to_string(bvh_.SkippedTriangles()) + " triangles with vertex indices out of range and " +
               std::to_string(loose) + " indices left over; they are left out");
  }
}

bool MeshCollider::IntersectLocal(const PreparedRay& ray, float maxDistance, LocalHit& hit) const {
  TriangleHit found;
  if (!bvh_.Intersect(ray, maxDistance, found)) return false;
  hit.distance = found.distance;
  hit.normal = found.normal;
  hit.triangle = static_cast<int>(found.triangle);
  return true;
}

// ---- BoxCollider

void BoxCollider::SyncShape() {
  if (center == syncedCenter_ && size == syncedSize_) return;
  syncedCenter_ = center;
  syncedSize_ = size;
  ++shapeStamp_;
}

BoxQuad BoxCollider::LocalBoxes() const {
  BoxQuad boxes;
  boxes.Set(0, LocalBounds());
  return boxes;
}

Aabb BoxCollider::LocalBounds() const {
  const Vec3 half = glm::abs(size) * 0.5f;
  Aabb box;
  box.min = center - half;
  box.max = center + half;
  return box;
}

bool BoxCollider::IntersectLocal(const PreparedRay& ray, float maxDistance, LocalHit& hit) const {
  const SlabSpan span = Slabs(ray, LocalBounds());
  // A negative entry (or none) means the ray starts inside, or the box lies behind it.
  if (span.entryAxis < 0 || !(span.entry >= 0) || span.entry > span.exit || span.entry > maxDistance) return false;
  hit.distance = span.entry;
  hit.normal = Vec3(0);
  hit.normal[span.entryAxis] = ray.direction[span.entryAxis] > 0 ? -1.0f : 1.0f;
  hit.triangle = -1;
  return true;
}

// ---- 2D shapes

bool BoxCollider2D::ContainsLocal(Vec2 point) const {
  const Vec2 d = glm::abs(point - offset);
  const Vec2 half = glm::abs(size) * 0.5f;
  return d.x <= half.x && d.y <= half.y;
}

bool PolygonCollider2D::ContainsLocal(Vec2 point) const {
  if (points.size() < 3) return false;
  const Vec2 p = point - offset;
  bool inside = false;
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Vec2 a = points[i], b = points[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// ---- Physics

Physics::Physics(Engine& engine) : engine_(engine) {}

bool Collider::RefreshWorldBounds(bool poseMayHaveChanged) {
  SyncShape();
  const bool reshaped = boundsStamp_ != shapeStamp_;
  if (!((poseMayHaveChanged && pose_.Refresh(Object())) || reshaped)) return false;
  boundsStamp_ = shapeStamp_;
  worldBoxes_ = BoxQuad();
  // A zero scale flattens the collider to nothing a ray could enter.
  if (!pose_.Invertible()) return true;
  const BoxQuad local = LocalBoxes();
  for (int k = 0; k < 4; ++k)
    if (const Aabb box = local.Get(k); !box.Empty()) worldBoxes_.Set(k, box.Transformed(pose_.ToWorld()));
  return true;
}

void Physics::RefreshShapes() {
  // Nothing moved, was shown, hidden or put on another layer: only shapes may have changed.
  for (BroadEntry& entry : broad_) {
    Collider& collider = *entry.collider;
    // Mesh colliders ask inline, without a virtual call: most casts find nothing to do.
    if (!entry.mesh)
      collider.SyncShape();
    else if (entry.mesh->ShapeOutOfDate())
      entry.mesh->UpdateShape();
    // Also after an UpdateShape called by its owner since the last cast.
    if (collider.boundsStamp_ == collider.shapeStamp_) continue;
    collider.RefreshWorldBounds(false);
    entry.boxes = collider.worldBoxes_;
  }
}

void Physics::RebuildBroadPhase() {
  // Made again in place: a moved object elsewhere (a helper moved before each cast, say) leaves the
  // entries as they were, and only a collider whose pose changed has its boxes carried again.
  std::size_t count = 0;
  for (Collider* collider : colliders_) {
    if (!collider->TakesPart()) continue;
    const bool changed = !collider->BoxesCurrent() && collider->RefreshWorldBounds(true);
    const std::uint32_t layerBit = 1u << collider->Object().Layer();
    if (count < broad_.size() && broad_[count].collider == collider) {
      BroadEntry& entry = broad_[count];
      if (changed) entry.boxes = collider->worldBoxes_;
      entry.layerBit = layerBit;
      entry.mesh = collider->asMesh_;  // a new collider may have taken a destroyed one's address
    } else {
      const BroadEntry entry{collider->worldBoxes_, layerBit, collider, collider->asMesh_};
      if (count < broad_.size())
        broad_[count] = entry;
      else
        broad_.push_back(entry);
    }
    ++count;
  }
  broad_.resize(count);
  broadStamp_ = engine_.ChangeStamp();
  collidersChanged_ = false;
}

void Physics::GatherCandidates(const PreparedRay& worldRay, float maxDistance, std::uint32_t layerMask) {
  candidates_.clear();
  const QuadRay boxRay(worldRay);
  for (const BroadEntry& entry : broad_) {
    if ((entry.layerBit & layerMask) == 0) continue;
    if (float nearest; boxRay.EnterAny(entry.boxes, maxDistance, nearest)) candidates_.push_back({nearest, &entry});
  }
}

bool Physics::HitCollider(const BroadEntry& entry, const PreparedRay& worldRay, float limit, RaycastHit& hit) {
  Collider& collider = *entry.collider;
  // In local space with the direction left unnormalised, local distances are world distances.
  const PoseCache& pose = collider.pose_;
  const Vec3 direction = worldRay.direction;
  const PreparedRay localRay = pose.TranslationOnly() ? pose.ShiftedToLocal(worldRay)
                                                      : PreparedRay(Vec3(pose.ToLocal() * Vec4(worldRay.origin, 1)),
                                                                    glm::mat3(pose.ToLocal()) * direction);
  Collider::LocalHit local;
  // A qualified call: mesh colliders are searched without going through the virtual table.
  const bool found = entry.mesh ? entry.mesh->MeshCollider::IntersectLocal(localRay, limit, local)
                                : collider.IntersectLocal(localRay, limit, local);
  if (!found) return false;

  hit.distance = local.distance;
  hit.point = worldRay.origin + direction * local.distance;
  // A plain move leaves normals as they are.
  Vec3 normal = pose.TranslationOnly() ? local.normal : glm::transpose(glm::mat3(pose.ToLocal())) * local.normal;
  const float length = glm::length(normal);
  normal = length > 0 && std::isfinite(length) ? normal / length : -direction;
  hit.normal = glm::dot(normal, direction) > 0 ? -normal : normal;
  hit.triangleIndex = local.triangle;
  hit.collider = &collider;
  hit.object = &collider.Object();
  return true;
}

template <class Visit>
void Physics::ForEachHit(const Ray& ray, float maxDistance, std::uint32_t layerMask, bool closestOnly, Visit visit) {
  Vec3 direction;
  if (!UnitDirection(ray, maxDistance, direction)) return;
  const PreparedRay worldRay(ray.origin, direction);

  // Broad phase: colliders whose world boxes the ray enters, nearest entry first.
  RefreshBroadPhase();
  GatherCandidates(worldRay, maxDistance, layerMask);

  // The closest hit takes the candidates nearest entry first (the first registered on a tie) and
  // stops at the first one beyond the best hit; the others take them all in registration order.
  float limit = maxDistance;
  const std::size_t count = candidates_.size();
  for (std::size_t taken = 0; taken < count; ++taken) {
    std::size_t next = taken;
    if (closestOnly) {
      next = NearestUntakenCandidate();
      if (next == count || candidates_[next].entry > limit) break;
    }
    const BroadEntry& entry = *candidates_[next].broad;
    candidates_[next].broad = nullptr;  // taken
    RaycastHit hit;
    if (!HitCollider(entry, worldRay, limit, hit)) continue;
    if (closestOnly) limit = hit.distance;
    visit(hit);
  }
}

std::size_t Physics::NearestUntakenCandidate() const {
  const std::size_t count = candidates_.size();
  std::size_t next = count;
  for (std::size_t i = 0; i < count; ++i)
    if (candidates_[i].broad && (next == count || candidates_[i].entry < candidates_[next].entry)) next = i;
  return next;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  return Raycast(ray, hit, maxDistance, engine_.DefaultRaycastMask());
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
  bool found = false;
  // Each visit is at least as close as the last; on a tie the first found stays.
  ForEachHit(ray, maxDistance, layerMask, true, [&](const RaycastHit& h) {
    if (found && h.distance >= hit.distance) return;
    hit = h;
    found = true;
  });
  return found;
}

bool Physics::RaycastSkipping(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                              const std::function<bool(const GameObject&)>& skip) {
  Vec3 direction;
  if (!UnitDirection(ray, maxDistance, direction)) return false;
  const PreparedRay worldRay(ray.origin, direction);
  RefreshBroadPhase();
  GatherCandidates(worldRay, maxDistance, layerMask);
  // Nearest entry first, stopping at the first box beyond the best hit; RaycastAll lists equal
  // distances in registration order, which is the broad phase's.
  bool found = false;
  const BroadEntry* foundEntry = nullptr;
  float limit = maxDistance;
  const std::size_t count = candidates_.size();
  for (std::size_t taken = 0; taken < count; ++taken) {
    const std::size_t next = NearestUntakenCandidate();
    if (next == count || candidates_[next].entry > limit) break;
    const BroadEntry& entry = *candidates_[next].broad;
    candidates_[next].broad = nullptr;  // taken
    if (skip(entry.collider->Object())) continue;
    RaycastHit candidate;
    if (!HitCollider(entry, worldRay, limit, candidate)) continue;
    if (found && (candidate.distance > hit.distance || (candidate.distance == hit.distance && &entry > foundEntry)))
      continue;
    hit = candidate;
    foundEntry = &entry;
    found = true;
    limit = hit.distance;
  }
  return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance) {
  return RaycastAll(ray, maxDistance, engine_.DefaultRaycastMask());
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, std::uint32_t layerMask) {
  std::vector<RaycastHit> hits;
  ForEachHit(ray, maxDistance, layerMask, false, [&](const RaycastHit& h) { hits.push_back(h); });
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

RaycastHit2D Physics::GetRayIntersection2D(const Ray& ray, float maxDistance) {
  return GetRayIntersection2D(ray, maxDistance, engine_.DefaultRaycastMask());
}

RaycastHit2D Physics::GetRayIntersection2D(const Ray& ray, float maxDistance, std::uint32_t layerMask) {
  RaycastHit2D best;
  Vec3 direction;
  if (!UnitDirection(ray, maxDistance, direction) || direction.z == 0) return best;
  for (Collider2D* collider : colliders2D_) {
    if (!TakesPart(*collider, layerMask)) continue;
    collider->pose_.Refresh(collider->Object());
    const Mat4& m = collider->pose_.ToWorld();
    const float distance = (m[3].z - ray.origin.z) / direction.z;
    if (!(distance >= 0) || distance > maxDistance || (best && distance >= best.distance)) continue;
    const Vec3 point = ray.origin + direction * distance;
    // The object's placement in the board plane: the XY part of its world matrix.
    const float a = m[0].x, b = m[1].x, c = m[0].y, d = m[1].y;
    const float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) continue;
    const Vec2 q(point.x - m[3].x, point.y - m[3].y);
    const Vec2 local((d * q.x - b * q.y) / det, (a * q.y - c * q.x) / det);
    if (!collider->ContainsLocal(local)) continue;
    best.point = point;
    best.distance = distance;
    best.collider = collider;
    best.object = &collider->Object();
  }
  return best;
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  return Engine::Current().Service<Physics>().Raycast(ray, hit, maxDistance);
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
  return Engine::Current().Service<Physics>().Raycast(ray, hit, maxDistance, layerMask);
}

RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance) {
  return Engine::Current().Service<Physics>().GetRayIntersection2D(ray, maxDistance);
}

RaycastHit2D GetRayIntersection2D(const Ray& ray, float maxDistance, std::uint32_t layerMask) {
  return Engine::Current().Service<Physics>().GetRayIntersection2D(ray, maxDistance, layerMask);
}

}  // namespace rulo
