// The roll's build, run over its first frames: the strip of picture becomes one extruded,
// deformable mesh lying in the roll's local XZ plane, with its markers and probe.
#include "core/m_level.h"
#include "core/m_prefab.h"
#include "core/manager_lookup.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"
#include "puzzle/level.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_tutorial.h"
#include "puzzle/sliced_mesh_build.h"

namespace rulo {
namespace {

// The level that owns the build's helper objects: the current one, else the one the roll is in.
GameObject* LevelObject(const GameObject& roll) {
  if (M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing))
    if (Level* current = levels->CurrentLevel.Get()) return &current->Object();
  if (Level* level = roll.GetComponentInParent<Level>()) return &level->Object();
  return roll.Parent();
}

bool OnTutorialLevel() {
  M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
  return levels && levels->IsTutorialLevel();
}

GameObject* MakeMarker(GameObject& roll, const char* name, Vec3 worldPosition) {
  GameObject* marker = roll.GetEngine().CreateObject(name, &roll);
  marker->SetPosition(worldPosition);
  return marker;
}

}  // namespace

void Rulo::OnFirstFrame() { StartRoutine(Build()); }

Routine Rulo::Build() {
  GameObject& roll = Object();

  // B0: the reference node's marker is for authoring only.
  if (GameObject* reference = OffsetReferans.Get())
    if (GameObject* marker = reference->Child(0)) marker->SetActive(false);
  co_await EndOfFrame();

  // B1, B2: cut the strip into bands at the origin, centred on where it stood.
  const sliced_mesh::BeginPose pose = sliced_mesh::MoveToOrigin(roll);
  sliced_mesh::CutBands(roll, pose);
  co_await EndOfFrame();
  co_await EndOfFrame();

  // B3: every band becomes a slab.
  const std::vector<Handle<GameObject>> pieces = sliced_mesh::ConvertPieces(roll, depth);
  co_await EndOfFrame();

  // B4: one mesh, laid into the local XZ plane.
  sliced_mesh::CombinePieces(roll, pieces);
  co_await EndOfFrame();

  // B4b: still at the origin unturned, so world corners are the mesh's corners.
  if (const auto* filter = roll.GetComponent<rulo::MeshFilter>(); filter && filter->mesh) {
    BoundMax = Handle<GameObject>(MakeMarker(roll, "BoundMax", filter->mesh->bounds.max));
    BoundMin = Handle<GameObject>(MakeMarker(roll, "BoundMin", filter->mesh->bounds.min));
  }
  co_await EndOfFrame();

  // B5: back in place; the object turn cancels the vertex turn.
  sliced_mesh::RestoreAndTurn(roll, pose, pieces);
  co_await EndOfFrame();

  // B6
  FinishBuild();
}

void Rulo::FinishBuild() {
  GameObject& roll = Object();
  Engine& engine = GetEngine();

  GameObject* probeParent = engine.CreateObject("calculatePointParent", LevelObject(roll));
  probeParent->SetPosition(roll.Position());
  probeParent->SetEulerAngles(roll.EulerAngles());
  probeParent->SetLocalScale(roll.LocalScale());
  calculatePoint = Handle<GameObject>(engine.CreateObject("", probeParent));

  if (GameObject* reference = OffsetReferans.Get())
    if (const GameObject* rolledEnd = BoundMin.Get()) reference->SetLocalPosition(rolledEnd->LocalPosition());
  ApplyBendOffset();
  RefreshBounds();
  BeginEulerAngles = roll.EulerAngles();
  if (DeformHost* host = deformHost.Get()) host->SetEnabled(true);
  MeshRenderer = Handle<rulo::MeshRenderer>(roll.GetComponent<rulo::MeshRenderer>());
  // A later roll lies over the earlier ones: where two strips' sides coincide, its side is the one seen.
  if (rulo::MeshRenderer* renderer = MeshRenderer.Get()) renderer->depthRank = roll.SiblingIndex();

  if (OnTutorialLevel() && IsTutorialRulo) AttachTutorialHand();
}

void Rulo::ApplyBendOffset() {
  const GameObject* reference = OffsetReferans.Get();
  BendModifier* bend = bendModifier.Get();
  if (!reference || !bend) return;
  bend->SetOffset({-reference->LocalPosition().z, -0.18f, 0});
}

void Rulo::AttachTutorialHand() {
  M_Prefab* prefabs = LookUpManager(M_Prefab::II, "M_Prefab", WhenMissing::ReturnNothing);
  if (!prefabs || !prefabs->RuloTutorialPrefab) {
    LogWarning(Object().Name() + ": tutorial roll on a tutorial level, but M_Prefab has no RuloTutorialPrefab");
    return;
  }
  GameObject* hand = Instantiate(*prefabs->RuloTutorialPrefab, &Object());
  RuloTutorial* tutorial = hand->GetComponent<RuloTutorial>();
  if (!tutorial) {
    LogWarning(Object().Name() + ": RuloTutorialPrefab \"" + hand->Name() + "\" has no RuloTutorial");
    return;
  }
  CurrentRuloTutorial = Handle<RuloTutorial>(tutorial);
  tutorial->CurrentRulo = Handle<Rulo>(this);
}

}  // namespace rulo
