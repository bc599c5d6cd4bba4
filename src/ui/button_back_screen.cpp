/*
 * While shown, turns clicks on its button into a queued pop at the screen manager.
 */
#include "ui/button_back_screen.h"

#include "platform/data/scene_data.h"
#include "ui/click_binding.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

const ComponentRegistration<Button_BackScreen> kRegistration("Button_BackScreen", [](FieldTable<Button_BackScreen>& f) {
  f.Add("buttonBackScreen", &Button_BackScreen::buttonBackScreen);
});

}  // namespace

void Button_BackScreen::ButtonBackScreenOnClick() {
  if (UIManager* screens = UIManager::I()) screens->QueuePop();
}

void Button_BackScreen::OnCreated() {
  // A button set in the scene data wins; the lookup on the own object is only the fallback.
  if (!buttonBackScreen) buttonBackScreen = Handle<UiButton>(GetComponent<UiButton>());
}

void Button_BackScreen::OnShown() {
  if (UiButton* button = buttonBackScreen.Get()) {
    // The click handler keeps a handle and not a raw pointer, so a click arriving after this
    // component is gone does nothing.
    Handle<Button_BackScreen> self(this);
    BindClick(*button, [self] {
      if (Button_BackScreen* back = self.Get()) back->ButtonBackScreenOnClick();
    });
  }
}

void Button_BackScreen::OnHidden() {
  if (UiButton* button = buttonBackScreen.Get()) UnbindClick(*button);
}

}  // namespace rulo
