/*
 * Fits root canvases to the screen and answers questions about canvas scale and size. CanvasScalar
 * turns the screen size into a scale, and UiCanvas::Apply writes that scale and the screen centre
 * into the root object's pose. A nested canvas leaves its pose alone and takes its scale from the
 * root canvas above it. The pose is written once per Apply, so a changed screen size reaches it
 * only through another call.
 */
#include "platform/ui_canvas.h"

#include <cmath>

#include "platform/ui_rect.h"
#include "platform/ui_system.h"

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
  f.Add("referenceResolution", &CanvasScalar::referenceResolution);
  f.Add("matchWidthOrHeight", &CanvasScalar::matchWidthOrHeight);
  f.Add("scaleFactor", &CanvasScalar::scaleFactor);
});

// Rejects NaN, infinities, zero and negatives, so the ratios and logarithms in ScaleFor stay
// defined.
bool Usable(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

float CanvasScalar::ScaleFor(Vec2 screen) const {
  if (uiScaleMode == UiScaleMode::ConstantPixelSize) return Usable(scaleFactor) ? scaleFactor : 1.0f;
  if (!Usable(screen.x) || !Usable(screen.y) || !Usable(referenceResolution.x) || !Usable(referenceResolution.y))
    return 1.0f;
  // A match that is not finite counts as 0, which follows the width alone.
  const float match = std::isfinite(matchWidthOrHeight) ? std::fmin(std::fmax(matchWidthOrHeight, 0.0f), 1.0f) : 0.0f;
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  // Blends the two ratios as logarithms, so doubling one and halving the other cancel out at a
  // match of 0.5. A 2000 by 1000 screen over a 1000 by 1000 reference gives logs 1 and 0; match 0
  // yields 2, match 1 yields 1, and match 0.5 yields about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void UiCanvas::OnCreated() {
  GetEngine().Service<UiSystem>().Register(this);
  Apply();
}

void UiCanvas::OnDestroyed() {
  // The lookup is tested because destruction has to go through even when no UiSystem is found.
  if (UiSystem* ui = GetEngine().FindService<UiSystem>()) ui->Unregister(this);
}

bool UiCanvas::IsRoot() const {
  for (const GameObject* o = Object().Parent(); o; o = o->Parent())
    if (o->GetComponent<UiCanvas>()) return false;
  return true;
}

float UiCanvas::ScaleFactor() const {
  // The recursion goes one step deep: the canvas it calls is a root and skips this branch.
  if (!IsRoot()) {
    for (const GameObject* o = Object().Parent(); o; o = o->Parent())
      if (const UiCanvas* c = o->GetComponent<UiCanvas>(); c && c->IsRoot()) return c->ScaleFactor();
  }
  const ScreenState& screen = GetEngine().Screen();
  const CanvasScalar* scalar = GetComponent<CanvasScalar>();
  return scalar ? scalar->ScaleFor({static_cast<float>(screen.width), static_cast<float>(screen.height)}) : 1.0f;
}

Vec2 UiCanvas::Size() const {
  const ScreenState& screen = GetEngine().Screen();
  // The whole screen in canvas units, for nested canvases too: 1920 pixels at a scale of 2 are 960
  // units.
  return Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)) / ScaleFactor();
}

Rect UiCanvas::PixelRect() const {
  // A nested canvas without a UiRect falls through to the whole screen.
  if (!IsRoot()) {
    if (const UiRect* rect = GetComponent<UiRect>()) return rect->PixelRect();
  }
  const ScreenState& screen = GetEngine().Screen();
  return {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

void UiCanvas::Apply() {
  if (!IsRoot()) return;
  const ScreenState& screen = GetEngine().Screen();
  GameObject& object = Object();
  object.SetPosition({screen.width * 0.5f, screen.height * 0.5f, 0});
  object.SetRotation(Quat(1, 0, 0, 0));
  const float scale = ScaleFactor();
  object.SetLocalScale({scale, scale, 1});
}

}  // namespace rulo
