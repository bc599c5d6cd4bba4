#include "platform/ui/ui_safe_area.h"

#include "platform/data/scene_data.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

const ComponentRegistration<UiSafeArea> kRegistration("UiSafeArea", [](FieldTable<UiSafeArea>&) {});

// The scale of the nearest layer above: reference pixels to screen pixels.
float LayerScale(const GameObject& object) {
  for (const GameObject* o = object.Parent(); o; o = o->Parent())
    if (const UiCanvas* canvas = o->GetComponent<UiCanvas>()) return canvas->ScaleFactor();
  return 1.0f;
}

}  // namespace

void UiSafeArea::OnCreated() {
  // Before the UI places its layers (order -1), so a turned screen's first frame already keeps clear.
  hook_ = GetEngine().AddFrameHook(FramePhase::Input, -2, [this] { Fit(); });
  Fit();
}

void UiSafeArea::OnDestroyed() { GetEngine().RemoveFrameHook(hook_); }

void UiSafeArea::Fit() {
  UiRect* rect = GetComponent<UiRect>();
  if (!rect) return;
  const float scale = LayerScale(Object());
  const ScreenInsets& inset = GetEngine().Screen().safeArea;
  const float top = inset.top / scale, right = inset.right / scale, bottom = inset.bottom / scale,
              left = inset.left / scale;
  const Vec2 sizeDelta(-(left + right), -(top + bottom));
  const Vec2 position((left - right) * 0.5f, (bottom - top) * 0.5f);
  if (rect->AnchorMin() == Vec2(0, 0) && rect->AnchorMax() == Vec2(1, 1) && rect->Pivot() == Vec2(0.5f, 0.5f) &&
      rect->SizeDelta() == sizeDelta && rect->AnchoredPosition() == position)
    return;
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta(sizeDelta);
  rect->SetAnchoredPosition(position);
}

}  // namespace rulo
