/*
 * Exposes the floor material list as a scene field and hands out its first entry.
 */
#include "core/m_materials.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Materials> kRegistration("M_Materials", [](FieldTable<M_Materials>& f) {
  f.Add("FloorMaterials", &M_Materials::FloorMaterials);
});

}  // namespace

M_Materials* M_Materials::I() { return LookUpManager(II, "M_Materials", WhenMissing::ReturnNothing); }

std::shared_ptr<Material> M_Materials::GetFloorMaterial() const {
  // The check has to come first, because front() on an empty vector is undefined behaviour.
  if (FloorMaterials.empty()) throw SetupError("M_Materials has no FloorMaterials");
  return FloorMaterials.front();
}

}  // namespace rulo
