/*
 * Settles whether the run is a debug one, from the command line or the scene, and sets the target
 * frame rate.
 */
#include "core/m_config.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr int kFrameRate = 60;

const ComponentRegistration<M_Config> kRegistration("M_Config", [](FieldTable<M_Config>& f) {
  f.Add("IsDebug", &M_Config::IsDebug);
});

}  // namespace

M_Config* M_Config::I() { return LookUpManager(II, "M_Config", WhenMissing::ReturnNothing); }

bool M_Config::IsDebugOn() {
  // Answered before the lookup, so the command line wins even where the scene has no M_Config.
  if (DebugFromCommandLine) return true;
  const M_Config* config = I();
  return config && config->IsDebug;
}

void M_Config::OnCreated() {
  if (DebugFromCommandLine) IsDebug = true;
}

void M_Config::OnFirstFrame() { GetEngine().Time().targetFrameRate = kFrameRate; }

}  // namespace rulo
