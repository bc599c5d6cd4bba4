#include "puzzle/sliced_mesh_build.h"

#include "platform/geometry/mesh_combine.h"
#include "platform/render/render.h"
#include "platform/geometry/slicing.h"

namespace rulo::sliced_mesh {

std::vector<float> CutOffsets() {
  std::vector<float> offsets;
  // The single-precision sum decides the exact positions (and that there are 200 of them).
  for (float g = -10.0f; g < 10.0f; g += 0.1f) offsets.push_back(g);
  return offsets;
}

BeginPose MoveToOrigin(GameObject& object) {
  BeginPose pose;
  pose.position = object.Position();
  pose.localEulerAngles = object.LocalEulerAngles();
  object.SetPosition({0, 0, 0});
  object.SetLocalEulerAngles({0, 0, 0});
  const Vec3 up = object.Up();
  const Vec3 right = object.Right();
  pose.up = {up.x, up.y};
  pose.right = {right.x, right.y};
  return pose;
}

void CutBands(GameObject& object, const BeginPose& pose) {
  // Centred on the remembered position, not on the origin where the object now stands.
  const Vec2 centre{pose.position.x, pose.position.y};
  const Vec2 across = pose.right * kCutHalfLength;
  std::vector<CutSegment> cuts;
  for (float g : CutOffsets()) {
    const Vec2 onLine = centre + pose.up * g;
    cuts.push_back({onLine - across, onLine + across});
  }
  Slicing::SliceChildrenOf(object, cuts);
}

std::vector<Handle<GameObject>> ConvertPieces(GameObject& object, float thickness) {
  std::vector<SliceableSprite*> shown = object.GetComponentsInChildren<SliceableSprite>();
  std::erase_if(shown, [](const SliceableSprite* s) { return s->Consumed() || s->Object().Destroying(); });
  std::vector<Handle<GameObject>> pieces;
  pieces.reserve(shown.size());
  for (SliceableSprite* sliceable : shown) pieces.emplace_back(&sliceable->Object());
  // Converting one piece touches no other, so the list gathered above still holds.
  for (SliceableSprite* sliceable : shown) Slicing::ConvertToMesh(*sliceable, thickness);
  return pieces;
}

Vec3 TurnMinus90AboutX(Vec3 v) { return {v.x, v.z, -v.y}; }

// The bands come in strip order, which rolled up draws the inner turns first; reversed, the outer turns
// are drawn first and the depth test turns the hidden inner ones away before they are shaded.
void DrawSidesOuterTurnsFirst(Mesh& mesh) {
  if (mesh.subMeshes.size() < 2) return;
  std::vector<std::uint32_t>& sides = mesh.subMeshes.back();
  std::vector<std::uint32_t> reversed;
  reversed.reserve(sides.size());
  for (std::size_t end = sides.size() - sides.size() % 3; end >= 3; end -= 3)
    reversed.insert(reversed.end(), {sides[end - 3], sides[end - 2], sides[end - 1]});
  sides = std::move(reversed);
  mesh.MarkTopologyChanged();
}

void CombinePieces(GameObject& object, const std::vector<Handle<GameObject>>& pieces) {
  auto* combine = object.GetComponent<MeshCombine>();
  if (!combine) combine = object.AddComponent<MeshCombine>();
  std::vector<GameObject*> existing;
  for (const Handle<GameObject>& piece : pieces) {
    GameObject* o = piece.Get();
    if (!o) continue;
    o->SetParent(&object, true);
    existing.push_back(o);
  }
  // Turned as they are placed: the normals and bounds are worked out once, on the turned mesh.
  if (const std::shared_ptr<Mesh> mesh = combine->CombineList(existing, &TurnMinus90AboutX))
    DrawSidesOuterTurnsFirst(*mesh);
}

void RestoreAndTurn(GameObject& object, const BeginPose& pose, const std::vector<Handle<GameObject>>& pieces) {
  object.SetPosition(pose.position);
  object.SetLocalEulerAngles(pose.localEulerAngles);
  object.Rotate({90, 0, 0}, Space::Self);
  for (const Handle<GameObject>& piece : pieces)
    if (GameObject* o = piece.Get()) object.GetEngine().Destroy(o);
}

}  // namespace rulo::sliced_mesh
