/*
 * Sells upgrade levels and answers what a level costs and is worth. Levels live in Prefs under the
 * type's name and are read through GetLevel, which holds them to the cost list, so cost, value and
 * text agree on one level. OnCreated checks the authored lists before anything is sold. A click
 * ends in a purchase with money, a video whose answer arrives later in UpgradeRewardedCallBack, a
 * no-money event or nothing; both ways of upgrading go through LevelIncrease and then raise
 * OnUpgradeSuccessful.
 */
#include "economy/m_upgrade.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/manager_lookup.h"
#include "economy/m_ads.h"
#include "economy/m_money.h"
#include "economy/money_math.h"
#include "platform/data/prefs.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Upgrade> kRegistration("M_Upgrade", [](FieldTable<M_Upgrade>& f) {
  f.Add("MoneyList_Speed", &M_Upgrade::MoneyList_Speed);
  f.Add("MoneyList_Power", &M_Upgrade::MoneyList_Power);
  f.Add("MoneyList_Asdf", &M_Upgrade::MoneyList_Asdf);
  f.Add("ValueList_Speed", &M_Upgrade::ValueList_Speed);
  f.Add("ValueList_Power", &M_Upgrade::ValueList_Power);
  f.Add("ValueList_Asdf", &M_Upgrade::ValueList_Asdf);
});

constexpr UpgradeType kTypes[] = {UpgradeType::Speed, UpgradeType::Power, UpgradeType::Asdf};

// The scene file being built, for messages ("" outside a scene load).
std::string ScenePrefix(Engine& engine) {
  SceneManager* scenes = engine.FindService<SceneManager>();
  // A missing scene service or a negative scene index gives an empty prefix, so the message still
  // reads well without a path.
  if (!scenes || scenes->ActiveSceneIndex() < 0) return "";
  return scenes->ScenePath(scenes->ActiveSceneIndex()) + ": ";
}

}  // namespace

M_Upgrade* M_Upgrade::I() { return LookUpManager(II, "M_Upgrade", WhenMissing::SetupError); }

void M_Upgrade::OnCreated() {
  II = Handle<M_Upgrade>(this);
  // Costs index values, and a negative cost would pay the player: both are authoring faults.
  for (UpgradeType type : kTypes) {
    const std::string name = UpgradeTypeName(type);
    const std::vector<int>& costs = MoneyList(type);
    for (std::size_t i = 0; i < costs.size(); ++i)
      if (costs[i] < 0)
        throw ContentError(ScenePrefix(GetEngine()) + "M_Upgrade: MoneyList_" + name + "[" + std::to_string(i) +
                           "] is " + std::to_string(costs[i]) + ", expected a cost of at least 0");
    // GetValue uses the same index as the cost list, so every level that list allows needs a
    // value; extra values are allowed but not reached.
    if (ValueList(type).size() < costs.size())
      throw ContentError(ScenePrefix(GetEngine()) + "M_Upgrade: ValueList_" + name + " has " +
                         std::to_string(ValueList(type).size()) + " entries, expected at least the " +
                         std::to_string(costs.size()) + " of MoneyList_" + name);
  }
}

const std::vector<int>& M_Upgrade::MoneyList(UpgradeType type) const {
  switch (type) {
    case UpgradeType::Power: return MoneyList_Power;
    case UpgradeType::Asdf: return MoneyList_Asdf;
    // Speed leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case UpgradeType::Speed: break;
  }
  return MoneyList_Speed;
}

const std::vector<float>& M_Upgrade::ValueList(UpgradeType type) const {
  switch (type) {
    case UpgradeType::Power: return ValueList_Power;
    case UpgradeType::Asdf: return ValueList_Asdf;
    case UpgradeType::Speed: break;
  }
  return ValueList_Speed;
}

int M_Upgrade::GetLevel(UpgradeType type) const {
  const int stored = Prefs::Current().GetInt(UpgradeTypeName(type), 0);
  // An empty list would give -1 here, and std::clamp needs its lower bound to be no higher than
  // its upper one; holding it at 0 makes the level 0.
  const int last = std::max(0, static_cast<int>(MoneyList(type).size()) - 1);
  // With five costs the levels are 0 to 4: a stored 9 reads as 4 and a stored -3 as 0.
  return std::clamp(stored, 0, last);
}

