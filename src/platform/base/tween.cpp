/*
 * Drives values over time on the engine's frame loop. A Tween function builds a TweenCore around a
 * getter and a setter, and Launch gives it the default ease and queues it in the Tweens service.
 * From a later frame on, Update steps it: the delay runs down, the start value is read, and each
 * step turns loop time into an eased share that Apply writes to the target. TweenHandle's setters
 * write straight into the core's fields, so they take effect at the next step. Finished or killed
 * tweens are only marked done; Update removes them after its pass.
 */
#include "platform/base/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/log.h"

namespace rulo {

// ---------------------------------------------------------------------------------------------
// The timing every tween shares: delay, loops, ease, callbacks and the life of its target.

namespace detail {

// Owns the clock of one tween, while subclasses supply Begin, Distance, Apply and Shift. With none
// of them overridden it is a plain timer, which is how DelayedCall uses it. Once done is set, Step
// and Kill return at once.
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Settings, written by the handle's setters.
  Engine* engine = nullptr;
  float duration = 0;  // a speed while speedBased and not yet started
  float delayLeft = 0;
  Ease ease = Ease::OutQuad;
  float overshoot = 1;
  float period = 0;
  int loops = 1;  // negative: without end
  LoopType loopType = LoopType::Restart;
  bool speedBased = false;
  bool ignoreTimeScale = false;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;

  // State.
  int createdFrame = 0;
  bool started = false;
  bool done = false;
  bool paused = false;
  // Seconds into the running loop; elapsed below counts across all loops and leaves out the delay.
  float loopTime = 0;
  double elapsed = 0;
  // Its parity also gives a yoyo loop its direction, so it must change only after the value of the
  // loop it counts has been applied.
  std::int64_t completedLoops = 0;

  // Also sets the engine, which Launch needs to find the service; tweens without a target have to
  // set it themselves.
  void BindTarget(std::weak_ptr<const void> target, const GameObject& owner) {
    target_ = std::move(target);
    owner_ = &owner;
    hasTarget_ = true;
    engine = &owner.GetEngine();
  }
  // Adds a second life to follow, beside the bound target: the tween ends when either of them is
  // gone. Linking again replaces the earlier link.
  void Link(const GameObject& object) {
    link_ = object.weak_from_this();
    linkOwner_ = &object;
    hasLink_ = true;
  }
  bool TargetAlive() const { return (!hasTarget_ || !target_.expired()) && (!hasLink_ || !link_.expired()); }
  // The owner pointers are only compared while the weak handles say they are alive.
  bool BelongsTo(const GameObject& object) const {
    // A freed object's address can be used again, so a pointer match counts only together with a
    // live weak handle.
    if (hasTarget_ && owner_ == &object && !target_.expired()) return true;
    return hasLink_ && linkOwner_ == &object && !link_.expired();
  }
  bool Endless() const { return loops < 0; }

  void Step(float seconds) {
    if (done) return;
    // Comes before anything that could call the getter or setter, since those hold raw pointers to
    // the target. It also comes before the pause check, so a paused tween whose target died is
    // still marked done and removed.
    if (!TargetAlive()) {
      done = true;
      return;
    }
    // Written as a negation so that a NaN time is turned away along with zero and negative ones.
    if (paused || !(seconds > 0)) return;
    if (delayLeft > 0) {
      delayLeft -= seconds;
      if (delayLeft > 0) return;
      // The part of the step beyond the delay is not lost: with 0.25 s of delay left and a step of
      // 0.4 s, the tween starts with 0.15 s already to run.
      seconds = -delayLeft;
      delayLeft = 0;
    }
    if (!started) Start();
    Advance(seconds);
  }

  void Kill(bool complete) {
    if (done) return;
    // Set before the callback, so that a Kill from inside onComplete returns at once instead of
    // completing twice.
    done = true;
    if (!complete || !TargetAlive()) return;
    // A tween killed during its delay has not read its start value yet; finishing it needs that
    // value, and the real duration if it is speed-based. Completion skips the rest of the delay
    // and ignores a pause, and onUpdate is not called.
    if (!started) Start();
    FinishLoops();
    if (onComplete) onComplete();
  }

