// An upgrade button as M_Upgrade sees it at a click: the upgrade it sells, how it sells it, and the
// button itself. The button belongs to the screens, which sit above the economy.
#pragma once

#include "economy/upgrade_types.h"
#include "platform/base/engine.h"

namespace rulo {

class UpgradeOffer {
 public:
  virtual UpgradeType OfferedUpgradeType() const = 0;
  virtual UpgradeButtonStatus OfferedButtonStatus() const = 0;
  virtual Component& OfferingButton() = 0;

 protected:
  ~UpgradeOffer() = default;
};

}  // namespace rulo
