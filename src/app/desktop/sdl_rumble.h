// Haptics on game controllers: SDL rumble on every open controller, hot-plugged ones included.
#pragma once

#include <cstdint>
#include <memory>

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

// The window frontend's haptics: engine.Service<Haptics>().SetBackend(MakeSdlRumble()).
// Without a controller subsystem it warns once and does nothing.
std::shared_ptr<HapticsBackend> MakeSdlRumble();

}  // namespace rulo::app
