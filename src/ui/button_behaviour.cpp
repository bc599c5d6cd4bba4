#include "ui/button_behaviour.h"

#include "economy/m_haptic.h"

namespace rulo {

void ButtonBehaviour::CurrentButtonOnClick() { M_Haptic::I()->ButtonClick(); }

void ButtonBehaviour::OnShown() { OnShowVirtual(); }

void ButtonBehaviour::OnHidden() { OnHideVirtual(); }

}  // namespace rulo
