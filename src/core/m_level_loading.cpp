/*
 * Covers the view with a cylinder that slides in from +x and later leaves towards -x. M_Level
 * calls On before it swaps levels; the ready event leads to Off, which starts a routine that waits
 * on the shared list of holds before it slides. On and Off both stop that routine first, so no
 * more than one lowering is pending.
 */
#include "core/m_level_loading.h"

#include <algorithm>

#include "core/m_color.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"

namespace rulo {
namespace {

// M_Level::CreateLevel waits 0.5 s after On, the same time as this slide; a longer slide could
// leave the swap in view.
constexpr float kSlideSeconds = 0.5f;
constexpr float kSlideDistance = 30;

const ComponentRegistration<M_LevelLoading> kRegistration("M_LevelLoading", [](FieldTable<M_LevelLoading>& f) {
  f.Add("LevelLoadingCont", &M_LevelLoading::LevelLoadingCont);
  f.Add("LevelLoadingCylinderCont", &M_LevelLoading::LevelLoadingCylinderCont);
  f.Add("CylinderMeshrRenderer", &M_LevelLoading::CylinderMeshrRenderer);
});

}  // namespace

M_LevelLoading* M_LevelLoading::I() { return LookUpManager(II, "M_LevelLoading", WhenMissing::ReturnNothing); }

void M_LevelLoading::OnCreated() {
  II = Handle<M_LevelLoading>(this);
  // The curtain covers the view from the first frame, before the first level exists.
  if (GameObject* cont = LevelLoadingCont.Get()) cont->SetActive(true);
  if (GameObject* cylinder = LevelLoadingCylinderCont.Get()) {
    cylinder->SetLocalScale({kSlideDistance, kSlideDistance, kSlideDistance});
    cylinder->SetLocalPosition({0, 0, 0});
  }
}

void M_LevelLoading::OnFirstFrame() { M_Observer::OnGameReady.Add(this, &M_LevelLoading::GameReady); }

void M_LevelLoading::OnDestroyed() { M_Observer::OnGameReady.Remove(this, &M_LevelLoading::GameReady); }

void M_LevelLoading::On() {
  StopRoutine(lowering_);  // a lowering still waiting for its holds would bare the swap
  const MeshRenderer* renderer = CylinderMeshrRenderer.Get();
  if (renderer && !renderer->materials.empty() && renderer->materials[0])
    renderer->materials[0]->color = M_Color::I()->ColorForLevel(M_Level::LevelNumber(), 1);
  if (GameObject* cont = LevelLoadingCont.Get()) cont->SetActive(true);
  GameObject* cylinder = LevelLoadingCylinderCont.Get();
  if (!cylinder) return;
  // A slide still running from an earlier call would otherwise hide the holder mid-way.
  Tween::KillAll(cylinder);
  cylinder->SetLocalPosition({kSlideDistance, 0, 0});
  Tween::LocalMove(cylinder, {0, 0, 0}, kSlideSeconds);
}

void M_LevelLoading::Off() {
  StopRoutine(lowering_);
  lowering_ = StartRoutine(LowerWhenSettled());
}

Routine M_LevelLoading::LowerWhenSettled() {
  // The deadline keeps a hold that never settles from blocking the game: lowering begun at time 10
  // slides in the first frame at 12 or later.
  const float until = GetEngine().Time().time + kMostHoldSeconds;
  while (Unsettled() && GetEngine().Time().time < until) co_await EndOfFrame();
  GameObject* cylinder = LevelLoadingCylinderCont.Get();
  if (!cylinder) co_return;
  Tween::KillAll(cylinder);
  // The callback keeps a handle, not a pointer, because the holder may be destroyed before the
  // slide ends.
  Handle<GameObject> cont = LevelLoadingCont;
  Tween::LocalMove(cylinder, {-kSlideDistance, 0, 0}, kSlideSeconds).OnComplete([cont] {
    if (GameObject* c = cont.Get()) c->SetActive(false);
  });
}

// A second call by the same owner replaces its earlier condition.
void M_LevelLoading::HoldWhile(const void* owner, std::function<bool()> unsettled) {
  StopHolding(owner);
  holds_.push_back({owner, std::move(unsettled)});
}

void M_LevelLoading::StopHolding(const void* owner) {
  std::erase_if(holds_, [owner](const Hold& hold) { return hold.owner == owner; });
}

// With no holds this is false, so lowering starts without waiting. A condition must not add or
// remove holds, as the list is being walked.
bool M_LevelLoading::Unsettled() {
  return std::any_of(holds_.begin(), holds_.end(), [](const Hold& hold) { return hold.unsettled(); });
}

}  // namespace rulo
