/*
 * Forwards three M_Observer events to Zestkit, each with a log line, the level number as text and
 * whether the level is a player's own. The subscriptions are made in OnCreated.
 */
#include "economy/m_korvan.h"

#include <string>

#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "economy/zestkit.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Korvan> kRegistration("M_Korvan", [](FieldTable<M_Korvan>&) {});

std::string LevelNumberText() { return std::to_string(M_Level::LevelNumber()); }

}  // namespace

// Null when the scene has no M_Korvan, so callers have to check the result.
M_Korvan* M_Korvan::I() { return LookUpManager(II, "M_Korvan", WhenMissing::ReturnNothing); }

void M_Korvan::OnCreated() {
  II = Handle<M_Korvan>(this);
  Subscribe(M_Observer::OnGameCreate, &M_Korvan::GameCreate);
  Subscribe(M_Observer::OnGameFail, &M_Korvan::GameFail);
  Subscribe(M_Observer::OnGameComplete, &M_Korvan::GameComplete);
}

void M_Korvan::GameCreate() {
  LogInfo("zest_GameCreate");
  // The level is created after this report: a player's level queued for it is the one that starts.
  Zestkit::OnGameStarted(LevelNumberText(), !M_Level::QueuedPlayerLevel.empty());
}

void M_Korvan::GameFail() {
  LogInfo("zest_GameFail");
  // GameCreate has to look at the queue, but by the end the level is in play and
  // PlayingPlayerLevel can answer; GameComplete does the same.
  Zestkit::OnGameFinished(false, 0, LevelNumberText(), {}, M_Level::PlayingPlayerLevel());
}

void M_Korvan::GameComplete() {
  LogInfo("zest_GameComplete");
  Zestkit::OnGameFinished(true, 0, LevelNumberText(), {}, M_Level::PlayingPlayerLevel());
}

}  // namespace rulo
