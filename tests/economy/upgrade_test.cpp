/*
 * Checks how upgrades are priced, sold for money or for a watched video, and refused. The stored
 * level is the only record of progress: the manager holds it to the cost list and derives price,
 * value and text from it, while the button derives its status from price, total money and video
 * availability. Tests store the preferences first, then make the button, because its status is
 * worked out as it is made and can go stale afterwards. Listen() comes after the setup, so the
 * event list holds just what the click caused. Most tests then compare the stored level and the
 * total with that list.
 */
#include <gtest/gtest.h>

#include <climits>

#include "economy/economy_fixture.h"
#include "ui/button_upgrade_system.h"

namespace rulo {
namespace {

using testing::EconomyTest;
using Events = std::vector<std::string>;

class UpgradeTest : public EconomyTest {
 protected:
  UpgradeTest() {
    MakeMoney();
    upgrades = MakeUpgrade();
  }
  Button_UpgradeSystem* MakeButton(UpgradeType type, const std::string& name = "Button_UpgradeSystem_Speed") {
    // The type is set in the setup callback and not on the returned button, because the status
    // already depends on it by the time Make returns.
    return Make<Button_UpgradeSystem>(name, [&](Button_UpgradeSystem& b) { b.CurrentUpgradeType = type; });
  }
  // Calls the handler directly, so the tests need no pointer input or layout.
  void Click(Button_UpgradeSystem* button) { button->CurrentButtonOnClick(); }

  M_Upgrade* upgrades = nullptr;
};

TEST_F(UpgradeTest, TargetMoneyAndLevelTextFollowTheStoredLevelHeldToTheList) {
  struct Case {
    int stored;
    int wantLevel;
    int wantTarget;
    const char* wantText;
  };
  // Power costs 10, 20, 30: the last cost is never charged; tampered levels stay inside the list.
  const Case cases[] = {
      {0, 0, 10, "Lvl.1"},  {1, 1, 20, "Lvl.2"},        {2, 2, -1, "Lvl.3"},
      {-7, 0, 10, "Lvl.1"}, {3, 2, -1, "Lvl.3"},        {INT_MAX, 2, -1, "Lvl.3"},
      {INT_MIN, 0, 10, "Lvl.1"},
  };
  // The level is held to 0..2 for three costs. Stored 1 charges the cost at index 1, which is 20;
  // at level 2 there is nothing left to buy and the target is -1. The INT_MAX and INT_MIN rows
  // would expose arithmetic done on the stored number before it is held to the range.
  for (const Case& c : cases) {
    prefs->SetInt("Power", c.stored);
    EXPECT_EQ(upgrades->GetLevel(UpgradeType::Power), c.wantLevel) << c.stored;
    EXPECT_EQ(upgrades->GetTargetMoney(UpgradeType::Power), c.wantTarget) << c.stored;
    EXPECT_EQ(upgrades->GetLevelText(UpgradeType::Power), c.wantText) << c.stored;
    EXPECT_FLOAT_EQ(upgrades->GetValue(UpgradeType::Power), static_cast<float>(c.wantLevel + 1)) << c.stored;
  }
  // Each type is held to its own list: 4 is past the end for Power but a real level for Speed.
  prefs->SetInt("Speed", 4);
  EXPECT_EQ(upgrades->GetLevelText(UpgradeType::Speed), "Lvl.5");
}

TEST_F(UpgradeTest, ACostListOfOneStartsAtTheLastLevel) {
  // The constructor has already built the managers with the default lists, so the test starts over
  // with a new engine before passing its own.
  FreshEngine();
  MakeMoney();
  upgrades = MakeUpgrade({25});
  // With one cost the last index is 0, so a new player is already at the last level and the 25 is
  // never charged. The click must leave the level alone.
  EXPECT_EQ(upgrades->GetTargetMoney(UpgradeType::Speed), -1);
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Speed);
  EXPECT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::MaxLevel);
  Click(button);
  EXPECT_EQ(prefs->GetInt("Speed", 0), 0);
}

// The order of the events is a contract. The decrease is announced while the store still holds 50,
// then the new total of 40, and the upgrade comes last, so its listeners see the money already
// taken.
TEST_F(UpgradeTest, AMoneyPurchaseLowersTheTotalThenAnnouncesTheUpgrade) {
  prefs->SetInt("TotalMoney", 50);
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Speed);
  ASSERT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithMoney);
  Listen();
  Click(button);
  EXPECT_EQ(prefs->GetInt("Speed", 0), 1);
  EXPECT_EQ(M_Money::TotalMoney(), 40);
  EXPECT_EQ(events, (Events{"decrease, stored 50", "changed 40", "upgraded Speed"}));
  EXPECT_EQ(button->currentNumberOfUpgrades, 1);
}

// The level is held to 0 before one is added. Stored -40 therefore becomes 1 and not -39, and the
// first cost of 10 leaves 90.
TEST_F(UpgradeTest, ATamperedNegativeLevelBuysLevelOneForTheFirstCost) {
  prefs->SetInt("TotalMoney", 100);
  prefs->SetInt("Speed", -40);
  Click(MakeButton(UpgradeType::Speed));
  EXPECT_EQ(prefs->GetInt("Speed", 0), 1);
  EXPECT_EQ(M_Money::TotalMoney(), 90);
}

TEST_F(UpgradeTest, AStalePurchaseThatTheTotalNoLongerCoversIsRefused) {
  prefs->SetInt("TotalMoney", 50);
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Speed);
  ASSERT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithMoney);
  prefs->SetInt("TotalMoney", 5);  // spent elsewhere without the button hearing of it
  Listen();
  // The button still shows itself as affordable, so the purchase itself has to compare the total
  // with the cost again. A refusal changes neither money nor level.
  Click(button);
  EXPECT_EQ(events, (Events{"no money Button_UpgradeSystem_Speed"}));
  EXPECT_EQ(M_Money::TotalMoney(), 5);
  EXPECT_EQ(prefs->GetInt("Speed", 0), 0);
}

