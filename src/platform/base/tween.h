// Tweens: animations that drive one value of one target towards an absolute end value.
//
//   TweenHandle t = Tween::LocalMove(node, {0, 0, 4}, 0.5f).SetEase(Ease::OutBack).SetDelay(0.2f)
//       .SetLoops(2, LoopType::Yoyo).OnUpdate([] { ... }).OnComplete([] { ... });
//   t.Kill();             // stops where it is, no completion
//   Tween::KillAll(node); // every tween of the node and of its components
//
// The Tweens service advances every running tween once a frame, after routines and before the
// after-update callbacks, with scaled time unless a tween ignores the time scale. Like a routine's
// wait, a tween first advances in the frame after the one it was created in (a tween created between
// frames, in the next frame); it reads its start value when its delay is over.
// A tween whose target (or linked object) is gone ends silently: no update, no completion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/alpha_target.h"
#include "platform/base/ease.h"
#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {


// Something with an anchored UI position that tweens can move (implemented by the UI toolkit).
class AnchoredPositionTarget {
 public:
  virtual ~AnchoredPositionTarget() = default;
  virtual Vec2 AnchoredPosition() const = 0;
  virtual void SetAnchoredPosition(Vec2 position) = 0;
};

// What happens at the end of each loop but the last.
enum class LoopType {
  Restart,      // back to the start value
  Yoyo,         // play backwards, then forwards again
  Incremental,  // carry on from the end value by the same change
};

enum class RotateMode {
  Fast,           // the shortest way to the end rotation
  FastBeyond360,  // angle by angle, so (0, 0, 360) from (0, 0, 0) is a full turn
};

namespace detail {
class TweenCore;
}

// A weak handle to a running tween. Empty and finished handles ignore every call.
// The setters change the tween itself and return the handle, so that they chain; delay and speed
// take effect only before the tween has started.
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle SetEase(Ease ease) const;
  // overshoot and period: see EaseValue.
  TweenHandle SetEase(Ease ease, float overshoot, float period = 0) const;
  TweenHandle SetDelay(float seconds) const;
  // count: plays in all (-1 or any negative: without end; 0 plays once like 1).
  TweenHandle SetLoops(int count, LoopType type = LoopType::Restart) const;
  // The duration given at creation is a speed in units (degrees for rotations) per second; the
  // duration becomes distance / speed when the tween starts.
  TweenHandle SetSpeedBased(bool speedBased = true) const;
  TweenHandle SetIgnoreTimeScale(bool ignore = true) const;
  // Runs after each step's value is set.
  TweenHandle OnUpdate(std::function<void()> action) const;
  // Runs once when the last loop ends, or on Kill(true).
  TweenHandle OnComplete(std::function<void()> action) const;
  // Also ends silently when this object is destroyed, and KillAll(object) finds it: for value tweens
  // and timers whose setters reach into an object.
  TweenHandle LinkTo(GameObject* object) const;

  // Stops the tween. complete: first set the end value (of the last loop; of the running loop when it
  // loops without end) and run the completion. A tween whose target is gone just ends.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;

  // Neither finished, killed nor left without its target.
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;
  // Seconds played since the delay ended, over all loops.
  float Elapsed() const;
  // Seconds of one loop (known for speed-based tweens once they have started).
  float Duration() const;
  int CompletedLoops() const;

  bool operator==(const TweenHandle& other) const { return Core() == other.Core(); }

 private:
  friend class Tween;
  explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::TweenCore> Core() const { return core_.lock(); }
  std::weak_ptr<detail::TweenCore> core_;
};

// The ways to start a tween. A null target logs a warning and gives an empty handle.
// Positions, rotations and scales are absolute end values; local ones are relative to the parent.
class Tween {
 public:
  static TweenHandle Move(GameObject* target, Vec3 end, float duration);
  static TweenHandle LocalMove(GameObject* target, Vec3 end, float duration);
  static TweenHandle MoveX(GameObject* target, float end, float duration);
  static TweenHandle MoveY(GameObject* target, float end, float duration);
  static TweenHandle MoveZ(GameObject* target, float end, float duration);
  static TweenHandle LocalMoveX(GameObject* target, float end, float duration);
  static TweenHandle LocalMoveY(GameObject* target, float end, float duration);
  static TweenHandle LocalMoveZ(GameObject* target, float end, float duration);
  // target must be a component (its object's life bounds the tween); anything else is refused.
  static TweenHandle AnchoredMove(AnchoredPositionTarget* target, Vec2 end, float duration);

