// Upgrades: a stored level per type, bought for money or for a watched rewarded video, with the
// cost and value of each level authored in the scene.
#pragma once

#include <string>
#include <vector>

#include "economy/upgrade_offer.h"
#include "economy/upgrade_types.h"
#include "platform/base/engine.h"
#include "platform/base/event.h"

namespace rulo {


class M_Upgrade : public Component {
 public:
  static inline Event<UpgradeType> OnUpgradeSuccessful;

  // Entry L of a cost list is the price of going from level L to L + 1 (the last is never charged);
  // a value list holds at least as many entries as its cost list (checked when the scene is read).
  std::vector<int> MoneyList_Speed;
  std::vector<int> MoneyList_Power;
  std::vector<int> MoneyList_Asdf;
  std::vector<float> ValueList_Speed;
  std::vector<float> ValueList_Power;
  std::vector<float> ValueList_Asdf;
  Handle<Component> currentButtonUpgradeSystemForRW;

  static inline Handle<M_Upgrade> II;
  // The scene must hold "M_Upgrade": a setup error otherwise.
  static M_Upgrade* I();

  // The stored level held to the cost list: a tampered negative level reads as 0, one past the
  // end as the last level.
  int GetLevel(UpgradeType type) const;
  // "Lvl." and the level + 1.
  std::string GetLevelText(UpgradeType type) const;
  // The cost of the next level, or -1 at the last level.
  int GetTargetMoney(UpgradeType type) const;
  float GetValue(UpgradeType type) const;
  void LevelIncrease(UpgradeType type);
  void OnClickUpgradeButton(UpgradeOffer* buttonUpgradeSystem);

  const std::vector<int>& MoneyList(UpgradeType type) const;
  const std::vector<float>& ValueList(UpgradeType type) const;

  std::string_view TypeName() const override { return "M_Upgrade"; }

 protected:
  void OnCreated() override;

 private:
  void UpgradeRewardedCallBack(bool _watched);

  // The type of the pending video upgrade, kept apart from the button in case it is gone by the answer.
  UpgradeType pendingRWType_ = UpgradeType::Speed;
};

}  // namespace rulo