// The refusal is announced with the button's object name, which is why the two buttons need
// different names here.
TEST_F(UpgradeTest, TooLittleMoneyWithoutAVideoShakesOnlyTheRefusedButton) {
  prefs->SetInt("TotalMoney", 5);
  Button_UpgradeSystem* speed = MakeButton(UpgradeType::Speed, "Button_UpgradeSystem_Speed");
  Button_UpgradeSystem* power = MakeButton(UpgradeType::Power, "Button_UpgradeSystem_Power");
  ASSERT_EQ(speed->CurrentUpgradeButtonStatus, UpgradeButtonStatus::NoMoney);
  Listen();
  Click(speed);
  EXPECT_EQ(events, (Events{"no money Button_UpgradeSystem_Speed"}));
  // Ten frames lead into the shake, where the scale is away from its resting value.
  Frames(10);
  EXPECT_NE(speed->Object().LocalScale(), speed->beginScale);
  EXPECT_EQ(power->Object().LocalScale(), power->beginScale);
}

// The button's status by video availability, money and the money upgrades of this showing.
TEST_F(UpgradeTest, ButtonStatusTable) {
  // Level 0 costs 10, and a total of exactly 10 is enough. With a video ready, two money upgrades
  // in one showing, or too little money, turn the offer into a video. Without a video only the
  // money decides, however many were sold.
  struct Case {
    bool video;
    int total;
    int soldWhileShown;
    UpgradeButtonStatus want;
  };
  using S = UpgradeButtonStatus;
  const Case cases[] = {
      {false, 100, 0, S::UpgradeableWithMoney}, {false, 5, 0, S::NoMoney},
      {true, 100, 0, S::UpgradeableWithMoney},  {true, 100, 1, S::UpgradeableWithMoney},
      {true, 100, 2, S::UpgradeableWithRW},     {true, 5, 0, S::UpgradeableWithRW},
      {false, 100, 2, S::UpgradeableWithMoney}, {false, 10, 0, S::UpgradeableWithMoney},
  };
  M_Ads* ads = MakeAds();
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Speed);
  for (const Case& c : cases) {
    ads->IsRewardedAvaileable = c.video;
    prefs->SetInt("TotalMoney", c.total);
    // The counter is set by hand and RefreshUI() called, so each row is judged without making real
    // purchases that would change the level and its cost.
    button->currentNumberOfUpgrades = c.soldWhileShown;
    button->RefreshUI();
    EXPECT_EQ(button->CurrentUpgradeButtonStatus, c.want)
        << "video " << c.video << ", total " << c.total << ", sold " << c.soldWhileShown;
  }
}

TEST_F(UpgradeTest, TwoMoneyUpgradesThenAVideoUpgradeThatKeepsTheTotal) {
  prefs->SetInt("TotalMoney", 1000);
  M_Ads* ads = MakeAds();
  // The video has to be ready before the button is made, so that the button's status takes it into
  // account.
  WaitForVideo();
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Speed);
  Click(button);
  Click(button);
  EXPECT_EQ(M_Money::TotalMoney(), 1000 - 10 - 20);
  ASSERT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithRW);

  Click(button);
  EXPECT_TRUE(ads->IsShowing());
  EXPECT_EQ(engine->Time().timeScale, 0);
  // Raising the return event plays the part of the finished video. The level goes from 2 to 3 and
  // the total stays at 970.
  M_Ads::OnRewardedReturn.Raise(true);
  EXPECT_EQ(prefs->GetInt("Speed", 0), 3);
  EXPECT_EQ(M_Money::TotalMoney(), 970);
  EXPECT_FALSE(ads->IsShowing());
  // Shown anew, the button sells for money again.
  button->Object().SetActive(false);
  button->Object().SetActive(true);
  EXPECT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithMoney);
}

// A total of 0 leaves the video as the only offer. A return of false must grant nothing and
// announce nothing.
TEST_F(UpgradeTest, ACancelledVideoUpgradeChangesNothing) {
  prefs->SetInt("TotalMoney", 0);
  MakeAds();
  WaitForVideo();
  Button_UpgradeSystem* button = MakeButton(UpgradeType::Power);
  ASSERT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithRW);
  Listen();
  Click(button);
  M_Ads::OnRewardedReturn.Raise(false);
  EXPECT_EQ(prefs->GetInt("Power", 0), 0);
  EXPECT_EQ(M_Money::TotalMoney(), 0);
  EXPECT_EQ(events, Events{});
}

TEST_F(UpgradeTest, BadCostListsAreContentErrorsNamingTheField) {
  struct Case {
    std::vector<int> costs;
    std::vector<float> values;
    std::string wantField;
  };
  const Case cases[] = {
      {{10, 20, 30}, {1, 2}, "ValueList_Power"},
      {{10, -20, 30}, {1, 2, 3}, "MoneyList_Power[1]"},
  };
  for (const Case& c : cases) {
    // Each case gets a new engine, so nothing from the failed creation before it is left in the
    // way.
    FreshEngine();
    try {
      Make<M_Upgrade>("M_Upgrade", [&](M_Upgrade& u) {
        u.MoneyList_Power = c.costs;
        u.ValueList_Power = c.values;
      });
      // Reached only if Make let the bad list through; the error is expected while the manager is
      // being made, before anyone uses it.
      ADD_FAILURE() << "no error for " << c.wantField;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.wantField), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rulo