  // Local scale.
  static TweenHandle Scale(GameObject* target, Vec3 end, float duration);
  static TweenHandle Scale(GameObject* target, float uniformEnd, float duration);

  // To Euler angles in degrees.
  static TweenHandle Rotate(GameObject* target, Vec3 endDegrees, float duration, RotateMode mode = RotateMode::Fast);
  static TweenHandle LocalRotate(GameObject* target, Vec3 endDegrees, float duration,
                                 RotateMode mode = RotateMode::Fast);

  // Alpha, kept within [0, 1] even when the ease overshoots. target: as for AnchoredMove.
  static TweenHandle Fade(AlphaTarget* target, float endAlpha, float duration);

  // Damped shakes around the start value that end exactly on it. strength: the largest offset (degrees
  // for rotation, applied in the object's own frame); vibrato: oscillations per second; elasticity in
  // [0, 1]: how far the swings go past the start to the other side (0: not at all).
  static TweenHandle PunchPosition(GameObject* target, Vec3 strength, float duration, float vibrato = 10,
                                   float elasticity = 1);
  static TweenHandle PunchScale(GameObject* target, Vec3 strength, float duration, float vibrato = 10,
                                float elasticity = 1);
  static TweenHandle PunchRotation(GameObject* target, Vec3 strength, float duration, float vibrato = 10,
                                   float elasticity = 1);

  // Moves to end along jumps arcs (at least one) that each rise power above the straight path, along
  // +Y (the screen's up for UI nodes). The ease shapes the time along the whole path.
  static TweenHandle Jump(GameObject* target, Vec3 end, float power, int jumps, float duration);
  static TweenHandle LocalJump(GameObject* target, Vec3 end, float power, int jumps, float duration);
  static TweenHandle AnchoredJump(AnchoredPositionTarget* target, Vec2 end, float power, int jumps, float duration);

  // Any value through a getter (read at the start) and a setter. Use LinkTo when they reach into an object.
  static TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  static TweenHandle To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
  static TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
  // From one given value to another.
  static TweenHandle Value(float from, float to, float duration, std::function<void(float)> set);
  static TweenHandle Value(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> set);
  static TweenHandle Value(Color from, Color to, float duration, std::function<void(Color)> set);

  // Runs action after seconds (scaled time unless told otherwise), as the timer's completion.
  static TweenHandle DelayedCall(float seconds, std::function<void()> action);

  // Kills every tween whose target is this object or one of its components (or that is linked to it).
  // Returns how many were killed.
  static int KillAll(GameObject* target, bool complete = false);

 private:
  static TweenHandle Launch(std::shared_ptr<detail::TweenCore> tween, float duration);
};

// The engine service that runs the tweens: engine.Service<Tweens>().
class Tweens {
 public:
  explicit Tweens(Engine& engine);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // The ease of tweens created from now on that are not given one.
  void SetDefaultEase(Ease ease) { defaultEase_ = ease; }
  Ease DefaultEase() const { return defaultEase_; }

  int KillAll(const GameObject& target, bool complete);
  // Tweens that are running or waiting to start (a tween whose target is gone counts until its next step).
  std::size_t ActiveCount() const;

  void Add(std::shared_ptr<detail::TweenCore> tween);

 private:
  // Advances every running tween by one frame: scaled seconds, or unscaled ones for tweens that
  // ignore the time scale.
  void Update(float scaledSeconds, float unscaledSeconds);
  void JoinStartedBefore(int frame);

  Engine& engine_;
  int hook_ = 0;
  Ease defaultEase_ = Ease::OutQuad;
  bool updating_ = false;
  std::vector<std::shared_ptr<detail::TweenCore>> running_;
  std::vector<std::shared_ptr<detail::TweenCore>> added_;  // they join after the update under way
};

}  // namespace rulo
