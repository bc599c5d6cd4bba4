// Ease functions: how a tween's progress in [0, 1] turns into the share of the change applied.
#pragma once

#include <string_view>

namespace rulo {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InExpo,
  OutExpo,
  InOutExpo,
  OutElastic,
  OutBack,
  OutBounce,
  Flash,
  InFlash,
  OutFlash,
  InOutFlash,
};

// OutBack's overshoot when none is given.
inline constexpr float kDefaultBackOvershoot = 1.70158f;

// The overshoot an ease uses when none is given: OutBack's overshoot, OutElastic's amplitude (1),
// the number of flashes of a flash ease (1); the other eases ignore it.
float DefaultOvershoot(Ease ease);

// The eased share of the change at progress t (clamped to [0, 1]). Every ease gives 0 at t = 0 and 1 at
// t = 1, but a flash ease with an even number of flashes, which ends where it started (0).
// overshoot: see DefaultOvershoot. period: OutElastic's period as a share of the tween (0 means 0.3);
// for flash eases, how much the flashes die down towards the end (0 none, 1 fully; clamped to [0, 1]).
float EaseValue(Ease ease, float t, float overshoot, float period);
float EaseValue(Ease ease, float t);

// "OutQuad" for Ease::OutQuad.
std::string_view EaseName(Ease ease);

}  // namespace rulo