 protected:
  // Reads the start value from the target.
  virtual void Begin() {}
  // Distance to cover, for speed-based tweens.
  virtual float Distance() const { return 0; }
  // Sets the value for this eased share of the running loop's change.
  virtual void Apply(float /*eased*/) {}
  // Moves start and end on by the change, once per loop, for incremental loops.
  virtual void Shift(std::int64_t /*loops*/) {}

 private:
  // Begin must run before Distance, which measures from the start value it reads. For a
  // speed-based tween the duration field changes meaning here: a distance of 10 at speed 4 becomes
  // 2.5 seconds.
  void Start() {
    started = true;
    Begin();
    if (!speedBased) return;
    const float speed = duration;
    if (!(speed > 0)) LogWarning("tween speed is not above zero; it ends at once");
    duration = speed > 0 ? Distance() / speed : 0;
    // A distance or quotient that is infinite or NaN would otherwise leave a loop that can't be
    // timed; zero length is handled in Advance.
    if (!std::isfinite(duration)) duration = 0;
  }

  void Advance(float seconds) {
    elapsed += seconds;
    loopTime += seconds;
    bool finished = false;
    if (duration <= 0) {
      // Without length a loop ends as soon as it runs; endless ones just hold their end value.
      if (!Endless()) {
        finished = true;
      } else {
        ApplyLoopEnd();
        if (onUpdate) onUpdate();
        return;
      }
    } else if (loopTime >= duration) {
      // One step can pass several loops. With a duration of 0.5 and a loopTime of 1.25, whole is
      // 2: two loops are counted and 0.25 s stays in the running one.
      const double whole = std::floor(static_cast<double>(loopTime) / duration);
      // Checked before completedLoops changes, because FinishLoops needs the old count to work out
      // how many incremental shifts are still due.
      if (!Endless() && static_cast<double>(completedLoops) + whole >= loops) {
        finished = true;
      } else {
        const auto passed = static_cast<std::int64_t>(whole);
        completedLoops += passed;
        // The clamp catches rounding that could leave the remainder slightly below zero or above
        // the duration.
        loopTime = std::clamp(static_cast<float>(loopTime - whole * duration), 0.0f, duration);
        if (loopType == LoopType::Incremental) Shift(passed);
      }
    }
    if (finished) {
      // Drops the time by which the last step ran past the end: three loops of 0.5 s report 1.5 s
      // whatever the frame rate.
      elapsed = static_cast<double>(duration) * std::max(loops, 1);
      FinishLoops();
    } else {
      // The division is sound here: a duration of zero or less has either finished or returned
      // above.
      ApplyAt(loopTime / duration);
    }
    if (onUpdate) onUpdate();
    // The setter or onUpdate may have killed the tween just now. Kill then has already decided
    // about onComplete, so it must not run here as well.
    if (finished && !done) {
      done = true;
      if (onComplete) onComplete();
    }
  }

  bool Backwards() const { return loopType == LoopType::Yoyo && completedLoops % 2 == 1; }
  float Eased(float t) const { return EaseValue(ease, t, overshoot, period); }
  // The way back of a yoyo flips the time before easing, not the eased result, so it retraces the
  // same curve in reverse.
  void ApplyAt(float t) { Apply(Eased(Backwards() ? 1 - t : t)); }
  void ApplyLoopEnd() { Apply(Eased(Backwards() ? 0.0f : 1.0f)); }

  // Sets the value the last loop ends on (the running one, when there is no last).
  void FinishLoops() {
    // Jumps straight to the last loop. A value going from 0 to 10 in three incremental loops,
    // killed with completion in its first one, shifts by 2 to run from 20 to 30 and ends on 30.
    // With two yoyo loops the last index is 1, which runs backwards, so it ends on the start
    // value.
    if (!Endless()) {
      const std::int64_t last = std::max(loops, 1) - 1;
      if (loopType == LoopType::Incremental && last > completedLoops) Shift(last - completedLoops);
      completedLoops = last;
    }
    ApplyLoopEnd();
    // Comes after ApplyLoopEnd, which reads the count for its direction.
    completedLoops += 1;
  }

