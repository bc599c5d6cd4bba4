/*
 * Runs a looping move of one scene node that begins a delay after the game-complete event and ends
 * on the game-ready event. The delay lives in a routine and the move in an endless tween, so
 * stopping takes both steps.
 */
#include "stage/m_projector.h"

#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"

namespace rulo {
namespace {

constexpr float kSweepDelaySeconds = 1;
constexpr float kSweepSeconds = 2.5f;
constexpr Vec3 kSweepEnd{66, 0, 0};

const ComponentRegistration<M_Projector> kRegistration("M_Projector", [](FieldTable<M_Projector>& f) {
  f.Add("ProjectorCont", &M_Projector::ProjectorCont);
});

}  // namespace

M_Projector* M_Projector::I() { return LookUpManager(II, "M_Projector", WhenMissing::ReturnNothing); }

void M_Projector::OnFirstFrame() {
  Subscribe(M_Observer::OnGameComplete, &M_Projector::GameComplete);
  Subscribe(M_Observer::OnGameReady, &M_Projector::GameReady);
}

void M_Projector::StartAnimation() { sweepRoutine_ = StartRoutine(Sweep()); }

Routine M_Projector::Sweep() {
  co_await Seconds(kSweepDelaySeconds);
  GameObject* projector = ProjectorCont.Get();
  if (!projector) co_return;
  projector->SetActive(true);
  projector->SetLocalPosition({0, 0, 0});
  Tween::LocalMove(projector, kSweepEnd, kSweepSeconds).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void M_Projector::GameReady() {
  // Covers a ready event that lands inside the one-second delay: the pending routine would
  // otherwise wake up and switch the projector on again.
  StopRoutine(sweepRoutine_);
  GameObject* projector = ProjectorCont.Get();
  if (!projector) return;
  // The yoyo loop has no end of its own, so it must be killed here.
  Tween::KillAll(projector);
  projector->SetActive(false);
  projector->SetLocalPosition({0, 0, 0});
}

}  // namespace rulo
