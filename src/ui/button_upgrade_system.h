// The shop's upgrade button: shows the price and level of one upgrade type and chooses whether a
// click buys it with money, offers it for a rewarded video, is refused or does nothing.
#pragma once

#include "economy/upgrade_offer.h"
#include "economy/upgrade_types.h"
#include "platform/base/math.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "ui/button_behaviour.h"

namespace rulo {

class Button_UpgradeSystem : public ButtonBehaviour, public UpgradeOffer {
 public:
  UpgradeType CurrentUpgradeType = UpgradeType::Speed;
  UpgradeButtonStatus CurrentUpgradeButtonStatus = UpgradeButtonStatus::UpgradeableWithMoney;
  int NumberOfUpgradesForRW = 2;
  Handle<UiLabel> upgradeMoneyText;
  Handle<UiLabel> upgradeLevelText;
  Handle<UiImage> RWImage;
  Color upgradeMoneyTextColorDisable{0.6f, 0.6f, 0.6f, 1};
  Color upgradeMoneyTextColor{1, 1, 1, 1};
  Vec3 beginScale{1, 1, 1};
  Vec3 beginLocalEulerAngles{0, 0, 0};
  int currentNumberOfUpgrades = 0;

  std::string_view TypeName() const override { return "Button_UpgradeSystem"; }
  void CurrentButtonOnClick() override;
  // Chooses the status from the next cost, the total and the video availability, and redraws.
  void RefreshUI();

  UpgradeType OfferedUpgradeType() const override { return CurrentUpgradeType; }
  UpgradeButtonStatus OfferedButtonStatus() const override { return CurrentUpgradeButtonStatus; }
  Component& OfferingButton() override { return *this; }

 protected:
  void OnShowVirtual() override;

 private:
  void UpgradeSuccessful(UpgradeType type);
  void NoMoney(GameObject* node);
  // The price label in this colour, shown or swapped for the video badge, and both labels' texts.
  void Show(const Color& priceColor, bool showPrice, const std::string& price, const std::string& level);
};

}  // namespace rulo
