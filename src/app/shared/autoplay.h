// Headless autoplay (--autoplay [--taps i,j,k]): plays the current level with synthetic finger taps
// through the gesture layer, exactly where a finger would touch, and tells whether it completed.
//
// For each tap it looks for a screen point where touch control's own pick returns the wanted roll and
// no UI element would take the finger, as far inside the roll's visible area as it finds (sampling
// across the roll's current shape, on whole pixels, so the traced point replays; while the camera still
// glides after a level change it looks again for up to 3 s), presses, holds two frames, releases and
// waits until no roll animates. After the last tap it waits 3 s and prints one line:
//   autoplay level <n>: complete after <k> taps
//   autoplay level <n>: not complete after <k> taps
// Both come from the level's rules of play (src/puzzle/play_rules.h): k is their count of taps, every finger put
// down on a roll, refused or ignored ones too.
// A roll it cannot reach ends the taps early with the same line and " (roll <i> cannot be reached)".
// Play is on after GameStart or, for a level continued after a fail, GameContinue; play that does not
// come within 30 s ends the run with " (play did not start)" as a failure.
//
// With --levels N it plays N levels in a row: after each complete level it goes through the level-end
// flow by pressing the screens' real buttons through the pointer path (by default the lose-it button if
// the money screen waits, then the completion screen's next-level button as soon as it takes a press;
// --level-end names the presses, and "wait:S" waits, instead), waits for the next level's play and taps it in container
// order. The last level's flow is followed up to its last screen, which is left standing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {
class Level;
class Rulo;
class RuloControl;
}  // namespace rulo

namespace rulo::app {

struct AutoplayPlan {
  std::optional<std::vector<int>> taps;  // first level: roll container indices; none: container order
  int levels = 1;
  std::optional<std::vector<std::string>> levelEnd;  // button names; none: the quickest presses
};

class Autoplay {
 public:
  explicit Autoplay(AutoplayPlan plan);

  // Call once per frame before Engine::Step: pushes the pointer events of this frame.
  void BeforeFrame(Engine& engine);

  bool Finished() const { return state_ == State::Done; }
  // Play never started, or the level-end flow stopped waiting for a press that never became possible: a
  // failed run (exit 1).
  bool Failed() const { return failed_; }
  // Levels played that did not complete (or ended early), for tools that prove levels.
  int LevelsNotComplete() const { return levelsNotComplete_; }
  // Result lines made since the last call, one per level played, in order.
  std::vector<std::string> TakeLines();

  // A whole-pixel screen point where the control's pick returns the roll, or none (exposed for tests): of the
  // sampled points, the one farthest inside the roll's visible area.
  static std::optional<Vec2> FindTapPoint(const RuloControl& control, const Rulo& roll);

 private:
  enum class State { WaitForPlay, NextTap, Holding, Settling, Closing, LevelEnd, Pressing, Done };

  void WaitForPlay(Engine& engine);
  void NextTap(Engine& engine);
  void Hold(Engine& engine);
  void Settle(Engine& engine);
  void Close(Engine& engine);
  void LevelEnd(Engine& engine);
  void Press(Engine& engine);
  void StartPress(Engine& engine, const std::string& name, Vec2 point);
  // A "wait:S" entry of --level-end: true once its game time has passed.
  bool WaitDone(Engine& engine, float seconds);
  // Fails the run: the level-end flow waited past its deadline for `waiting` (a press or a wait).
  void StopWaiting(const std::string& waiting);
  void StartNextLevel();
  // Ends the level with its line; note: why it ended early ("" when it played out).
  void EndLevel(const std::string& note);
  void Finish();
  bool IsLastLevel() const { return levelsPlayed_ + 1 >= plan_.levels; }
  static Level* CurrentLevel();
  static RuloControl* CurrentControl();

  AutoplayPlan plan_;
  std::vector<std::string> lines_;
  std::string lastLine_;  // the last level's line waits for its flow
  int levelsPlayed_ = 0;
  std::size_t nextPress_ = 0;
  float lastPressAt_ = 0;  // unscaled time of the last level-end press
  bool reachWaitStarted_ = false;
  float reachDeadline_ = 0;  // unscaled time at which a roll no point reaches counts as unreachable
  std::vector<int> tapPlan_;
  std::size_t nextTap_ = 0;
  int tapsDone_ = 0;  // of the current level, as its rules count them
  int levelNumber_ = 0;
  bool completed_ = false;
  State state_ = State::WaitForPlay;
  Vec2 tapPoint_{0, 0};
  int framesLeft_ = 0;
  bool waitStarted_ = false;
  float deadline_ = 0;  // unscaled time at which the current wait gives up or ends
  std::optional<double> waitUntil_;  // game time at which a level-end "wait:S" ends
  float waitGivesUpAt_ = 0;          // unscaled time at which that wait stops the run, the game's time stopped
  bool failed_ = false;
  int levelsNotComplete_ = 0;
};

}  // namespace rulo::app
