/*
 * Turns the screen size into one scale factor and pins root layers to the screen with it. A nested
 * layer takes its factor from the nearest root layer above, while a root computes its own from the
 * screen and its scaler and keeps the result until one of those inputs changes. Apply writes the
 * factor into the object's transform, so it has to run again after the screen changes.
 */
#include "platform/ui/ui_canvas.h"

#include <cmath>

#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace rulo {
namespace {

const ComponentRegistration<UiCanvas> kCanvas("UiCanvas", [](FieldTable<UiCanvas>& f) {
  f.Add("overrideSorting", &UiCanvas::overrideSorting);
  f.Add("sortingOrder", &UiCanvas::sortingOrder);
});

const ComponentRegistration<CanvasScalar> kScalar("CanvasScalar", [](FieldTable<CanvasScalar>& f) {
  f.AddEnum("uiScaleMode", &CanvasScalar::uiScaleMode,
            {{"ConstantPixelSize", UiScaleMode::ConstantPixelSize},
             {"ScaleWithScreenSize", UiScaleMode::ScaleWithScreenSize}});
  f.AddEnum("screenMatchMode", &CanvasScalar::screenMatchMode,
            {{"MatchWidthOrHeight", UiScreenMatchMode::MatchWidthOrHeight}, {"Expand", UiScreenMatchMode::Expand}});
  f.Add("referenceResolution", &CanvasScalar::referenceResolution);
  f.Add("matchWidthOrHeight", &CanvasScalar::matchWidthOrHeight);
  f.Add("scaleFactor", &CanvasScalar::scaleFactor);
});

// Zero, negative, infinite and NaN values all fail, which keeps zero divisors out of ScaleFor.
bool Usable(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

float CanvasScalar::ScaleFor(Vec2 screen) const {
  if (uiScaleMode == UiScaleMode::ConstantPixelSize) return Usable(scaleFactor) ? scaleFactor : 1.0f;
  if (!Usable(screen.x) || !Usable(screen.y) || !Usable(referenceResolution.x) || !Usable(referenceResolution.y))
    return 1.0f;
  if (screenMatchMode == UiScreenMatchMode::Expand)
    return std::fmin(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  const float match = std::isfinite(matchWidthOrHeight) ? std::fmin(std::fmax(matchWidthOrHeight, 0.0f), 1.0f) : 0.0f;
  // Blending logarithms gives a geometric mean: a 1440 x 1280 screen over 720 x 1280 has ratios 2
  // and 1, logs 1 and 0, so match 0.5 yields 2^0.5, about 1.41, not 1.5.
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void UiCanvas::OnCreated() {
  // Registration comes first because Apply, for an object with a parent, asks the system whether
  // this layer is a root.
  GetEngine().Service<UiSystem>().Register(this);
  Apply();
}

void UiCanvas::OnDestroyed() {
  if (UiSystem* ui = GetEngine().FindService<UiSystem>()) ui->Unregister(this);
}

bool UiCanvas::IsRoot() const {
  if (!Object().Parent()) return true;
  if (!ui_) ui_ = &GetEngine().Service<UiSystem>();
  return ui_->IsRootLayer(*this);
}

float UiCanvas::ScaleFactor() const {
  if (!ui_) ui_ = &GetEngine().Service<UiSystem>();
  UiSystem& ui = *ui_;
  if (!ui.IsRootLayer(*this)) {
    // Layers on the way up that are not roots are passed over; if no root turns up, the layer
    // computes a factor of its own below.
    for (const GameObject* o = Object().Parent(); o; o = o->Parent())
      if (const UiSystem::Node* node = ui.NodeOf(o); node && node->canvas && ui.IsRootLayer(*node->canvas))
        return node->canvas->ScaleFactor();
  }
  const ScreenState& screen = GetEngine().Screen();
  const Vec2 size(static_cast<float>(screen.width), static_cast<float>(screen.height));
  const CanvasScalar* scalar = scalar_.Get();
  // An empty handle is looked up again on each call, so a scaler added later still takes effect.
  if (!scalar) {
    scalar_ = Handle<CanvasScalar>(GetComponent<CanvasScalar>());
    scalar = scalar_.Get();
  }
  if (!scalar) return 1.0f;
  // The logarithms only when the screen or the scaler changed.
  const CanvasScalar& s = *scalar;
  // The cached screen starts at -1 x -1, which no real screen matches, so the first call computes.
  if (!(size == scaledFor_.screen && s.uiScaleMode == scaledFor_.mode && s.screenMatchMode == scaledFor_.matchMode &&
        s.referenceResolution == scaledFor_.reference &&
        s.matchWidthOrHeight == scaledFor_.match && s.scaleFactor == scaledFor_.factor)) {
    scaledFor_ = {size, s.uiScaleMode, s.screenMatchMode, s.referenceResolution, s.matchWidthOrHeight, s.scaleFactor,
                  s.ScaleFor(size)};
    ui.LayoutChanged();
  }
  return scaledFor_.scale;
}

Vec2 UiCanvas::Size() const {
  const ScreenState& screen = GetEngine().Screen();
  return Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)) / ScaleFactor();
}

Rect UiCanvas::PixelRect() const {
  if (!IsRoot()) {
    // A nested layer without a UiRect falls through to the whole screen.
    if (const UiRect* rect = GetComponent<UiRect>()) return rect->PixelRect();
  }
  const ScreenState& screen = GetEngine().Screen();
  return {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

void UiCanvas::Apply() {
  // Nested layers keep the transform their own layout gives them.
  if (!IsRoot()) return;
  const ScreenState& screen = GetEngine().Screen();
  GameObject& object = Object();
  object.SetPosition({screen.width * 0.5f, screen.height * 0.5f, 0});
  object.SetRotation(Quat(1, 0, 0, 0));
  const float scale = ScaleFactor();
  object.SetLocalScale({scale, scale, 1});
}

}  // namespace rulo
