/*
 * Turns a progress value into an eased share by dispatching on the ease to small formula
 * functions. EaseValue is the gate: it settles NaN, the start and the end before any formula runs,
 * so the formulas see t above 0 and at most 1. Two extra parameters, overshoot and period, reach
 * just the elastic, back and flash shapes, each of which reads them in its own way.
 */
#include "platform/base/ease.h"

#include <algorithm>
#include <cmath>

namespace rulo {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kDefaultElasticPeriod = 0.3f;

float InQuad(float t) { return t * t; }
float OutQuad(float t) { return t * (2 - t); }
// The second half is the first one turned about (0.5, 0.5): at 0.25 the result is 0.125, and at
// 0.75 u is 0.5, which gives 1 - 0.125 = 0.875.
float InOutQuad(float t) {
  if (t < 0.5f) return 2 * t * t;
  const float u = -2 * t + 2;
  return 1 - u * u / 2;
}

float InCubic(float t) { return t * t * t; }
float OutCubic(float t) {
  const float u = 1 - t;
  return 1 - u * u * u;
}
float InOutCubic(float t) {
  // The factor 4 makes the halves meet: 4 * 0.125 is 0.5, and the other branch gives 1 - 1 / 2 at
  // the same point.
  if (t < 0.5f) return 4 * t * t * t;
  const float u = -2 * t + 2;
  return 1 - u * u * u / 2;
}

// The bare exponential would give 2^-10, about 0.001, at t = 0, so the start is pinned to 0.
float InExpo(float t) { return t <= 0 ? 0 : std::exp2(10 * t - 10); }
float OutExpo(float t) { return t >= 1 ? 1 : 1 - std::exp2(-10 * t); }
float InOutExpo(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
}

// A sine that swings around 1 and shrinks by half for every 0.1 of progress. The shift places the
// start of the wave so that the formula begins at 0: with amplitude 2 it is period / 12, the sine
// starts at -0.5, and 2 * -0.5 + 1 is 0.
float OutElastic(float t, float amplitude, float period) {
  // The exponential tail never quite lands, so the ends are pinned.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (period <= 0) period = kDefaultElasticPeriod;
  float shift;
  // An amplitude below 1 could not reach down to 0 at the start, and asin(1 / amplitude) would
  // have no real result, so 1 is the least used.
  if (amplitude <= 1) {
    amplitude = 1;
    shift = period / 4;
  } else {
    shift = period / (2 * kPi) * std::asin(1 / amplitude);
  }
  return amplitude * std::exp2(-10 * t) * std::sin((t - shift) * (2 * kPi) / period) + 1;
}

// The cubic and the square term cancel to give 0 at t = 0 and both vanish at t = 1. In between the
// result can pass 1: with overshoot 2 and t = 0.5 it is 1 - 0.375 + 0.5 = 1.125.
float OutBack(float t, float overshoot) {
  const float u = t - 1;
  return 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
}

// Four parabolas that touch 1 where they join. As k equals d * d, the first reaches 1 at t = 1 /
// d; the next is centred on 1.5 / d with its low point at 0.75, and half a step to either side
// adds 0.25. The constants depend on each other, so change them together.
float OutBounce(float t) {
  constexpr float k = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

// Flashes: the value runs up to 1 and back down, once per flash; each run has the shape of the
// variant (linear, in, out or in-out quad). An odd count ends at 1, an even one back at 0. A positive
// period pulls each flash towards that final value, more as time goes on, so the flashes die down.
float FlashShape(Ease ease, float u) {
  switch (ease) {
    case Ease::InFlash: return InQuad(u);
    case Ease::OutFlash: return OutQuad(u);
    case Ease::InOutFlash: return InOutQuad(u);
    default: return u;
  }
}

// With overshoot 3, period 1 and t = 0.5 on a linear flash, scaled is 1.5, so run 1 is half done
// and value is 0.5. The final value is 1, and the damping halves the distance to it, giving 0.75.
float Flash(Ease ease, float t, float overshoot, float period) {
  const int flashes = std::max(1, static_cast<int>(std::lround(overshoot)));
  const float scaled = t * static_cast<float>(flashes);
  // At t = 1 scaled equals flashes. The cap keeps that in the last run with u = 1, so the result
  // is exactly the final value.
  const int run = std::min(static_cast<int>(scaled), flashes - 1);
  const float u = scaled - static_cast<float>(run);
  const float shape = FlashShape(ease, u);
  const float value = run % 2 == 0 ? shape : 1 - shape;
  const float last = flashes % 2 == 1 ? 1.0f : 0.0f;
  const float damping = std::clamp(period, 0.0f, 1.0f);
  return last + (value - last) * (1 - damping * t);
}

}  // namespace

float DefaultOvershoot(Ease ease) {
  switch (ease) {
    case Ease::OutBack: return kDefaultBackOvershoot;
    default: return 1;
  }
}

// Period 0 selects the default elastic period and leaves flashes undamped.
float EaseValue(Ease ease, float t) { return EaseValue(ease, t, DefaultOvershoot(ease), 0); }

float EaseValue(Ease ease, float t, float overshoot, float period) {
  // Also catches NaN, which std::clamp would pass through.
  if (!(t > 0)) return 0;
  // Flash eases are left out of the pin to 1 below, because an even number of flashes has to end
  // at 0.
  const bool flash = ease == Ease::Flash || ease == Ease::InFlash || ease == Ease::OutFlash || ease == Ease::InOutFlash;
  // Pinned so that a finished tween lands on its end value to the bit.
  if (t >= 1 && !flash) return 1;
  if (t > 1) t = 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return InQuad(t);
    case Ease::OutQuad: return OutQuad(t);
    case Ease::InOutQuad: return InOutQuad(t);
    case Ease::InCubic: return InCubic(t);
    case Ease::OutCubic: return OutCubic(t);
    case Ease::InOutCubic: return InOutCubic(t);
    case Ease::InExpo: return InExpo(t);
    case Ease::OutExpo: return OutExpo(t);
    case Ease::InOutExpo: return InOutExpo(t);
    case Ease::OutElastic: return OutElastic(t, overshoot, period);
    case Ease::OutBack: return OutBack(t, overshoot);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return Flash(ease, t, overshoot, period);
  }
  // Reached just for a value outside the enumerators, which is treated as linear.
  return t;
}

std::string_view EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InExpo: return "InExpo";
    case Ease::OutExpo: return "OutExpo";
    case Ease::InOutExpo: return "InOutExpo";
    case Ease::OutElastic: return "OutElastic";
    case Ease::OutBack: return "OutBack";
    case Ease::OutBounce: return "OutBounce";
    case Ease::Flash: return "Flash";
    case Ease::InFlash: return "InFlash";
    case Ease::OutFlash: return "OutFlash";
    case Ease::InOutFlash: return "InOutFlash";
  }
  return "Unknown";
}

}  // namespace rulo
