/*
 * Checks what the level caption, the money label and the upgrade button show for given stored
 * progress, money and video availability. Each test stores its values first, then builds the
 * component and reads its text, scale, colour or status. The money and upgrade managers come from
 * the fixture, while tests that need the ads manager make it themselves before the button. Time
 * moves only through explicit advances or frames, so the pulse and shake are sampled at chosen
 * moments.
 */
#include <gtest/gtest.h>

#include "platform/base/tween.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "ui/button_upgrade_system.h"
#include "ui/hud_containers.h"
#include "ui/ui_fixture.h"

namespace rulo {
namespace {

using testing::UiTest;

class HudTest : public UiTest {
 protected:
  HudTest() {
    money = Make<M_Money>("M_Money");
    // Three entries make levels 0 to 2: level 0 costs 10, level 1 costs 20, and level 2 is the
    // last, where the button shows "Max..." instead of a price.
    Make<M_Upgrade>("M_Upgrade", [](M_Upgrade& u) {
      u.MoneyList_Speed = {10, 20, 30};
      u.ValueList_Speed = {1, 2, 3};
    });
  }
  // A component whose label field points at a label child, both made before the component is shown.
  template <class T, class Bind>
  T* MakeWithLabel(const std::string& name, Bind bind) {
    auto object = engine->CreateDetached(name);
    object->AddComponent<UiRect>();
    auto labelObject = engine->CreateDetached("Label");
    UiLabel* label = labelObject->AddComponent<UiLabel>();
    labelObject->SetParent(object.get());
    T* component = object->AddComponent<T>();
    // The label is bound before the object is attached, because the tests expect the component to
    // have filled it by the time this returns, with no frame run in between.
    bind(*component, label);
    engine->Attach(object, root);
    return component;
  }
  // An unset handle reads as "?", so a missing label fails the comparison instead of being
  // dereferenced.
  static std::string TextOf(const Handle<UiLabel>& label) { return label ? label->Text() : "?"; }

