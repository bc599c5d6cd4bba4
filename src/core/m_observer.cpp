/*
 * Records the latest lifecycle event in static flags and raises the first event itself. On
 * creation it subscribes one handler to each event, and each handler goes through SetOnly.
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
  for (bool* f : {&IsGameCreate, &IsGameReady, &IsGameStart, &IsGameFail, &IsGameComplete, &IsGameRetry,
                  &IsGameContinue, &IsGameNextLevel})
    *f = false;
  // Set after the loop, since the loop has just cleared this flag too.
  flag = true;
}

void M_Observer::OnCreated() {
  II = Handle<M_Observer>(this);
  Subscribe(OnGameCreate, &M_Observer::GameCreate);
  Subscribe(OnGameReady, &M_Observer::GameReady);
  Subscribe(OnGameStart, &M_Observer::GameStart);
  Subscribe(OnGameFail, &M_Observer::GameFail);
  Subscribe(OnGameComplete, &M_Observer::GameComplete);
  Subscribe(OnGameRetry, &M_Observer::GameRetry);
  Subscribe(OnGameContinue, &M_Observer::GameContinue);
  Subscribe(OnGameNextLevel, &M_Observer::GameNextLevel);
}

// M_Level subscribes in OnCreated, so raising this in the later first-frame step lets it build the
// first level.
void M_Observer::OnFirstFrame() { RaiseIfHandled(OnGameCreate); }

}  // namespace rulo
