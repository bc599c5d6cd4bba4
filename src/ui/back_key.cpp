/*
 * Follows the chain from screen manager to top screen to back button, and returns false at the
 * first missing link.
 */
#include "ui/back_key.h"

#include "platform/base/log.h"
#include "platform/ui/ui_button.h"
#include "ui/button_back_screen.h"
#include "ui/ui_manager.h"

namespace rulo {

bool PressBackScreen() {
  UIManager* screens = UIManager::I();
  ScreenUI* top = screens ? screens->GetTopScreen() : nullptr;
  if (!top) return false;
  Button_BackScreen* back = top->GetComponentInChildren<Button_BackScreen>();
  UiButton* button = back ? back->buttonBackScreen.Get() : nullptr;
  // A button that is disabled or hidden is left alone, so the key cannot do what a tap could not.
  if (!button || !button->IsInteractable() || !button->IsActiveAndEnabled()) return false;
  Trace("click " + back->Object().Name());
  button->Press();
  return true;
}

}  // namespace rulo
