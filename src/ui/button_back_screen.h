// Pops the top screen. Not a ButtonBehaviour: it plays no click feedback. Esc and a phone's back
// key press the top screen's Button_BackScreen too.
#pragma once

#include "platform/base/engine.h"
#include "platform/ui/ui_button.h"

namespace rulo {

class Button_BackScreen : public Component {
 public:
  Handle<UiButton> buttonBackScreen;  // the button on its own object when unset

  void ButtonBackScreenOnClick();

  std::string_view TypeName() const override { return "Button_BackScreen"; }

 protected:
  void OnCreated() override;
  void OnShown() override;
  void OnHidden() override;
};

}  // namespace rulo
