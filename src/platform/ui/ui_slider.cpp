/*
 * Maps a value from 0 to 1 onto the anchors of a fill and a handle, and maps a pointer position
 * back to such a value. Presses and drags go through FollowPointer to SetValue, which clamps,
 * redraws and then notifies; scene loading and SetValueWithoutNotify take the same path without
 * the event.
 */
#include "platform/ui/ui_slider.h"

#include "platform/ui/ui_group.h"
#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

const ComponentRegistration<UiSlider> kRegistration("UiSlider", &UiSlider::Describe);

bool Vertical(UiSliderDirection d) { return d == UiSliderDirection::BottomToTop || d == UiSliderDirection::TopToBottom; }
bool Reversed(UiSliderDirection d) { return d == UiSliderDirection::RightToLeft || d == UiSliderDirection::TopToBottom; }

}  // namespace

void UiSlider::Describe(FieldTable<UiSlider>& f) {
  f.Add("interactable", &UiSlider::interactable);
  f.AddEnum("direction", &UiSlider::direction,
            {{"LeftToRight", UiSliderDirection::LeftToRight},
             {"RightToLeft", UiSliderDirection::RightToLeft},
             {"BottomToTop", UiSliderDirection::BottomToTop},
             {"TopToBottom", UiSliderDirection::TopToBottom}});
  f.Add("fillRect", &UiSlider::fillRect);
  f.Add("handleRect", &UiSlider::handleRect);
  f.Add("value", &UiSlider::value_);
  f.Add("onValueChanged", &UiSlider::onValueChanged);
}

// The scene writes value_ directly, past the setters, so it is clamped here before the anchors are
// set from it.
void UiSlider::OnCreated() {
  value_ = UiClamp01(value_);
  ShowValue();
}

void UiSlider::SetValueWithoutNotify(float value) {
  value_ = UiClamp01(value);
  ShowValue();
}

void UiSlider::SetValue(float value) {
  const float before = value_;
  SetValueWithoutNotify(value);
  // Compared after clamping: SetValue(1.5) on a slider already at 1 raises nothing. The anchors
  // are updated first, so listeners see the new state.
  if (value_ != before) onValueChanged.Invoke(value_);
}

// Only the sliding axis is touched; the anchors across it stay as set up. At value 0.3,
// RightToLeft stretches the fill from 0.7 to 1 and puts the handle at 0.7.
void UiSlider::ShowValue() {
  const int axis = Vertical(direction) ? 1 : 0;
  const bool reversed = Reversed(direction);
  if (UiRect* fill = fillRect.Get()) {
    Vec2 min = fill->AnchorMin(), max = fill->AnchorMax();
    min[axis] = reversed ? 1 - value_ : 0;
    max[axis] = reversed ? 1 : value_;
    fill->SetAnchors(min, max);
  }
  if (UiRect* handle = handleRect.Get()) {
    Vec2 min = handle->AnchorMin(), max = handle->AnchorMax();
    min[axis] = max[axis] = reversed ? 1 - value_ : value_;
    handle->SetAnchors(min, max);
  }
}

void UiSlider::FollowPointer(Vec2 screen) {
  // Measured along the area the fill and the handle move in (the handle's parent), else the slider.
  const UiRect* area = nullptr;
  if (UiRect* handle = handleRect.Get(); handle && handle->Object().Parent())
    area = handle->Object().Parent()->GetComponent<UiRect>();
  if (!area) area = GetComponent<UiRect>();
  if (!area) return;
  const Vec3 local = area->Object().InverseTransformPoint({screen.x, screen.y, 0});
  const Rect r = area->LocalRect();
  const int axis = Vertical(direction) ? 1 : 0;
  const float start = axis ? r.y : r.x;
  const float length = axis ? r.height : r.width;
  // An area without length has no position to measure, and the division below would fail.
  if (length <= 0) return;
  // With a start of -100 and a length of 200, a local 50 gives 0.75, or 0.25 when reversed.
  // Positions past the ends clamp to 0 or 1.
  float t = UiClamp01((local[axis] - start) / length);
  if (Reversed(direction)) t = 1 - t;
  SetValue(t);
}

void UiSlider::OnPointerDown(const UiPointerData& data) { FollowPointer(data.position); }
void UiSlider::OnDrag(const UiPointerData& data) { FollowPointer(data.position); }

}  // namespace rulo
