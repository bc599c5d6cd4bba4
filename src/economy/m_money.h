// The purse: the stored total money and the money collected in the current level, announced
// through static events that the HUD listens to.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/event.h"

namespace rulo {

class M_Money : public Component {
 public:
  // Money added during the current level; reset by GameCreate.
  int MoneyCollectedInTheGame = 0;

  static inline Event<int> TotalMoneyChanged;
  static inline Event<> OnMoneyDecrease;
  static inline Event<GameObject*> OnNoMoney;  // raised by the upgrade manager with the refused button

  static inline Handle<M_Money> II;
  // The scene must hold "M_Money": a setup error otherwise.
  static M_Money* I();

  // Straight from and to the store key "TotalMoney"; the setter announces nothing.
  static int TotalMoney();
  static void TotalMoney(int value);

  // Adds to the collected money and, at once, to the total (both saturate at the int range).
  void AddMoneyCollectedInTheGame(int _addedMoney);
  // OnMoneyDecrease (before storing) when lower, then store, then RefreshInvoke.
  void SetTotalMoney(int _totalMoney);
  static void RefreshInvoke();
  // A count-up towards a total that is already stored: TotalMoneyChanged with the value shown on the
  // way, nothing stored (a quit mid-count keeps the whole total).
  static void AnnounceCountingTotal(int shown);

  std::string_view TypeName() const override { return "M_Money"; }

 protected:
  void OnCreated() override;

 private:
  void GameCreate() { MoneyCollectedInTheGame = 0; }
  void GameReady() {}
  void GameStart() {}
  void GameFail() {}
  void GameComplete() {}
  void GameRetry() {}
  void GameContinue() {}
  void GameNextLevel() {}
};

}  // namespace rulo
