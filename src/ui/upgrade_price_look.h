// Tints an upgrade button's price pill by how the button can be bought now, so that an upgrade the purse
// cannot pay reads as unavailable at a glance without its text fading; the button's own rules stay as they are.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/ui/ui_group.h"
#include "platform/ui/ui_image.h"
#include "ui/button_upgrade_system.h"

namespace rulo {

class UpgradePriceLook : public Component {
 public:
  Handle<Button_UpgradeSystem> Button;  // the button on the same object when unset
  Handle<UiImage> PricePill;
  // Faded while the upgrade is out of reach (the icon): the labels keep their contrast, the picture says "not now".
  Handle<UiGroup> Dimmed;
  // Each dark enough for the white price at 4.5:1.
  Color colorWithMoney{0.11f, 0.5f, 0.25f, 1};
  Color colorWithVideo{0.7f, 0.34f, 0, 1};
  Color colorUnavailable{0.37f, 0.39f, 0.43f, 1};
  float unavailableAlpha = 0.6f;

  std::string_view TypeName() const override { return "UpgradePriceLook"; }

 protected:
  void OnCreated() override;
  // After the frame's clicks and refreshes, so the look never lags the status by a frame.
  void OnAfterUpdate() override;
};

}  // namespace rulo
