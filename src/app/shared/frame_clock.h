// How long each window frame lasts and when the next one may start.
#pragma once

namespace rulo::app {

class FrameClock {
 public:
  static constexpr double kFixedFrameSeconds = 1.0 / 60;
  static constexpr double kMaxFrameSeconds = 1.0 / 15;  // a stall never jumps the game further than this

  // A fixed step makes a window run give the same trace as a headless one.
  explicit FrameClock(bool fixedStep) : fixedStep_(fixedStep) {}

  // Length of the frame that starts at `now` (seconds of a steady clock): the time since the last
  // frame started, at most kMaxFrameSeconds; or the fixed step.
  double FrameSeconds(double now);

  // Seconds to sleep before the next frame so that frames start at the target rate. None when vsync
  // already holds swaps to a rate at or below the target, or when the target is 0 or less (no cap).
  static double WaitSeconds(double frameStart, double now, int targetFrameRate, bool vsync, int refreshRate);

 private:
  bool fixedStep_;
  bool started_ = false;
  double lastStart_ = 0;
};

}  // namespace rulo::app