  std::weak_ptr<const void> target_;
  const GameObject* owner_ = nullptr;
  // Tells a tween that had no target from the outset from one whose target has died; the weak
  // handle is expired in both cases.
  bool hasTarget_ = false;
  std::weak_ptr<const void> link_;
  const GameObject* linkOwner_ = nullptr;
  bool hasLink_ = false;
};

}  // namespace detail

namespace {

using detail::TweenCore;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadToDeg = 180.0f / kPi;

// ---------------------------------------------------------------------------------------------
// Values: mixing, distance and the incremental step for every type a tween can drive.

// This form lands on a at t = 0 and on b at t = 1 exactly.
template <class V>
V Mix(V a, V b, float t) {
  return a * (1 - t) + b * t;
}
Color Mix(Color a, Color b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
// slerp takes the shorter arc and may reach the end with its sign flipped or slightly rounded, so
// the exact end is returned at 1.
Quat Mix(Quat a, Quat b, float t) { return t == 1 ? b : glm::slerp(a, b, t); }

float Span(float a, float b) { return std::fabs(b - a); }
template <class V>
float Span(V a, V b) {
  return glm::length(b - a);
}
float Span(Color a, Color b) { return glm::length(Vec4(b.r - a.r, b.g - a.g, b.b - a.b, b.a - a.a)); }
float Span(Quat a, Quat b) {
  // q and -q are the same rotation, hence fabs; min keeps rounding above 1 out of acos, which
  // would give NaN. A quarter turn has a dot product of about 0.7071, whose acos is 45 degrees,
  // doubled to 90.
  const float cosHalf = std::min(1.0f, std::fabs(glm::dot(a, b)));
  return 2 * std::acos(cosHalf) * kRadToDeg;
}

template <class V>
void ShiftOn(V& start, V& end, std::int64_t loops) {
  // Taken before either end moves, so the length of the change is kept. From 2 to 5 shifted by two
  // loops moves both by 6, to 8 and 11.
  const V change = end - start;
  const V moved = change * static_cast<float>(loops);
  start = start + moved;
  end = end + moved;
}
void ShiftOn(Color& start, Color& end, std::int64_t loops) {
  const float n = static_cast<float>(loops);
  const Color change{end.r - start.r, end.g - start.g, end.b - start.b, end.a - start.a};
  start = {start.r + change.r * n, start.g + change.g * n, start.b + change.b * n, start.a + change.a * n};
  end = {end.r + change.r * n, end.g + change.g * n, end.b + change.b * n, end.a + change.a * n};
}
void ShiftOn(Quat& start, Quat& end, std::int64_t loops) {
  // The turn is expressed in the start's own frame, so it is multiplied on the right of the end.
  // Rotations can't be scaled by a count as vectors can, so they are composed loop by loop,
  // normalising each time to stop rounding from building up.
  const Quat change = glm::inverse(start) * end;
  for (std::int64_t i = 0; i < loops; ++i) {
    start = end;
    end = glm::normalize(end * change);
  }
}

// ---------------------------------------------------------------------------------------------
// The kinds of tween.

// From the value read at the start to an end value, through a getter and a setter.
template <class V>
class ValueTween : public TweenCore {
 public:
  ValueTween(std::function<V()> get, std::function<void(V)> set, V end)
      : get_(std::move(get)), set_(std::move(set)), end_(end) {}

 protected:
  // Read when the tween starts rather than when it is created, so changes made to the target
  // during the delay are respected.
  void Begin() override { start_ = get_(); }
  float Distance() const override { return Span(start_, end_); }
  void Apply(float eased) override { set_(Mix(start_, end_, eased)); }
  void Shift(std::int64_t loops) override { ShiftOn(start_, end_, loops); }

  std::function<V()> get_;
  std::function<void(V)> set_;
  V start_{};
  V end_;
};

// To the end along arcs that rise power above the straight path on +Y.
template <class V>
class JumpTween : public ValueTween<V> {
 public:
  // Fewer than one jump counts as one.
  JumpTween(std::function<V()> get, std::function<void(V)> set, V end, float power, int jumps)
      : ValueTween<V>(std::move(get), std::move(set), end), power_(power), jumps_(std::max(1, jumps)) {}

 protected:
  void Apply(float eased) override {
    V value = Mix(this->start_, this->end_, eased);
    // Each jump is a parabola over its share of the way, with 4 * phase * (1 - phase) peaking at
    // 1. With power 2 and two jumps, eased 0.25 gives along 0.5 and phase 0.5, so the full 2 is
    // added. At eased 1 the phase is 0 and the value lands on the end. The clamp keeps an ease
    // that overshoots from adding an extra hop.
    const float along = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(jumps_);
    const float phase = along - std::floor(along);
    value.y += power_ * 4 * phase * (1 - phase);
    this->set_(value);
  }

 private:
  float power_;
  int jumps_;
};

// The shake of a punch at eased progress p: a sine that dies out linearly, so it is zero at the end.
Vec3 PunchOffset(Vec3 strength, float p, float cycles, float elasticity) {
  p = std::clamp(p, 0.0f, 1.0f);
  // With one cycle, p = 0.25 gives a sine of 1, damped by 1 - p to 0.75 of the strength. At p =
  // 0.75 the sine is -1, so with an elasticity of 0.5 the swing back reaches only 0.125.
  // Elasticity 0 removes the swing to the other side.
  float wave = std::sin(2 * kPi * cycles * p);
  if (wave < 0) wave *= elasticity;
  return strength * ((1 - p) * wave);
}

// Shakes a value around its start value and ends on it.
class PunchTween : public TweenCore {
 public:
  PunchTween(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 strength, float vibrato,
             float elasticity)
      : get_(std::move(get)),
        set_(std::move(set)),
        strength_(strength),
        vibrato_(std::max(0.0f, vibrato)),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}

 protected:
  void Begin() override { start_ = get_(); }
  // A punch has no end value, so a speed-based one uses the length of its strength as the
  // distance.
  float Distance() const override { return glm::length(strength_); }
  void Apply(float eased) override {
    // Writes the stored start value itself, so no rounding from the sine is left behind.
    if (eased >= 1) {
      set_(start_);
      return;
    }
    set_(start_ + PunchOffset(strength_, eased, Cycles(), elasticity_));
  }
  // At least half a swing, so that even a punch without vibrato moves out and back.
  float Cycles() const { return std::max(0.5f, vibrato_ * duration); }

  std::function<Vec3()> get_;
  std::function<void(Vec3)> set_;
  Vec3 strength_;
  float vibrato_;
  float elasticity_;
  Vec3 start_{0, 0, 0};
};

// Shakes the local rotation by Euler offsets in the object's own frame and ends on the start rotation.
class PunchRotationTween : public PunchTween {
 public:
  // The base gets an empty getter and setter, so both Begin and Apply must stay overridden; the
  // base versions would call an empty std::function, which throws.
  PunchRotationTween(GameObject* target, Vec3 strength, float vibrato, float elasticity)
      : PunchTween({}, {}, strength, vibrato, elasticity), target_(target) {}

