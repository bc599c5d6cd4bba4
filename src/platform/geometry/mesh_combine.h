// Merging the meshes of several objects into one mesh on a combining object, so that many
// pieces draw as one object with one sub-mesh per material.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class MeshCombine final : public Component {
 public:
  // Merges the MeshFilter meshes of the listed objects, placed in this object's local space, into
  // a new mesh on this object's MeshFilter (added when missing). Sub-meshes drawn with the same
  // material (the same Material object) are merged into one; this object's MeshRenderer (added
  // when missing) gets the distinct materials in the order they first appear. Normals and bounds
  // are recalculated. Objects without a mesh, null entries and repeats are skipped; the sources
  // themselves are left as they are. Returns the new mesh.
  std::shared_ptr<Mesh> CombineList(const std::vector<GameObject*>& objects);
  // The same, with every vertex then carried by `turn` (an exact rotation such as a swap of axes)
  // before the normals and bounds are worked out once, on the turned mesh.
  std::shared_ptr<Mesh> CombineList(const std::vector<GameObject*>& objects, Vec3 (*turn)(Vec3));

  std::string_view TypeName() const override { return "MeshCombine"; }
};

}  // namespace rulo
