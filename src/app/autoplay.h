// Headless autoplay (--autoplay [--taps i,j,k]): plays the current level with synthetic finger taps
// through the gesture layer, exactly where a finger would touch, and tells whether it completed.
//
// For each tap it looks for a screen point where touch control's own pick returns the wanted roll
// (sampling across the roll's current shape), presses, holds two frames, releases and waits until no
// roll animates. After the last tap it waits 3 s and prints one line:
//   autoplay level <n>: complete after <k> taps
//   autoplay level <n>: not complete after <k> taps
// A roll it cannot reach ends the taps early with the same line and " (roll <i> cannot be reached)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace rulo {
class Rulo;
class RuloControl;
}  // namespace rulo

namespace rulo::app {

class Autoplay {
 public:
  // taps: roll container indices in order; none: every roll once, in the container's order.
  explicit Autoplay(std::optional<std::vector<int>> taps);

  // Call once per frame before Engine::Step: pushes the pointer events of this frame.
  void BeforeFrame(Engine& engine);

  bool Finished() const { return state_ == State::Done; }
  // The result line, once finished.
  const std::string& ResultLine() const { return resultLine_; }

  // A screen point where the control's pick returns the roll, or none (exposed for tests).
  static std::optional<Vec2> FindTapPoint(const RuloControl& control, const Rulo& roll);

 private:
  enum class State { WaitForPlay, NextTap, Holding, Settling, Closing, Done };

  void WaitForPlay(Engine& engine);
  void NextTap(Engine& engine);
  void Hold(Engine& engine);
  void Settle(Engine& engine);
  void Close(Engine& engine);
  void Finish(const std::string& note);
  static RuloControl* CurrentControl();

  std::optional<std::vector<int>> taps_;
  std::vector<int> plan_;
  std::size_t nextTap_ = 0;
  int tapsDone_ = 0;
  int levelNumber_ = 0;
  bool completed_ = false;
  State state_ = State::WaitForPlay;
  Vec2 tapPoint_{0, 0};
  int framesLeft_ = 0;
  bool waitStarted_ = false;
  float deadline_ = 0;  // unscaled time at which the current wait gives up or ends
  std::string resultLine_;
};

}  // namespace rulo::app