 protected:
  void Begin() override { startRotation_ = target_->LocalRotation(); }
  void Apply(float eased) override {
    if (eased >= 1) {
      target_->SetLocalRotation(startRotation_);
      return;
    }
    target_->SetLocalRotation(startRotation_ * QuatFromEuler(PunchOffset(strength_, eased, Cycles(), elasticity_)));
  }

 private:
  GameObject* target_;  // valid while the bound target is alive, which every step checks first
  Quat startRotation_{1, 0, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Binding tweens to their targets.

std::shared_ptr<TweenCore> NoTarget() {
  LogWarning("tween not started: it has no target");
  return nullptr;
}

// A tween of a property of an object; get and set take the object.
template <class Kind, class V, class Get, class Set, class... Extra>
std::shared_ptr<TweenCore> OnObject(GameObject* target, V end, Get get, Set set, Extra... extra) {
  // The getter and setter below keep a plain pointer to the target. What makes that valid is the
  // BindTarget call, through which Step and Kill check the target's life before they use either
  // one.
  if (!target) return NoTarget();
  auto tween = std::make_shared<Kind>([target, get] { return get(*target); },
                                      [target, set](V value) { set(*target, value); }, end, extra...);
  tween->BindTarget(target->weak_from_this(), *target);
  return tween;
}

// A tween of a property of a component; its object's life and its own bound the tween.
template <class Kind, class C, class V, class Get, class Set, class... Extra>
std::shared_ptr<TweenCore> OnComponent(C* target, V end, Get get, Set set, Extra... extra) {
  if (!target) return NoTarget();
  // A cross-cast from an interface such as AlphaTarget to the Component that implements it, since
  // the interface is not what the life is followed through.
  auto* component = dynamic_cast<Component*>(target);
  if (!component) {
    LogError("tween not started: its target is not a component, so its life cannot be followed");
    return nullptr;
  }
  auto tween = std::make_shared<Kind>([target, get] { return get(*target); },
                                      [target, set](V value) { set(*target, value); }, end, extra...);
  // The weak handle follows the component, while the owner is its object, so KillAll on the object
  // finds this tween too.
  tween->BindTarget(component->weak_from_this(), component->Object());
  return tween;
}

template <class V>
std::shared_ptr<TweenCore> Free(std::function<V()> get, std::function<void(V)> set, V end) {
  // Nothing is bound, so the tween runs until it finishes or is killed unless LinkTo ties it to an
  // object. Whatever the two functions capture has to outlive it.
  auto tween = std::make_shared<ValueTween<V>>(std::move(get), std::move(set), end);
  tween->engine = &Engine::Current();
  return tween;
}

Vec3 WorldPosition(GameObject& o) { return o.Position(); }
void SetWorldPosition(GameObject& o, Vec3 p) { o.SetPosition(p); }
Vec3 LocalPosition(GameObject& o) { return o.LocalPosition(); }
void SetLocalPosition(GameObject& o, Vec3 p) { o.SetLocalPosition(p); }

std::shared_ptr<TweenCore> AxisMove(GameObject* target, int axis, float end, bool local) {
  return OnObject<ValueTween<float>>(
      target, end, [axis, local](GameObject& o) { return (local ? o.LocalPosition() : o.Position())[axis]; },
      [axis, local](GameObject& o, float value) {
        // The position is read afresh at each step and only one axis replaced, so tweens on
        // different axes of one object can run together without undoing each other.
        Vec3 p = local ? o.LocalPosition() : o.Position();
        p[axis] = value;
        local ? o.SetLocalPosition(p) : o.SetPosition(p);
      });
}

std::shared_ptr<TweenCore> Rotation(GameObject* target, Vec3 endDegrees, RotateMode mode, bool local) {
  // Mixes the angles as plain numbers, so going from 0 to 720 makes two full turns. The quaternion
  // path below sees 720 as no turn at all and takes the shorter arc.
  if (mode == RotateMode::FastBeyond360) {
    return OnObject<ValueTween<Vec3>>(
        target, endDegrees, [local](GameObject& o) { return local ? o.LocalEulerAngles() : o.EulerAngles(); },
        [local](GameObject& o, Vec3 d) { local ? o.SetLocalEulerAngles(d) : o.SetEulerAngles(d); });
  }
  return OnObject<ValueTween<Quat>>(
      target, QuatFromEuler(endDegrees), [local](GameObject& o) { return local ? o.LocalRotation() : o.Rotation(); },
      [local](GameObject& o, Quat q) { local ? o.SetLocalRotation(q) : o.SetRotation(q); });
}

template <class Get, class Set>
std::shared_ptr<TweenCore> Punch(GameObject* target, Vec3 strength, float vibrato, float elasticity, Get get,
                                 Set set) {
  return OnObject<PunchTween>(target, strength, get, set, vibrato, elasticity);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Starting tweens.

TweenHandle Tween::Launch(std::shared_ptr<TweenCore> tween, float duration) {
  if (!tween) return {};  // refused, and already said why
  Tweens& service = tween->engine->Service<Tweens>();
  // A negative or NaN duration becomes 0, and the tween then finishes at its first step.
  tween->duration = duration > 0 ? duration : 0;
  // Defaults are set before the handle is returned, so a later SetEase on the handle wins.
  tween->ease = service.DefaultEase();
  tween->overshoot = DefaultOvershoot(tween->ease);
  service.Add(tween);
  return TweenHandle(tween);
}

TweenHandle Tween::Move(GameObject* target, Vec3 end, float duration) {
  return Launch(OnObject<ValueTween<Vec3>>(target, end, WorldPosition, SetWorldPosition), duration);
}
TweenHandle Tween::LocalMove(GameObject* target, Vec3 end, float duration) {
  return Launch(OnObject<ValueTween<Vec3>>(target, end, LocalPosition, SetLocalPosition), duration);
}
TweenHandle Tween::MoveX(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 0, end, false), duration);
}
TweenHandle Tween::MoveY(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 1, end, false), duration);
}
TweenHandle Tween::MoveZ(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 2, end, false), duration);
}
TweenHandle Tween::LocalMoveX(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 0, end, true), duration);
}
TweenHandle Tween::LocalMoveY(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 1, end, true), duration);
}
TweenHandle Tween::LocalMoveZ(GameObject* target, float end, float duration) {
  return Launch(AxisMove(target, 2, end, true), duration);
}
TweenHandle Tween::AnchoredMove(AnchoredPositionTarget* target, Vec2 end, float duration) {
  return Launch(OnComponent<ValueTween<Vec2>>(
                    target, end, [](AnchoredPositionTarget& t) { return t.AnchoredPosition(); },
                    [](AnchoredPositionTarget& t, Vec2 p) { t.SetAnchoredPosition(p); }),
                duration);
}

