// A slider: a value from 0 to 1 shown by a fill and a handle, set by a press or a drag along it.
#pragma once

#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class UiRect;

enum class UiSliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class UiSlider : public Component, public UiPointerHandler {
 public:
  // False: the slider does not follow the finger (other handlers on its object still hear it).
  bool interactable = true;
  UiSliderDirection direction = UiSliderDirection::LeftToRight;
  Handle<UiRect> fillRect;    // stretched from the start to the value
  Handle<UiRect> handleRect;  // placed at the value
  UiEvent<float> onValueChanged;

  float Value() const { return value_; }
  // Kept within [0, 1]; raises onValueChanged when the value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);

  bool TakesPointer() const override { return interactable; }
  bool HandlesDrag() const override { return true; }
  void OnPointerDown(const UiPointerData& data) override;
  void OnDrag(const UiPointerData& data) override;

  std::string_view TypeName() const override { return "UiSlider"; }
  static void Describe(FieldTable<UiSlider>& fields);

 protected:
  void OnCreated() override;

 private:
  void ShowValue();
  void FollowPointer(Vec2 screen);
  float value_ = 0;
};

}  // namespace rulo
