/*
 * Bakes the triangles of a list of objects into one new mesh and installs it on the component's
 * own object. A first pass filters the list and records the usable sources; a second transforms
 * their vertices, then files their triangles into one index list per material. The material list
 * and the sub-mesh list grow in step, so the same slot number is valid in both. The object's own
 * filter and renderer are written only at the end.
 */
#include "platform/geometry/mesh_combine.h"

#include <algorithm>

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<MeshCombine> kRegistration("MeshCombine");

// The material drawing sub-mesh `index`: the renderer's entry, else its last one.
std::shared_ptr<Material> MaterialOf(const MeshRenderer* renderer, std::size_t index) {
  if (!renderer || renderer->materials.empty()) return nullptr;
  // The clamp lets surplus sub-meshes share the last material: with 2 materials, index 3 gives
  // entry 1. The empty check above keeps size() - 1 from wrapping around.
  return renderer->materials[std::min(index, renderer->materials.size() - 1)];
}

}  // namespace

std::shared_ptr<Mesh> MeshCombine::CombineList(const std::vector<GameObject*>& objects) {
  return CombineList(objects, nullptr);
}

std::shared_ptr<Mesh> MeshCombine::CombineList(const std::vector<GameObject*>& objects, Vec3 (*turn)(Vec3)) {
  GameObject& self = Object();
  const Mat4 worldToSelf = self.WorldToLocal();
  auto combined = std::make_shared<Mesh>();
  combined->name = self.Name() + " combined";
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<const GameObject*> seen;
  struct Source {
    // Not owning: the source's MeshFilter keeps the mesh alive, so no filter may be given another
    // mesh until the merge loop is done.
    const Mesh* mesh;
    const MeshRenderer* renderer;
    const GameObject* object;
  };
  std::vector<Source> sources;
  std::size_t vertexCount = 0;
  for (const GameObject* source : objects) {
    if (!source || std::find(seen.begin(), seen.end(), source) != seen.end()) continue;
    seen.push_back(source);
    const auto* filter = source->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) continue;
    sources.push_back({filter->mesh.get(), source->GetComponent<MeshRenderer>(), source});
    vertexCount += filter->mesh->vertices.size();
  }
  combined->vertices.reserve(vertexCount);
  combined->uvs.reserve(vertexCount);

  for (const Source& source : sources) {
    const Mesh& mesh = *source.mesh;
    const MeshRenderer* renderer = source.renderer;
    const Mat4 toSelf = worldToSelf * source.object->LocalToWorld();
    // A mirroring transform turns faces inside out unless their corners are swapped.
    const bool mirrored = glm::determinant(Mat4(glm::mat3(toSelf))) < 0;

    // Source indices count from zero within their own mesh, so they are shifted by the vertices
    // already merged: after 24 vertices, index 2 becomes 26.
    const auto base = static_cast<std::uint32_t>(combined->vertices.size());
    for (const Vec3& v : mesh.vertices) {
      const Vec3 placed(toSelf * Vec4(v, 1));
      // The winding test above looks at toSelf alone, so a turn that mirrors would leave the faces
      // inside out.
      combined->vertices.push_back(turn ? turn(placed) : placed);
    }
    // Missing uvs are padded with zero and surplus ones dropped, keeping uvs parallel to vertices
    // for the sources that follow.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
      combined->uvs.push_back(i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0, 0));

    for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
      const std::shared_ptr<Material> material = MaterialOf(renderer, s);
      auto at = std::find(materials.begin(), materials.end(), material);
      // Taken before push_back, which may invalidate the iterator. For a new material it equals
      // the old size, the index of the sub-mesh about to be added. A null material gets a slot
      // like any other.
      const auto slot = static_cast<std::size_t>(at - materials.begin());
      if (at == materials.end()) {
        materials.push_back(material);
        combined->subMeshes.emplace_back();
      }
      std::vector<std::uint32_t>& target = combined->subMeshes[slot];
      const std::vector<std::uint32_t>& indices = mesh.subMeshes[s];
      // One or two indices left over at the end form no triangle and are dropped.
      for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= mesh.vertices.size() || b >= mesh.vertices.size() || c >= mesh.vertices.size()) continue;
        if (mirrored)
          target.insert(target.end(), {base + a, base + c, base + b});
        else
          target.insert(target.end(), {base + a, base + b, base + c});
      }
    }
  }

  combined->RecalculateNormals();
  combined->RecalculateBounds();
  combined->MarkTopologyChanged();
  auto* filter = self.GetComponent<MeshFilter>();
  if (!filter) filter = self.AddComponent<MeshFilter>();
  filter->mesh = combined;
  auto* renderer = self.GetComponent<MeshRenderer>();
  if (!renderer) renderer = self.AddComponent<MeshRenderer>();
  renderer->materials = std::move(materials);
  return combined;
}

}  // namespace rulo
