/*
 * Turns pointer gestures on a slider into an on/off value and, for the stored settings, writes
 * that value through. A press assumes a click and the start of a drag cancels it; the gesture that
 * completes sets the slider to 0 or 1 and hands the value read back to SliderValueChanged.
 * SliderToogleFlag overrides that hook to store the setting.
 */
#include "ui/slider_toogle.h"

#include "economy/feedback_moments.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

template <class T>
void DescribeSwitch(FieldTable<T>& f) {
  f.Add("slider", &SliderToogle::slider);
}

const ComponentRegistration<SliderToogle> kBase("SliderToogle", DescribeSwitch<SliderToogle>);
const ComponentRegistration<SliderToogleMusic> kMusic("SliderToogleMusic", DescribeSwitch<SliderToogleMusic>);
const ComponentRegistration<SliderToogleSoundFX> kSound("SliderToogleSoundFX", DescribeSwitch<SliderToogleSoundFX>);
const ComponentRegistration<SliderToogleVibration> kVibration("SliderToogleVibration",
                                                              DescribeSwitch<SliderToogleVibration>);

}  // namespace

void SliderToogle::OnCreated() {
  if (!slider) slider = Handle<UiSlider>(GetComponent<UiSlider>());
}

void SliderToogle::SetSliderValue(float value) {
  if (UiSlider* s = slider.Get()) s->SetValue(value);
}

float SliderToogle::SliderValue() const {
  const UiSlider* s = slider.Get();
  // Without a slider the switch reads 0, which counts as off.
  return s ? s->Value() : 0.0f;
}

void SliderToogle::OnPointerDown(const UiPointerData&) { isClick = true; }

void SliderToogle::OnBeginDrag(const UiPointerData& data) {
  isClick = false;
  dragX = data.position.x;
}

void SliderToogle::OnEndDrag(const UiPointerData& data) {
  // A drag from x 100 to 140 gives 1; one ending at 100 or 80 gives 0.
  SetSliderValue(dragX < data.position.x ? 1.0f : 0.0f);
  SliderValueChanged(SliderValue());
}

void SliderToogle::OnPointerClick(const UiPointerData&) {
  // After a drag isClick is false, so a click reported for the same gesture does not flip the
  // switch again.
  if (!isClick) return;
  SetSliderValue(SliderValue() < 0.5f ? 1.0f : 0.0f);
  SliderValueChanged(SliderValue());
}

void SliderToogleFlag::OnShown() { SetSliderValue(Setting().IsOn() ? 1.0f : 0.0f); }

void SliderToogleFlag::SliderValueChanged(float value) {
  // Exactly 0.5 counts as on, matching the threshold in OnPointerClick.
  Setting().Set(!(value < 0.5f));
  // Read back, so the switch shows what the store holds.
  SetSliderValue(Setting().IsOn() ? 1.0f : 0.0f);
  // After the write: switching sound effects on is heard, switching them off is not.
  RaiseMoment(Moment::ButtonPressed);
}

}  // namespace rulo
