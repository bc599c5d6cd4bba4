/*
 * Makes two templates available to code by tying them to scene field names and offering one
 * accessor that fails loudly when the manager is missing.
 */
#include "core/m_prefab.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Prefab> kRegistration("M_Prefab", [](FieldTable<M_Prefab>& f) {
  f.Add("RuloTutorialPrefab", &M_Prefab::RuloTutorialPrefab);
  f.Add("DebugSpherePrefab", &M_Prefab::DebugSpherePrefab);
});

}  // namespace

M_Prefab* M_Prefab::I() { return LookUpManager(II, "M_Prefab", WhenMissing::SetupError); }

}  // namespace rulo