TweenHandle Tween::Scale(GameObject* target, Vec3 end, float duration) {
  return Launch(OnObject<ValueTween<Vec3>>(
                    target, end, [](GameObject& o) { return o.LocalScale(); },
                    [](GameObject& o, Vec3 s) { o.SetLocalScale(s); }),
                duration);
}
TweenHandle Tween::Scale(GameObject* target, float uniformEnd, float duration) {
  return Scale(target, Vec3(uniformEnd), duration);
}

TweenHandle Tween::Rotate(GameObject* target, Vec3 endDegrees, float duration, RotateMode mode) {
  return Launch(Rotation(target, endDegrees, mode, false), duration);
}
TweenHandle Tween::LocalRotate(GameObject* target, Vec3 endDegrees, float duration, RotateMode mode) {
  return Launch(Rotation(target, endDegrees, mode, true), duration);
}

// An ease that overshoots can take the mixed value past either end, so alpha is clamped as it is
// written.
TweenHandle Tween::Fade(AlphaTarget* target, float endAlpha, float duration) {
  return Launch(OnComponent<ValueTween<float>>(
                    target, endAlpha, [](AlphaTarget& t) { return t.Alpha(); },
                    [](AlphaTarget& t, float a) { t.SetAlpha(std::clamp(a, 0.0f, 1.0f)); }),
                duration);
}