std::string M_Upgrade::GetLevelText(UpgradeType type) const { return "Lvl." + std::to_string(GetLevel(type) + 1); }

int M_Upgrade::GetTargetMoney(UpgradeType type) const {
  const int level = GetLevel(type);
  const std::vector<int>& costs = MoneyList(type);
  // The last entry only marks the top level. With costs 10, 20 and 30, level 0 pays 10, level 1
  // pays 20 and level 2 gets -1, as does an empty list.
  if (costs.size() > static_cast<std::size_t>(level) + 1) return costs[static_cast<std::size_t>(level)];
  return -1;
}

float M_Upgrade::GetValue(UpgradeType type) const {
  const std::vector<float>& values = ValueList(type);
  const auto level = static_cast<std::size_t>(GetLevel(type));
  // Level 0 of an empty value list has no entry, so it yields 0 rather than reading past the end.
  return level < values.size() ? values[level] : 0.0f;
}

void M_Upgrade::LevelIncrease(UpgradeType type) {
  // From the level as read, so a tampered negative level does not swallow the purchase.
  // Added as money is, so a purchase in another instance on the same save is kept too.
  Prefs::Current().SetInt(UpgradeTypeName(type), AddMoney(GetLevel(type), 1), Merge::Add);
}

void M_Upgrade::OnClickUpgradeButton(UpgradeOffer* buttonUpgradeSystem) {
  if (!buttonUpgradeSystem) return;
  const int total = M_Money::TotalMoney();
  const UpgradeType type = buttonUpgradeSystem->OfferedUpgradeType();
  UpgradeButtonStatus status = buttonUpgradeSystem->OfferedButtonStatus();
  // Taken before LevelIncrease, because afterwards the same call would return the price of the
  // level after the one being bought.
  const int cost = GetTargetMoney(type);
  // A button whose look is stale must not overspend: no cover at the click is a refusal.
  if (status == UpgradeButtonStatus::UpgradeableWithMoney && (cost < 0 || total < cost))
    status = cost < 0 ? UpgradeButtonStatus::MaxLevel : UpgradeButtonStatus::NoMoney;
  // The status may have been corrected just above: a total of 50 against a cost of 80 lands in
  // NoMoney, and a cost of -1 in MaxLevel, which does nothing.
  switch (status) {
    case UpgradeButtonStatus::UpgradeableWithMoney:
      LevelIncrease(type);
      M_Money::I()->SetTotalMoney(SubtractMoney(total, cost));
      // Raised last, so listeners that read the level and the total see both as they are after the
      // purchase.
      OnUpgradeSuccessful.Raise(type);
      break;
    case UpgradeButtonStatus::UpgradeableWithRW:
      // Without an M_Ads in the scene the click has no effect.
      if (M_Ads* ads = M_Ads::I()) {
        currentButtonUpgradeSystemForRW = Handle<Component>(&buttonUpgradeSystem->OfferingButton());
        pendingRWType_ = type;
        // The answer comes after this call has returned, so the callback holds a handle and looks
        // the manager up again instead of keeping a raw pointer.
        Handle<M_Upgrade> self(this);
        ads->ShowRewardedVideo(Callback<bool>(Token(), [self](bool watched) {
          if (M_Upgrade* upgrades = self.Get()) upgrades->UpgradeRewardedCallBack(watched);
        }));
      }
      break;
    case UpgradeButtonStatus::NoMoney:
      if (M_Money::OnNoMoney.HasHandlers()) M_Money::OnNoMoney.Raise(&buttonUpgradeSystem->OfferingButton().Object());
      break;
    case UpgradeButtonStatus::MaxLevel: break;
  }
}

void M_Upgrade::UpgradeRewardedCallBack(bool _watched) {
  // A video that was not watched to the reward changes no level and raises no event.
  if (!_watched) return;
  LevelIncrease(pendingRWType_);
  OnUpgradeSuccessful.Raise(pendingRWType_);
}

}  // namespace rulo
