// What the UI draws: images and labels share a colour, a tint their control lays over it, and whether
// they catch the finger.
#pragma once

#include <cstdint>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/base/tween.h"
#include "platform/ui/ui_draw_list.h"

namespace rulo {

class UiRect;

class UiGraphic : public Component, public AlphaTarget {
 public:
  Color color{1, 1, 1, 1};
  // Whether the finger can land on it. A graphic that catches the finger keeps it from the game.
  bool raycastTarget = true;
  // Laid over the colour by the control that owns this graphic (pressed, disabled); white leaves it.
  Color stateTint{1, 1, 1, 1};

  float Alpha() const override { return color.a; }
  void SetAlpha(float alpha) override { color.a = alpha; }

  // The colour drawn: colour times tint, the alpha also times the groups' opacity above.
  Color DrawColor(float groupAlpha) const;
  UiRect* Rect() const;

  // Appends its triangles, in screen pixels, to the list; groupAlpha: the opacity of the groups above.
  virtual void Draw(UiDrawList& list, float groupAlpha) = 0;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  mutable class UiSystem* ui_ = nullptr;
  mutable std::uint64_t rectGeneration_ = 0;
  mutable UiRect* rect_ = nullptr;
};

}  // namespace rulo
