// How long and how strong each haptic is on a device that only buzzes: a controller's two motors on the
// desktop, a phone's vibration motor in the browser.
#pragma once

#include <cstdint>

#include "platform/media/haptics.h"

namespace rulo::app {

// Motor strengths (0 to 1) and length of the rumble that stands for one haptic type.
struct RumblePattern {
  float lowFrequency;   // the heavy motor: weight
  float highFrequency;  // the light motor: crispness
  std::uint32_t milliseconds;
};
RumblePattern RumblePatternFor(HapticType type);

// Motor strengths of the continuous haptic: intensity drives both motors, sharpness the light one.
RumblePattern ContinuousRumble(float intensity, float sharpness, std::uint32_t milliseconds);

}  // namespace rulo::app
