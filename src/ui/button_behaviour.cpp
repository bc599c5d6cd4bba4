/*
 * Binds the click while shown and gives derived classes a hook after binding and another after
 * unbinding; both hooks run even when there is no button.
 */
#include "ui/button_behaviour.h"

#include "economy/m_haptic.h"
#include "ui/click_binding.h"

namespace rulo {

void ButtonBehaviour::CurrentButtonOnClick() { M_Haptic::I()->ButtonClick(); }

void ButtonBehaviour::OnCreated() {
  if (!currentButton) currentButton = Handle<UiButton>(GetComponent<UiButton>());
}

void ButtonBehaviour::OnShown() {
  if (UiButton* button = currentButton.Get()) {
    Handle<ButtonBehaviour> self(this);
    BindClick(*button, [self] {
      // A virtual call, so a derived button's override receives the click.
      if (ButtonBehaviour* behaviour = self.Get()) behaviour->CurrentButtonOnClick();
    });
  }
  OnShowVirtual();
}

void ButtonBehaviour::OnHidden() {
  if (UiButton* button = currentButton.Get()) UnbindClick(*button);
  OnHideVirtual();
}

}  // namespace rulo
