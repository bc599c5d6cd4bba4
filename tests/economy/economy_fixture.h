// The economy's managers on a fresh engine: M_Money, M_Upgrade with small cost lists, M_Ads with
// its panel, M_Haptic for the button clicks, and a log of what their events announced.
#pragma once

#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "economy/m_ads.h"
#include "economy/m_haptic.h"
#include "economy/m_money.h"
#include "economy/m_upgrade.h"

namespace rulo::testing {

class EconomyTest : public GameTest {
 protected:
  EconomyTest() {
    M_Ads::OnRewardedReturn.Clear();
    engine->CreateObject("M_Haptic")->AddComponent<M_Haptic>();
  }
  ~EconomyTest() override { StopListening(); }

  // A new engine for the next case of a table (the store is kept).
  void FreshEngine() {
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->CreateObject("M_Haptic")->AddComponent<M_Haptic>();
  }

  M_Money* MakeMoney() { return Make<M_Money>("M_Money"); }
  M_Upgrade* MakeUpgrade(std::vector<int> speedCosts = {10, 20, 30, 40, 50}) {
    return Make<M_Upgrade>("M_Upgrade", [&](M_Upgrade& u) {
      u.MoneyList_Speed = speedCosts;
      u.ValueList_Speed.assign(speedCosts.size(), 1.5f);
      u.MoneyList_Power = {10, 20, 30};
      u.ValueList_Power = {1, 2, 3};
      u.MoneyList_Asdf = {5, 6};
      u.ValueList_Asdf = {0.5f, 0.75f};
    });
  }
  M_Ads* MakeAds() {
    panel = engine->CreateObject("RewardedAdsContainer");
    panel->SetActive(false);
    return Make<M_Ads>("M_Ads", [&](M_Ads& a) { a.RewardedAdsContainer = Handle<GameObject>(panel); });
  }
  // Runs until the first reload has made a video available.
  void WaitForVideo() { Advance(5.05f); }

  // Records what the economy's static events announce, in order.
  void Listen() {
    M_Money::TotalMoneyChanged.Add(this, &EconomyTest::TotalChanged);
    M_Money::OnMoneyDecrease.Add(this, &EconomyTest::Decrease);
    M_Money::OnNoMoney.Add(this, &EconomyTest::NoMoney);
    M_Upgrade::OnUpgradeSuccessful.Add(this, &EconomyTest::Upgraded);
    M_Ads::OnRewardedAvaileableChanged.Add(this, &EconomyTest::AvailabilityChanged);
    listening = true;
  }
  void StopListening() {
    if (!listening) return;
    M_Money::TotalMoneyChanged.Remove(this, &EconomyTest::TotalChanged);
    M_Money::OnMoneyDecrease.Remove(this, &EconomyTest::Decrease);
    M_Money::OnNoMoney.Remove(this, &EconomyTest::NoMoney);
    M_Upgrade::OnUpgradeSuccessful.Remove(this, &EconomyTest::Upgraded);
    M_Ads::OnRewardedAvaileableChanged.Remove(this, &EconomyTest::AvailabilityChanged);
    listening = false;
  }

  void TotalChanged(int total) { events.push_back("changed " + std::to_string(total)); }
  void Decrease() { events.push_back("decrease, stored " + std::to_string(M_Money::TotalMoney())); }
  void NoMoney(GameObject* node) { events.push_back("no money " + (node ? node->Name() : std::string("?"))); }
  void Upgraded(UpgradeType type) { events.push_back(std::string("upgraded ") + UpgradeTypeName(type)); }
  void AvailabilityChanged() {
    const M_Ads* ads = M_Ads::I();
    events.push_back(std::string("available ") + (ads && ads->IsRewardedAvaileable ? "true" : "false"));
  }

  GameObject* panel = nullptr;
  std::vector<std::string> events;
  bool listening = false;
};

}  // namespace rulo::testing