// Works in local space, so a moving parent still carries the object. The start is read once and
// each step writes start plus offset, which overwrites other changes to the local position
// meanwhile.
TweenHandle Tween::PunchPosition(GameObject* target, Vec3 strength, float duration, float vibrato, float elasticity) {
  return Launch(OnObject<PunchTween>(target, strength, LocalPosition, SetLocalPosition, vibrato, elasticity),
                duration);
}
TweenHandle Tween::PunchScale(GameObject* target, Vec3 strength, float duration, float vibrato, float elasticity) {
  return Launch(OnObject<PunchTween>(
                    target, strength, [](GameObject& o) { return o.LocalScale(); },
                    [](GameObject& o, Vec3 s) { o.SetLocalScale(s); }, vibrato, elasticity),
                duration);
}
TweenHandle Tween::PunchRotation(GameObject* target, Vec3 strength, float duration, float vibrato, float elasticity) {
  // Built by hand because this kind takes the object itself instead of a getter and setter, so the
  // null check and the binding that OnObject does are repeated here.
  if (!target) return Launch(NoTarget(), duration);
  auto tween = std::make_shared<PunchRotationTween>(target, strength, vibrato, elasticity);
  tween->BindTarget(target->weak_from_this(), *target);
  return Launch(tween, duration);
}

