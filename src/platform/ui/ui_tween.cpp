/*
 * Starts tweens that drive a UI node's size delta, size, colour or fill amount towards an end
 * value. A null target is logged and gives back an empty handle; otherwise the target is wrapped
 * in a Handle that the getter and setter test each time they run, and the tween is linked to the
 * target's object. The two sizes go through Tween2, while colour and fill amount call Tween::To
 * directly.
 */
#include "platform/ui/ui_tween.h"

#include "platform/base/log.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

// A tween of two coordinates through the three-component value tween (z unused).
TweenHandle Tween2(GameObject& object, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end,
                   float duration) {
  // The callbacks are captured by copy, because the tween keeps calling them after this function
  // has returned.
  return Tween::To([get] { return Vec3(get(), 0); }, [set](Vec3 v) { set({v.x, v.y}); }, Vec3(end, 0), duration)
      .LinkTo(&object);
}

bool Present(const void* target, const char* what) {
  if (target) return true;
  LogWarning(std::string("UI tween of a missing ") + what + " not started");
  return false;
}

}  // namespace

TweenHandle UiTween::SizeDelta(UiRect* rect, Vec2 end, float duration) {
  if (!Present(rect, "rect")) return {};
  Handle<UiRect> h(rect);
  // The raw pointer is used only while starting. Later reads and writes go through the handle, so
  // a rect that is gone reads as zero and ignores writes.
  return Tween2(rect->Object(), [h] { return h ? h->SizeDelta() : Vec2(0); },
                [h](Vec2 v) {
                  if (h) h->SetSizeDelta(v);
                },
                end, duration);
}

TweenHandle UiTween::Size(UiRect* rect, Vec2 end, float duration) {
  if (!Present(rect, "rect")) return {};
  Handle<UiRect> h(rect);
  return Tween2(rect->Object(), [h] { return h ? h->Size() : Vec2(0); },
                [h](Vec2 v) {
                  if (h) h->SetSize(v);
                },
                end, duration);
}

TweenHandle UiTween::Colour(UiGraphic* graphic, Color end, float duration) {
  if (!Present(graphic, "graphic")) return {};
  Handle<UiGraphic> h(graphic);
  return Tween::To([h] { return h ? h->color : Color{}; },
                   [h](Color c) {
                     if (h) h->color = c;
                   },
                   end, duration)
      .LinkTo(&graphic->Object());
}

TweenHandle UiTween::FillAmount(UiImage* image, float end, float duration) {
  if (!Present(image, "image")) return {};
  Handle<UiImage> h(image);
  return Tween::To([h] { return h ? h->FillAmount() : 0.0f; },
                   [h](float v) {
                     // Goes through the setter, not a field, because the setter is what holds an
                     // overshooting ease within range.
                     if (h) h->SetFillAmount(v);
                   },
                   end, duration)
      .LinkTo(&image->Object());
}

}  // namespace rulo
