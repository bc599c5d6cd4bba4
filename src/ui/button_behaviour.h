// Base of the screens' buttons: while shown, the UI button's click calls CurrentButtonOnClick,
// which plays the button-click feedback before the derived button acts.
#pragma once

#include "platform/base/engine.h"
#include "platform/ui/ui_button.h"

namespace rulo {

class ButtonBehaviour : public Component {
 public:
  // The button whose click this handles: the one on its own object when unset.
  Handle<UiButton> currentButton;

  std::string_view TypeName() const override { return "ButtonBehaviour"; }

  // The click handler; the base plays the button-click feedback of M_Haptic.
  virtual void CurrentButtonOnClick();

 protected:
  void OnCreated() override;
  void OnShown() override;
  void OnHidden() override;
  virtual void OnShowVirtual() {}
  virtual void OnHideVirtual() {}
};

}  // namespace rulo