TweenHandle Tween::Jump(GameObject* target, Vec3 end, float power, int jumps, float duration) {
  return Launch(OnObject<JumpTween<Vec3>>(target, end, WorldPosition, SetWorldPosition, power, jumps), duration);
}
TweenHandle Tween::LocalJump(GameObject* target, Vec3 end, float power, int jumps, float duration) {
  return Launch(OnObject<JumpTween<Vec3>>(target, end, LocalPosition, SetLocalPosition, power, jumps), duration);
}
TweenHandle Tween::AnchoredJump(AnchoredPositionTarget* target, Vec2 end, float power, int jumps, float duration) {
  return Launch(OnComponent<JumpTween<Vec2>>(
                    target, end, [](AnchoredPositionTarget& t) { return t.AnchoredPosition(); },
                    [](AnchoredPositionTarget& t, Vec2 p) { t.SetAnchoredPosition(p); }, power, jumps),
                duration);
}

TweenHandle Tween::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return Launch(Free<float>(std::move(get), std::move(set), end), duration);
}
TweenHandle Tween::To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
  return Launch(Free<Vec3>(std::move(get), std::move(set), end), duration);
}
TweenHandle Tween::To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return Launch(Free<Color>(std::move(get), std::move(set), end), duration);
}
// The constant getter gives From as the start value; the target's present value is not consulted.
TweenHandle Tween::Value(float from, float to, float duration, std::function<void(float)> set) {
  return Launch(Free<float>([from] { return from; }, std::move(set), to), duration);
}
TweenHandle Tween::Value(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> set) {
  return Launch(Free<Vec3>([from] { return from; }, std::move(set), to), duration);
}
TweenHandle Tween::Value(Color from, Color to, float duration, std::function<void(Color)> set) {
  return Launch(Free<Color>([from] { return from; }, std::move(set), to), duration);
}

TweenHandle Tween::DelayedCall(float seconds, std::function<void()> action) {
  auto timer = std::make_shared<TweenCore>();
  timer->engine = &Engine::Current();
  TweenHandle handle = Launch(timer, seconds);
  // Setting the action after Launch is early enough, since the service first steps a tween in a
  // later frame. Even a delay of 0 therefore waits for that frame. Killing the handle cancels the
  // action, and killing it with completion runs it at once.
  timer->onComplete = std::move(action);
  return handle;
}

int Tween::KillAll(GameObject* target, bool complete) {
  if (!target) return 0;
  return target->GetEngine().Service<Tweens>().KillAll(*target, complete);
}

// ---------------------------------------------------------------------------------------------
// The handle.

TweenHandle TweenHandle::SetEase(Ease ease) const { return SetEase(ease, DefaultOvershoot(ease), 0); }
TweenHandle TweenHandle::SetEase(Ease ease, float overshoot, float period) const {
  if (auto tween = Core()) {
    tween->ease = ease;
    tween->overshoot = overshoot;
    tween->period = period;
  }
  return *this;
}
TweenHandle TweenHandle::SetDelay(float seconds) const {
  // Ignored once the tween has started, as Step would otherwise hold a running tween in
  // mid-motion.
  if (auto tween = Core(); tween && !tween->started) tween->delayLeft = seconds > 0 ? seconds : 0;
  return *this;
}
TweenHandle TweenHandle::SetLoops(int count, LoopType type) const {
  if (auto tween = Core()) {
    // Negative counts are folded to -1, meaning without end, and 0 is raised to 1.
    tween->loops = count < 0 ? -1 : std::max(count, 1);
    tween->loopType = type;
  }
  return *this;
}
TweenHandle TweenHandle::SetSpeedBased(bool speedBased) const {
  // After the start, duration already holds seconds, so the switch between speed and time must
  // come earlier.
  if (auto tween = Core(); tween && !tween->started) tween->speedBased = speedBased;
  return *this;
}
TweenHandle TweenHandle::SetIgnoreTimeScale(bool ignore) const {
  if (auto tween = Core()) tween->ignoreTimeScale = ignore;
  return *this;
}
TweenHandle TweenHandle::OnUpdate(std::function<void()> action) const {
  if (auto tween = Core()) tween->onUpdate = std::move(action);
  return *this;
}
TweenHandle TweenHandle::OnComplete(std::function<void()> action) const {
  if (auto tween = Core()) tween->onComplete = std::move(action);
  return *this;
}
TweenHandle TweenHandle::LinkTo(GameObject* object) const {
  if (auto tween = Core(); tween && object) tween->Link(*object);
  return *this;
}