  M_Money* money = nullptr;
};

TEST_F(HudTest, TheLevelCaptionIsFilledAsSoonAsItIsShown) {
  // Stored level numbers count from zero and the caption from one: 2 reads as "Level 3".
  prefs->SetInt("LevelNumber", 2);
  prefs->SetInt("LevelNumberFake", 2);
  auto* info = MakeWithLabel<Container_LevelInfo>("Container_LevelInfo", [](Container_LevelInfo& c, UiLabel* l) {
    c.levelInfoText = Handle<UiLabel>(l);
  });
  EXPECT_EQ(TextOf(info->levelInfoText), "Level 3");
}

TEST_F(HudTest, TheMoneyLabelFollowsTheTotalAndASecondDecreaseRestartsThePulseFromRest) {
  prefs->SetInt("TotalMoney", 500);
  auto* info = MakeWithLabel<Container_MoneyInfo>("Container_MoneyInfo", [](Container_MoneyInfo& c, UiLabel* l) {
    c.MoneyInfoText = Handle<UiLabel>(l);
  });
  EXPECT_EQ(TextOf(info->MoneyInfoText), "500");
  GameObject& node = info->Object();
  money->SetTotalMoney(400);
  EXPECT_EQ(TextOf(info->MoneyInfoText), "400");
  Advance(0.15f);
  ASSERT_GT(node.LocalScale().x, 1.1f);
  // The second decrease has to come while the node is still enlarged, which the assertion above
  // guarantees; otherwise a restart from rest would look the same as no restart.
  money->SetTotalMoney(300);
  EXPECT_EQ(node.LocalScale(), Vec3(1));  // restarted from rest, never from the enlarged scale
  Advance(0.19f);
  EXPECT_GT(node.LocalScale().x, 1.2f);
  // The upper bound catches a second pulse that builds on the scale left by the first; the small
  // allowance is for rounding.
  EXPECT_LE(node.LocalScale().x, 1.25f + 1e-4f);
  Advance(0.6f);
  EXPECT_NEAR(node.LocalScale().x, 1, 1e-4f);

  // A refused purchase of any button shakes it, and it comes back to rest.
  M_Money::OnNoMoney.Raise(nullptr);
  // The pulse has settled by now, so a scale away from 1 shows the shake.
  Advance(0.1f);
  EXPECT_NE(node.LocalScale(), Vec3(1));
  Advance(0.5f);
  EXPECT_NEAR(node.LocalScale().x, 1, 1e-3f);
}

// What the upgrade button shows in each status.
TEST_F(HudTest, UpgradeButtonLookTable) {
  M_Ads* ads = Make<M_Ads>("M_Ads");
  struct Case {
    int level;
    int total;
    bool video;
    const char* price;
    const char* levelText;
    bool priceShown;
    bool disabledColour;
  };
  // With 5 in hand and a price of 20 the upgrade cannot be bought: the price stays visible in the
  // disabled colour, unless a video is available, when the badge replaces it. The last level
  // ignores both money and video and keeps the normal colour.
  const Case cases[] = {
      {0, 100, false, "$10", "Lvl.1", true, false},   // money
      {1, 5, false, "$20", "Lvl.2", true, true},      // no money
      {1, 5, true, "$20", "Lvl.2", false, true},      // video instead
      {2, 100, true, "Max...", "Max...", true, false},  // last level
  };
  for (const Case& c : cases) {
    // Level, total and video flag are all set before the button is attached, since the checks
    // follow at once and see only what it drew on being shown.
    prefs->SetInt("Speed", c.level);
    prefs->SetInt("TotalMoney", c.total);
    ads->IsRewardedAvaileable = c.video;
    auto object = engine->CreateDetached("Button_UpgradeSystem_Speed");
    object->AddComponent<UiRect>();
    object->AddComponent<UiImage>();
    object->AddComponent<UiButton>();
    auto makeChild = [&](const char* name) {
      auto child = engine->CreateDetached(name);
      child->AddComponent<UiRect>();
      child->SetParent(object.get());
      return child;
    };
    auto price = makeChild("Price");
    auto levelText = makeChild("Level");
    auto badge = makeChild("RWImage");
    auto* button = object->AddComponent<Button_UpgradeSystem>();
    button->upgradeMoneyText = Handle<UiLabel>(price->AddComponent<UiLabel>());
    button->upgradeLevelText = Handle<UiLabel>(levelText->AddComponent<UiLabel>());
    button->RWImage = Handle<UiImage>(badge->AddComponent<UiImage>());
    // The two colours differ in their red channel, 1 against 0.5, which is all the colour check
    // below compares.
    button->upgradeMoneyTextColor = {1, 1, 1, 1};
    button->upgradeMoneyTextColorDisable = {0.5f, 0.5f, 0.5f, 1};
    engine->Attach(object, root);

    EXPECT_EQ(button->upgradeMoneyText->Text(), c.price) << c.price;
    EXPECT_EQ(button->upgradeLevelText->Text(), c.levelText) << c.price;
    EXPECT_EQ(price->ActiveSelf(), c.priceShown) << c.price;
    // Price and badge exclude each other, so one column of the table covers both.
    EXPECT_EQ(badge->ActiveSelf(), !c.priceShown) << c.price;
    EXPECT_EQ(button->upgradeMoneyText->color.r, c.disabledColour ? 0.5f : 1.0f) << c.price;
    engine->Destroy(&button->Object());
    // A frame runs after the destroy so that this row's button is gone before the next row builds
    // one with the same name.
    Frames(1);
  }
}

TEST_F(HudTest, AnAvailabilityChangeRedrawsAShownUpgradeButton) {
  M_Ads* ads = Make<M_Ads>("M_Ads");
  prefs->SetInt("TotalMoney", 0);
  // Nothing is bound to this button, so only its status is checked. With no money it starts as
  // NoMoney, and the same instance must change once the ads manager reports a video during the 5.1
  // seconds.
  auto* button = Make<Button_UpgradeSystem>("Button_UpgradeSystem_Speed");
  EXPECT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::NoMoney);
  Advance(5.1f);
  EXPECT_TRUE(ads->IsRewardedAvaileable);
  EXPECT_EQ(button->CurrentUpgradeButtonStatus, UpgradeButtonStatus::UpgradeableWithRW);
}

}  // namespace
}  // namespace rulo
