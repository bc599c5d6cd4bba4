/*
 * Copies the button's current status into the pill's colour and the dimmed group's alpha on each
 * update, keeping no state of its own between updates.
 */
#include "ui/upgrade_price_look.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<UpgradePriceLook> kRegistration("UpgradePriceLook", [](FieldTable<UpgradePriceLook>& f) {
  f.Add("Button", &UpgradePriceLook::Button);
  f.Add("PricePill", &UpgradePriceLook::PricePill);
  f.Add("Dimmed", &UpgradePriceLook::Dimmed);
  f.Add("colorWithMoney", &UpgradePriceLook::colorWithMoney);
  f.Add("colorWithVideo", &UpgradePriceLook::colorWithVideo);
  f.Add("colorUnavailable", &UpgradePriceLook::colorUnavailable);
  f.Add("unavailableAlpha", &UpgradePriceLook::unavailableAlpha);
});

}  // namespace

void UpgradePriceLook::OnCreated() {
  // A button set in the scene data wins over the one on this object.
  if (!Button) Button = Handle<Button_UpgradeSystem>(GetComponent<Button_UpgradeSystem>());
}

void UpgradePriceLook::OnAfterUpdate() {
  const Button_UpgradeSystem* button = Button.Get();
  UiImage* pill = PricePill.Get();
  // Without a button or a pill the dimmed group is left untouched too.
  if (!button || !pill) return;
  const UpgradeButtonStatus status = button->CurrentUpgradeButtonStatus;
  const bool unavailable = status == UpgradeButtonStatus::NoMoney || status == UpgradeButtonStatus::MaxLevel;
  pill->color = status == UpgradeButtonStatus::UpgradeableWithMoney ? colorWithMoney
                : status == UpgradeButtonStatus::UpgradeableWithRW ? colorWithVideo
                                                                     : colorUnavailable;
  // Optional, unlike the pill. Writing 1 in the other case undoes an earlier fade, so NoMoney
  // gives 0.6 by default and UpgradeableWithMoney restores 1.
  if (UiGroup* dimmed = Dimmed.Get()) dimmed->alpha = unavailable ? unavailableAlpha : 1;
}

}  // namespace rulo