void TweenHandle::Kill(bool complete) const {
  if (auto tween = Core()) tween->Kill(complete);
}
void TweenHandle::Pause() const {
  if (auto tween = Core()) tween->paused = true;
}
void TweenHandle::Play() const {
  if (auto tween = Core()) tween->paused = false;
}

bool TweenHandle::IsActive() const {
  auto tween = Core();
  // Paused and delayed tweens count as active. The target is checked as well, because one that has
  // just died is marked done only at the next step.
  return tween && !tween->done && tween->TargetAlive();
}
bool TweenHandle::IsPlaying() const { return IsActive() && !Core()->paused; }
float TweenHandle::Elapsed() const {
  auto tween = Core();
  return tween ? static_cast<float>(tween->elapsed) : 0;
}
float TweenHandle::Duration() const {
  auto tween = Core();
  // Before a speed-based tween starts, the field still holds the speed, so 0 is reported.
  return tween && (tween->started || !tween->speedBased) ? tween->duration : 0;
}
int TweenHandle::CompletedLoops() const {
  auto tween = Core();
  return tween ? static_cast<int>(std::min<std::int64_t>(tween->completedLoops, INT32_MAX)) : 0;
}

// ---------------------------------------------------------------------------------------------
// The service.

Tweens::Tweens(Engine& engine) : engine_(engine) {
  // The hook captures this, so the destructor has to remove it.
  hook_ = engine_.AddFrameHook(FramePhase::Tweens, 0, [this] {
    const TimeState& time = engine_.Time();
    Update(time.deltaTime, time.unscaledDeltaTime);
  });
}

Tweens::~Tweens() { engine_.RemoveFrameHook(hook_); }

void Tweens::Add(std::shared_ptr<TweenCore> tween) {
  tween->createdFrame = engine_.Time().frameCount;
  added_.push_back(std::move(tween));
}

void Tweens::Update(float scaledSeconds, float unscaledSeconds) {
  // A callback that steps the engine must not step these tweens again from inside their own step.
  if (updating_) return;
  JoinStartedBefore(engine_.Time().frameCount);
  // A destructor does the clean-up so that it also runs when a callback throws; otherwise
  // updating_ would stay set and no tween would be stepped again.
  struct Finish {
    Tweens& tweens;
    ~Finish() {
      tweens.updating_ = false;
      // Done tweens are removed here, after the loop, so that its indexes stay valid while
      // callbacks kill tweens.
      std::erase_if(tweens.running_, [](const auto& tween) { return tween->done; });
    }
  };
  updating_ = true;
  Finish finish{*this};
  // Tweens started by callbacks wait in added_, so running_ keeps its size and its elements here.
  for (std::size_t i = 0; i < running_.size(); ++i) {
    TweenCore& tween = *running_[i];
    tween.Step(tween.ignoreTimeScale ? unscaledSeconds : scaledSeconds);
  }
}

// Like a routine's wait, a tween first advances in the frame after the one it was created in.
void Tweens::JoinStartedBefore(int frame) {
  // Compacts added_ in place and keeps its order. At frame 12 a tween created in frame 11 joins
  // running_, one created in frame 12 is moved to the front to wait, and one already done is
  // dropped.
  auto waiting = added_.begin();
  for (auto& tween : added_) {
    if (tween->done) continue;
    if (tween->createdFrame < frame)
      running_.push_back(std::move(tween));
    else
      *waiting++ = std::move(tween);
  }
  added_.erase(waiting, added_.end());
}

int Tweens::KillAll(const GameObject& target, bool complete) {
  // Collected first: completions may start or kill tweens while these are killed.
  std::vector<std::shared_ptr<TweenCore>> matches;
  for (const auto* list : {&running_, &added_})
    for (const auto& tween : *list)
      if (!tween->done && tween->BelongsTo(target)) matches.push_back(tween);
  // Kill returns at once for a tween that an earlier completion in this loop has already ended; it
  // still counts in the result.
  for (const auto& tween : matches) tween->Kill(complete);
  return static_cast<int>(matches.size());
}

std::size_t Tweens::ActiveCount() const {
  std::size_t count = 0;
  for (const auto* list : {&running_, &added_})
    for (const auto& tween : *list)
      if (!tween->done && tween->TargetAlive()) ++count;
  return count;
}

}  // namespace rulo
