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
  // Raised before the store is written, so a listener that reads TotalMoney() still gets the old
  // amount: going from 100 to 70, it reads 100. An equal or higher value skips this event.
  if (_totalMoney < TotalMoney() && OnMoneyDecrease.HasHandlers()) OnMoneyDecrease.Raise();
  TotalMoney(_totalMoney);
  // Must follow the write, since RefreshInvoke reads the total back from the store.
  RefreshInvoke();
}

void M_Money::RefreshInvoke() {
  if (TotalMoneyChanged.HasHandlers()) TotalMoneyChanged.Raise(TotalMoney());
}

void M_Money::AnnounceCountingTotal(int shown) {
  // Sends a display value without storing it, so listeners can follow a count-up while
  // TotalMoney() keeps its own value.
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
  Subscribe(M_Observer::OnGameCreate, &M_Money::GameCreate);
  Subscribe(M_Observer::OnGameReady, &M_Money::GameReady);
  Subscribe(M_Observer::OnGameStart, &M_Money::GameStart);
  Subscribe(M_Observer::OnGameFail, &M_Money::GameFail);
  Subscribe(M_Observer::OnGameComplete, &M_Money::GameComplete);
  Subscribe(M_Observer::OnGameRetry, &M_Money::GameRetry);
  Subscribe(M_Observer::OnGameContinue, &M_Money::GameContinue);
  Subscribe(M_Observer::OnGameNextLevel, &M_Money::GameNextLevel);
}

}  // namespace rulo
