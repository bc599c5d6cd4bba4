/*
 * Keeps eight static flags in step with eight static lifecycle events, so that code can ask which
 * event came last. Handlers are added on creation, and each one passes its own flag to SetOnly.
 * The first frame then raises OnGameCreate, which sets the first flag.
 */
#include "core/m_observer.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Observer> kRegistration("M_Observer");

}  // namespace

M_Observer* M_Observer::I() { return LookUpManager(II, "M_Game", WhenMissing::ReturnNothing); }

void M_Observer::SetOnly(bool& flag) {
  // The flag passed in is one of these eight, so it must be set after the loop or it would be
  // cleared too.
  for (bool* f : {&IsGameCreate, &IsGameReady, &IsGameStart, &IsGameFail, &IsGameComplete, &IsGameRetry,
                  &IsGameContinue, &IsGameNextLevel})
    *f = false;
  flag = true;
}

void M_Observer::OnCreated() {
  II = Handle<M_Observer>(this);
  OnGameCreate.Add(this, &M_Observer::GameCreate);
  OnGameReady.Add(this, &M_Observer::GameReady);
  OnGameStart.Add(this, &M_Observer::GameStart);
  OnGameFail.Add(this, &M_Observer::GameFail);
  OnGameComplete.Add(this, &M_Observer::GameComplete);
  OnGameRetry.Add(this, &M_Observer::GameRetry);
  OnGameContinue.Add(this, &M_Observer::GameContinue);
  OnGameNextLevel.Add(this, &M_Observer::GameNextLevel);
}

void M_Observer::OnFirstFrame() { RaiseIfHandled(OnGameCreate); }

void M_Observer::OnDestroyed() {
  // The events are static and outlive this component, so each Add in OnCreated needs its matching
  // Remove here.
  OnGameCreate.Remove(this, &M_Observer::GameCreate);
  OnGameReady.Remove(this, &M_Observer::GameReady);
  OnGameStart.Remove(this, &M_Observer::GameStart);
  OnGameFail.Remove(this, &M_Observer::GameFail);
  OnGameComplete.Remove(this, &M_Observer::GameComplete);
  OnGameRetry.Remove(this, &M_Observer::GameRetry);
  OnGameContinue.Remove(this, &M_Observer::GameContinue);
  OnGameNextLevel.Remove(this, &M_Observer::GameNextLevel);
}

}  // namespace rulo
