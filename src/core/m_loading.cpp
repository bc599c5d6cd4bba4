/*
 * Brings in the game scene without blocking: the first frame starts a routine that requests the
 * load once that frame has ended, then checks it once per frame until it is done.
 */
#include "core/m_loading.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr int kGameSceneIndex = 1;

const ComponentRegistration<M_Loading> kRegistration("M_Loading", [](FieldTable<M_Loading>&) {});

}  // namespace

M_Loading* M_Loading::I() { return LookUpManager(II, "M_Loading", WhenMissing::SetupError); }

void M_Loading::OnFirstFrame() {
  StopAllRoutines();
  StartRoutine(LoadGameScene());
}

Routine M_Loading::LoadGameScene() {
  co_await EndOfFrame();
  pendingLoad_ = GetEngine().Service<SceneManager>().LoadSceneAsync(kGameSceneIndex);
  pendingLoad_->allowActivation = false;
  if (pendingLoad_->IsDone()) co_return;
  while (true) {
    co_await NextFrame();
    // Activation opens one frame after the request at the earliest.
    pendingLoad_->allowActivation = true;
    if (pendingLoad_->IsDone()) co_return;
  }
}

}  // namespace rulo
