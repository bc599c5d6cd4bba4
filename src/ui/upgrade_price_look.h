// Tints an upgrade button's price pill by how the button can be bought now, so that an upgrade the purse
// cannot pay reads as unavailable at a glance; the button's own rules stay as they are.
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
  Handle<UiGroup> Row;  // dimmed with the pill while the upgrade is out of reach; optional
  Color colorWithMoney{0.3f, 0.78f, 0.42f, 1};
  Color colorWithVideo{0.95f, 0.55f, 0.2f, 1};
  Color colorUnavailable{0.7f, 0.72f, 0.78f, 1};
  float unavailableAlpha = 0.6f;

  std::string_view TypeName() const override { return "UpgradePriceLook"; }

 protected:
  void OnCreated() override;
  // After the frame's clicks and refreshes, so the look never lags the status by a frame.
  void OnAfterUpdate() override;
};

}  // namespace rulo
