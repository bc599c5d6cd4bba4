/*
 * Turns a kind of haptic, or a continuous strength and sharpness, into motor strengths and a
 * length in milliseconds, by table lookup or one multiplication.
 */
#include "app/shared/haptic_patterns.h"

namespace rulo::app {

RumblePattern RumblePatternFor(HapticType type) {
  switch (type) {
    case HapticType::Selection: return {0.10f, 0.30f, 20};
    case HapticType::Success: return {0.45f, 0.70f, 120};
    case HapticType::Warning: return {0.60f, 0.45f, 150};
    case HapticType::Failure: return {0.80f, 0.60f, 200};
    case HapticType::LightImpact: return {0.25f, 0.35f, 30};
    case HapticType::MediumImpact: return {0.50f, 0.50f, 45};
    case HapticType::HeavyImpact: return {0.90f, 0.60f, 80};
    case HapticType::RigidImpact: return {1.00f, 1.00f, 25};  // short and hard
    case HapticType::SoftImpact: return {0.40f, 0.10f, 60};
  }
  return {0, 0, 0};
}

RumblePattern ContinuousRumble(float intensity, float sharpness, std::uint32_t milliseconds) {
  // Intensity 0.8 with sharpness 0.5 gives 0.8 on the heavy motor and 0.4 on the light one;
  // nothing is clamped here.
  return {intensity, intensity * sharpness, milliseconds};
}

}  // namespace rulo::app
