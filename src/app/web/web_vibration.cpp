/*
 * Turns haptic requests into single timed buzzes through Vibrate, which takes only a length in
 * milliseconds.
 */
#include "app/web/web_vibration.h"

#include <cmath>

#include "app/shared/haptic_patterns.h"
#include "app/web/web_page.h"

namespace rulo::app::web {
namespace {

class Vibration : public HapticsBackend {
 public:
  void Play(HapticType type) override { Vibrate(static_cast<int>(RumblePatternFor(type).milliseconds)); }
  void StartContinuous(float intensity, float, float duration) override {
    // Seconds become whole milliseconds, so 0.25 gives 250; a zero duration is skipped because
    // vibrating for 0 cancels a running buzz.
    if (intensity > 0 && duration > 0) Vibrate(static_cast<int>(std::lround(duration * 1000)));
  }
  void UpdateContinuous(float, float) override {}
  void StopContinuous() override { Vibrate(0); }
};

}  // namespace

std::shared_ptr<HapticsBackend> MakeVibration() { return std::make_shared<Vibration>(); }

}  // namespace rulo::app::web
