/*
 * Tints a graphic by the button's state and turns clicks into the onClick event. Pointer, hide and
 * update calls all end in ShowState, which works out the tint afresh.
 */
#include "platform/ui/ui_button.h"

#include "platform/ui/ui_group.h"

namespace rulo {
namespace {

const ComponentRegistration<UiButton> kRegistration("UiButton", &UiButton::Describe);

}  // namespace

void UiButton::Describe(FieldTable<UiButton>& f) {
  f.Add("interactable", &UiButton::interactable);
  f.Add("targetGraphic", &UiButton::targetGraphic);
  f.Add("normalColor", &UiButton::normalColor);
  f.Add("pressedColor", &UiButton::pressedColor);
  f.Add("disabledColor", &UiButton::disabledColor);
  f.Add("onClick", &UiButton::onClick);
}

void UiButton::OnCreated() {
  if (!targetGraphic) targetGraphic = Handle<UiGraphic>(GetComponent<UiGraphic>());
  ShowState();
}

bool UiButton::IsInteractable() const { return interactable && UiGroupStateOf(Object()).interactable; }

void UiButton::ShowState() {
  UiGraphic* graphic = targetGraphic.Get();
  if (!graphic) return;
  // Disabled wins over pressed.
  graphic->stateTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

// Polled, because a group above can change interactability without a call to the button.
void UiButton::OnUpdate() { ShowState(); }

// Hidden while held, the button would otherwise still look pressed when shown again.
void UiButton::OnHidden() {
  pressed_ = false;
  ShowState();
}

void UiButton::OnPointerDown(const UiPointerData&) {
  pressed_ = true;
  ShowState();
}

void UiButton::OnPointerUp(const UiPointerData&) {
  pressed_ = false;
  ShowState();
}

void UiButton::OnPointerClick(const UiPointerData&) { Press(); }

void UiButton::Press() {
  // Checked here because TakesPointer looks at the button's own flag and not at its groups.
  if (!IsInteractable() || !IsActiveAndEnabled()) return;
  onClick.Invoke();
}

}  // namespace rulo
