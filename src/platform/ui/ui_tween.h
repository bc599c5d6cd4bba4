// Tweens of UI values that tween.h leaves to the toolkit: size, colour and fill amount. Anchored moves and
// jumps are Tween::AnchoredMove / Tween::AnchoredJump on a UiRect; fades are Tween::Fade on an image, a
// label or a group (all AlphaTargets). Each tween ends silently with its node.
#pragma once

#include "platform/base/math.h"
#include "platform/base/tween.h"

namespace rulo {

class UiGraphic;
class UiImage;
class UiRect;

struct UiTween {
  // To a size delta (a node with both anchors together: its size).
  static TweenHandle SizeDelta(UiRect* rect, Vec2 end, float duration);
  // To a size in the current parent, whatever the anchors.
  static TweenHandle Size(UiRect* rect, Vec2 end, float duration);
  static TweenHandle Colour(UiGraphic* graphic, Color end, float duration);
  // The image keeps the amount within 0 to 1 even when the ease overshoots.
  static TweenHandle FillAmount(UiImage* image, float end, float duration);
};

}  // namespace rulo
