/*
 * Runs as one routine started on the first frame: cut, extrude, wait for the end of the frame,
 * then merge. The cuts and the extrusion act on the scene's enabled sliceables, while the merge
 * takes a list of their objects that leaves out this object and its ancestors.
 */
#include "puzzle/add_horizontal_edge.h"

#include "platform/geometry/mesh_combine.h"
#include "platform/data/scene_data.h"
#include "platform/geometry/slicing.h"

namespace rulo {
namespace {

const ComponentRegistration<AddHorizontalEdge> kRegistration("AddHorizontalEdge");

constexpr float kThickness = 0.1f;
constexpr float kReach = 100;

// The walk starts at the object itself, so it counts as its own ancestor here.
bool IsSelfOrAncestor(const GameObject* candidate, const GameObject& of) {
  for (const GameObject* o = &of; o; o = o->Parent())
    if (o == candidate) return true;
  return false;
}

// Every registered piece but this object and its parents, which cannot become its children.
std::vector<GameObject*> RegisteredPieces(Engine& engine, const GameObject& combiner) {
  std::vector<GameObject*> objects;
  for (SliceableSprite* sliceable : Slicing::Enabled(engine))
    if (!IsSelfOrAncestor(&sliceable->Object(), combiner)) objects.push_back(&sliceable->Object());
  return objects;
}

}  // namespace

void AddHorizontalEdge::OnFirstFrame() { StartRoutine(Build()); }

Routine AddHorizontalEdge::Build() {
  Engine& engine = GetEngine();
  co_await EndOfFrame();

  // The single-precision sum decides the cut positions (134 of them).
  for (float y = -5.0f; y < 5.0f; y += 0.075f) Slicing::SliceAll(engine, {-kReach, y}, {kReach, y});
  // Asks for the enabled sliceables again after the cuts, so the list is current.
  for (SliceableSprite* sliceable : Slicing::Enabled(engine)) Slicing::ConvertToMesh(*sliceable, kThickness);
  co_await EndOfFrame();

  auto* combine = GetComponent<MeshCombine>();
  if (!combine) combine = Object().AddComponent<MeshCombine>();
  // Gathered once, so the same objects are reparented, merged and destroyed.
  const std::vector<GameObject*> pieces = RegisteredPieces(engine, Object());
  for (GameObject* piece : pieces) piece->SetParent(&Object(), true);
  combine->CombineList(pieces);
  // Comes last, since CombineList has to be given pieces that still exist.
  for (GameObject* piece : pieces) engine.Destroy(piece);
}

}  // namespace rulo
