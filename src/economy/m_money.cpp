#include "economy/m_money.h"

#include <string>

#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "economy/money_math.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr const char* kTotalMoneyKey = "TotalMoney";

const ComponentRegistration<M_Money> kRegistration("M_Money");

}  // namespace

M_Money* M_Money::I() { return LookUpManager(II, "M_Money", WhenMissing::SetupError); }

int M_Money::TotalMoney() { return Prefs::Current().GetInt(kTotalMoneyKey, 0); }
// Money is added: another instance's claims and purchases on the same save are kept beside this one's.
void M_Money::TotalMoney(int value) { Prefs::Current().SetInt(kTotalMoneyKey, value, Merge::Add); }

void M_Money::AddMoneyCollectedInTheGame(int _addedMoney) {
  if (M_Level::PlayingPlayerLevel()) return;  // a player's own level keeps no money
  MoneyCollectedInTheGame = AddMoney(MoneyCollectedInTheGame, _addedMoney);
  SetTotalMoney(AddMoney(TotalMoney(), _addedMoney));
}

void M_Money::SetTotalMoney(int _totalMoney) {
  if (_totalMoney < TotalMoney() && OnMoneyDecrease.HasHandlers()) OnMoneyDecrease.Raise();
  TotalMoney(_totalMoney);
  RefreshInvoke();
}

void M_Money::RefreshInvoke() {
  if (TotalMoneyChanged.HasHandlers()) TotalMoneyChanged.Raise(TotalMoney());
}

void M_Money::AnnounceCountingTotal(int shown) {
  if (TotalMoneyChanged.HasHandlers()) TotalMoneyChanged.Raise(shown);
}

void M_Money::OnCreated() {
  II = Handle<M_Money>(this);
  // The key exists from the first run on. No play makes the total negative: a save that holds one was
  // tampered with, and claims and purchases would go on from it.
  int total = TotalMoney();
  if (total < 0) {
    std::string warning = "settings store: \"TotalMoney\" ";
    warning += std::to_string(total);
    warning += " is negative; it is set to 0";
    LogWarning(warning);
    total = 0;
  }
  TotalMoney(total);
  M_Observer::OnGameCreate.Add(this, &M_Money::GameCreate);
  M_Observer::OnGameReady.Add(this, &M_Money::GameReady);
  M_Observer::OnGameStart.Add(this, &M_Money::GameStart);
  M_Observer::OnGameFail.Add(this, &M_Money::GameFail);
  M_Observer::OnGameComplete.Add(this, &M_Money::GameComplete);
  M_Observer::OnGameRetry.Add(this, &M_Money::GameRetry);
  M_Observer::OnGameContinue.Add(this, &M_Money::GameContinue);
  M_Observer::OnGameNextLevel.Add(this, &M_Money::GameNextLevel);
}

void M_Money::OnDestroyed() {
  M_Observer::OnGameCreate.Remove(this, &M_Money::GameCreate);
  M_Observer::OnGameReady.Remove(this, &M_Money::GameReady);
  M_Observer::OnGameStart.Remove(this, &M_Money::GameStart);
  M_Observer::OnGameFail.Remove(this, &M_Money::GameFail);
  M_Observer::OnGameComplete.Remove(this, &M_Money::GameComplete);
  M_Observer::OnGameRetry.Remove(this, &M_Money::GameRetry);
  M_Observer::OnGameContinue.Remove(this, &M_Money::GameContinue);
  M_Observer::OnGameNextLevel.Remove(this, &M_Money::GameNextLevel);
}

}  // namespace rulo
