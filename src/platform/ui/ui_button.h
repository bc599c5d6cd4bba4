// A button: a click event, interactable, and a tint on its graphic while pressed or disabled.
#pragma once

#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class UiButton : public Component, public UiPointerHandler {
 public:
  bool interactable = true;
  Handle<UiGraphic> targetGraphic;  // unset: the graphic on the button's own object
  // Laid over the graphic's colour in each state.
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  UiEvent<> onClick;

  // Own flag and every group above.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }
  // Runs the click as a finger would (when interactable).
  void Press();

  bool TakesPointer() const override { return interactable; }
  void OnPointerDown(const UiPointerData&) override;
  void OnPointerUp(const UiPointerData&) override;
  void OnPointerClick(const UiPointerData&) override;

  std::string_view TypeName() const override { return "UiButton"; }
  static void Describe(FieldTable<UiButton>& fields);

 protected:
  void OnCreated() override;
  void OnUpdate() override;
  void OnHidden() override;

 private:
  void ShowState();
  bool pressed_ = false;
};

}  // namespace rulo
