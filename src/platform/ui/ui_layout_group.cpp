#include "platform/ui/ui_layout_group.h"

#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

const ComponentRegistration<UiLayoutGroup> kRegistration("UiLayoutGroup", &UiLayoutGroup::Describe);

// Where a child of `size` starts across the group: inside [low, high] as the alignment says.
float CrossStart(UiLayoutAlign align, float low, float high, float size) {
  switch (align) {
    case UiLayoutAlign::Start: return low;
    case UiLayoutAlign::End: return high - size;
    case UiLayoutAlign::Center: break;
  }
  return (low + high - size) * 0.5f;
}

}  // namespace

void UiLayoutGroup::Describe(FieldTable<UiLayoutGroup>& f) {
  f.AddEnum("direction", &UiLayoutGroup::direction,
            {{"Vertical", UiLayoutDirection::Vertical}, {"Horizontal", UiLayoutDirection::Horizontal}});
  f.AddEnum("align", &UiLayoutGroup::align,
            {{"Start", UiLayoutAlign::Start}, {"Center", UiLayoutAlign::Center}, {"End", UiLayoutAlign::End}});
  f.Add("spacing", &UiLayoutGroup::spacing);
  f.Add("paddingLeft", &UiLayoutGroup::paddingLeft);
  f.Add("paddingRight", &UiLayoutGroup::paddingRight);
  f.Add("paddingTop", &UiLayoutGroup::paddingTop);
  f.Add("paddingBottom", &UiLayoutGroup::paddingBottom);
}

void UiLayoutGroup::Arrange() {
  const Rect own = UiLocalRectOf(Object());
  const bool vertical = direction == UiLayoutDirection::Vertical;
  // The main axis runs down from the top edge, or right from the left edge.
  float cursor = vertical ? own.y + own.height - paddingTop : own.x + paddingLeft;
  for (GameObject* child : Object().Children()) {
    const UiRect* rect = child->GetComponent<UiRect>();
    if (!child->ActiveSelf() || !rect) continue;
    // The child's rectangle in its own space: its pivot is the origin.
    const Rect r = rect->LocalRect();
    Vec3 at = child->LocalPosition();
    if (vertical) {
      at.y = cursor - (r.y + r.height);
      at.x = CrossStart(align, own.x + paddingLeft, own.x + own.width - paddingRight, r.width) - r.x;
      cursor -= r.height + spacing;
    } else {
      at.x = cursor - r.x;
      // Start is the top of a row.
      const float top = own.y + own.height - paddingTop, bottom = own.y + paddingBottom;
      const UiLayoutAlign across = align == UiLayoutAlign::Start ? UiLayoutAlign::End
                                   : align == UiLayoutAlign::End ? UiLayoutAlign::Start
                                                                 : align;
      at.y = CrossStart(across, bottom, top, r.height) - r.y;
      cursor += r.width + spacing;
    }
    if (at != child->LocalPosition()) child->SetLocalPosition(at);
  }
}

}  // namespace rulo
