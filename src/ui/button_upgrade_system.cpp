/*
 * Works out an upgrade button's price, level and status from the player's money and the
 * availability of rewarded videos. Being shown resets the purchase count and subscribes to the
 * events; purchases and video changes lead back to RefreshUI, which picks a status and draws it
 * through Show. A refused purchase shakes the button.
 */
#include "ui/button_upgrade_system.h"

#include "economy/m_ads.h"
#include "economy/m_money.h"
#include "economy/m_upgrade.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"
#include "ui/buttons.h"

namespace rulo {
namespace {

const ComponentRegistration<Button_UpgradeSystem> kRegistration(
    "Button_UpgradeSystem", [](FieldTable<Button_UpgradeSystem>& f) {
      f.AddEnum("CurrentUpgradeType", &Button_UpgradeSystem::CurrentUpgradeType,
                {{"Speed", UpgradeType::Speed}, {"Power", UpgradeType::Power}, {"Asdf", UpgradeType::Asdf}});
      DescribeButton(f);
      f.Add("NumberOfUpgradesForRW", &Button_UpgradeSystem::NumberOfUpgradesForRW);
      f.Add("upgradeMoneyText", &Button_UpgradeSystem::upgradeMoneyText);
      f.Add("upgradeLevelText", &Button_UpgradeSystem::upgradeLevelText);
      f.Add("RWImage", &Button_UpgradeSystem::RWImage);
      f.Add("upgradeMoneyTextColorDisable", &Button_UpgradeSystem::upgradeMoneyTextColorDisable);
      f.Add("upgradeMoneyTextColor", &Button_UpgradeSystem::upgradeMoneyTextColor);
    });

}  // namespace

void Button_UpgradeSystem::OnShowVirtual() {
  currentNumberOfUpgrades = 0;
  // Stored as the resting pose that NoMoney returns to before each shake.
  beginScale = Object().LocalScale();
  beginLocalEulerAngles = Object().LocalEulerAngles();
  RefreshUI();
  SubscribeWhileShown(M_Upgrade::OnUpgradeSuccessful, &Button_UpgradeSystem::UpgradeSuccessful);
  SubscribeWhileShown(M_Money::OnNoMoney, &Button_UpgradeSystem::NoMoney);
  SubscribeWhileShown(M_Ads::OnRewardedAvaileableChanged, &Button_UpgradeSystem::RefreshUI);
}

void Button_UpgradeSystem::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  // The status isn't tested here; the button passes itself on and M_Upgrade takes it from there.
  M_Upgrade::I()->OnClickUpgradeButton(this);
}

void Button_UpgradeSystem::RefreshUI() {
  const M_Upgrade* upgrades = M_Upgrade::I();
  const int target = upgrades->GetTargetMoney(CurrentUpgradeType);
  // A target of -1 stands for the maximum level. Returning here keeps a video from being offered
  // for it.
  if (target == -1) {
    CurrentUpgradeButtonStatus = UpgradeButtonStatus::MaxLevel;
    Show(upgradeMoneyTextColor, true, "Max...", "Max...");
    return;
  }
  // Appended rather than "$" + text: GCC 12 at -O3 reports a false overlap for a one-letter prefix.
  std::string price(1, '$');
  price += std::to_string(target);
  const std::string level = upgrades->GetLevelText(CurrentUpgradeType);
  const M_Ads* ads = M_Ads::I();
  const bool video = ads && ads->IsRewardedAvaileable;
  const bool tooLittle = M_Money::TotalMoney() < target;
  // A ready video replaces the price once enough upgrades were bought during this showing, or when
  // money is short. With a price of 100 and a limit of 2, a total of 60 leads here at once, while
  // a total of 500 does so only after two purchases.
  if (video && (currentNumberOfUpgrades >= NumberOfUpgradesForRW || tooLittle)) {
    CurrentUpgradeButtonStatus = UpgradeButtonStatus::UpgradeableWithRW;
    Show(upgradeMoneyTextColorDisable, false, price, level);
    return;
  }
  const bool refused = !video && tooLittle;
  CurrentUpgradeButtonStatus = refused ? UpgradeButtonStatus::NoMoney : UpgradeButtonStatus::UpgradeableWithMoney;
  Show(refused ? upgradeMoneyTextColorDisable : upgradeMoneyTextColor, true, price, level);
}

// Price label and video badge exclude each other; the hidden label still gets its text. Unset
// handles are skipped.
void Button_UpgradeSystem::Show(const Color& priceColor, bool showPrice, const std::string& price,
                                const std::string& level) {
  if (UiLabel* label = upgradeMoneyText.Get()) {
    label->color = priceColor;
    label->SetText(price);
    label->Object().SetActive(showPrice);
  }
  if (UiImage* badge = RWImage.Get()) badge->Object().SetActive(!showPrice);
  if (UiLabel* label = upgradeLevelText.Get()) label->SetText(level);
}

void Button_UpgradeSystem::UpgradeSuccessful(UpgradeType type) {
  if (type == CurrentUpgradeType) ++currentNumberOfUpgrades;
  // Other types don't count towards the limit but still cause a redraw, since their purchase may
  // have lowered the shared total.
  RefreshUI();
}

void Button_UpgradeSystem::NoMoney(GameObject* node) {
  // The event carries the refused button's node, so the other upgrade buttons stay still.
  if (node != &Object()) return;
  // Repeated refusals would otherwise begin a punch from a half-finished pose and shift the
  // resting one.
  Tween::KillAll(&Object());
  Object().SetLocalScale(beginScale);
  Object().SetLocalEulerAngles(beginLocalEulerAngles);
  Tween::PunchScale(&Object(), {0.05f, 0.05f, 0.05f}, 0.5f, 10, 1);
  Tween::PunchRotation(&Object(), {5, 5, 5}, 0.5f, 10, 1);
}

}  // namespace rulo
