// Keeps a node's rectangle over its parent less the screen's safe area (ScreenState::safeArea: what a
// notch, a camera hole or rounded corners cover), so the controls anchored inside it stay where a finger
// and an eye reach them. Put it on a screen's stretched root whose parent covers the screen.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class UiSafeArea : public Component {
 public:
  std::string_view TypeName() const override { return "UiSafeArea"; }
  // Fits the rectangle to the safe area as the screen is now (also done every frame before the layout).
  void Fit();

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  int hook_ = 0;
};

}  // namespace rulo
