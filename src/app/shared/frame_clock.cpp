/*
 * Measures frames from start to start and works out the sleep between them.
 */
#include "app/shared/frame_clock.h"

#include <algorithm>

namespace rulo::app {

double FrameClock::FrameSeconds(double now) {
  const double measured = started_ ? now - lastStart_ : kFixedFrameSeconds;
  started_ = true;
  lastStart_ = now;
  if (fixedStep_) return kFixedFrameSeconds;
  return std::clamp(measured, 0.0, kMaxFrameSeconds);
}

double FrameClock::WaitSeconds(double frameStart, double now, int targetFrameRate, bool vsync, int refreshRate) {
  if (targetFrameRate <= 0) return 0;
  const int swapRate = refreshRate > 0 ? refreshRate : 60;
  if (vsync && targetFrameRate >= swapRate) return 0;
  // At a target of 50, a frame that took 0.005 s leaves 0.015 s; one over 0.020 s leaves 0.
  return std::max(0.0, frameStart + 1.0 / targetFrameRate - now);
}

}  // namespace rulo::app
