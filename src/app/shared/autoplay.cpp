#include "app/shared/autoplay.h"

#include <algorithm>
#include <cmath>

#include "app/shared/autoplay_level_end.h"
#include "app/shared/press_by_name.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/geometry/deform.h"
#include "platform/input/gestures.h"
#include "platform/base/log.h"
#include "platform/render/render.h"
#include "platform/ui/ui_system.h"
#include "puzzle/level.h"
#include "puzzle/play_rules.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"

namespace rulo::app {
namespace {

// A touch, so that it is finger 0 like a lone finger on a phone.
constexpr std::int64_t kFingerId = 0;
constexpr int kHoldFrames = 2;
// Game seconds to wait before the result, after the last tap.
constexpr float kResultWaitSeconds = 3;
// Waits that should end long before these give up instead of running forever.
constexpr float kPlayStartTimeoutSeconds = 30;
constexpr float kSettleTimeoutSeconds = 30;
constexpr float kPressTimeoutSeconds = 30;
constexpr float kRepressSeconds = 1;
constexpr float kReachWaitSeconds = 3;
// The quickest way through the level-end flow, in the order a player meets the buttons.
constexpr std::string_view kLoseIt = "Button_LevelEndMultiplyCollectedMoney_LoseIt";
constexpr std::string_view kNextLevel = "Button_LevelEndCompleteAnimation_NextLevel";
// Sampling grid over the roll's current shape: points along its length and across its width.
constexpr int kAlongSamples = 41;
constexpr float kAcrossFractions[] = {0.5f, 0.3f, 0.7f, 0.1f, 0.9f};
// Margins tried around a tap point, in pixels of a 540-pixel-wide screen: the widest that holds wins.
constexpr float kMarginSteps[] = {1, 2, 4, 8, 16, 32};

bool IsBuilt(const Rulo& roll) {
  return roll.calculatePoint && roll.deformHost && roll.deformHost->HasWorkingMesh();
}

Rulo* RollAt(const RuloControl& control, int index) {
  const GameObject* cont = control.RuloCont.Get();
  if (!cont || index < 0) return nullptr;
  const GameObject* child = cont->Child(static_cast<std::size_t>(index));
  return child ? child->GetComponent<Rulo>() : nullptr;
}

// Positions along the length, from the middle outwards, so that taps land centrally when they can.
std::vector<float> AlongOrder() {
  std::vector<float> order;
  const int middle = kAlongSamples / 2;
  for (int step = 0; step <= middle; ++step) {
    order.push_back(static_cast<float>(middle + step) / (kAlongSamples - 1));
    if (step > 0) order.push_back(static_cast<float>(middle - step) / (kAlongSamples - 1));
  }
  return order;
}

void Push(Engine& engine, PointerEvent::Kind kind, Vec2 at) {
  engine.Service<PointerInput>().Push({kind, kFingerId, at});
}

}  // namespace

Autoplay::Autoplay(AutoplayPlan plan) : plan_(std::move(plan)) {}

std::vector<std::string> Autoplay::TakeLines() { return std::exchange(lines_, {}); }

Level* Autoplay::CurrentLevel() {
  M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
  return levels ? levels->CurrentLevel.Get() : nullptr;
}

RuloControl* Autoplay::CurrentControl() {
  Level* level = CurrentLevel();
  return level ? level->RuloControl.Get() : nullptr;
}

std::optional<Vec2> Autoplay::FindTapPoint(const RuloControl& control, const Rulo& roll) {
  const Camera* camera = Camera::Main();
  const rulo::MeshFilter* filter = roll.MeshFilter.Get();
  if (!camera || !filter || !filter->mesh) return std::nullopt;
  const Bounds& bounds = filter->mesh->bounds;
  const ScreenState& screen = roll.GetEngine().Screen();
  const GameObject& object = roll.Object();
  UiSystem& ui = roll.GetEngine().Service<UiSystem>();
  // A finger there reaches this roll: on the screen, not on the UI (a HUD panel, a button), picked as this roll.
  const auto reaches = [&](Vec2 point) {
    return point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(screen.width) &&
           point.y < static_cast<float>(screen.height) && !ui.Raycast(point) && control.PickObject(point) == &object;
  };
  // How far a finger may land from the point and still reach the roll, tried on a ring of eight neighbours.
  const float unit = static_cast<float>(std::max(1, std::min(screen.width, screen.height))) / 540.0f;
  const auto holds = [&](Vec2 point, float radius) {
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(k) * 0.785398f;
      if (!reaches(point + radius * Vec2(std::cos(angle), std::sin(angle)))) return false;
    }
    return true;
  };
  std::optional<Vec2> best;
  int bestMargin = -1;  // index into kMarginSteps of the widest ring that holds
  for (float along : AlongOrder()) {
    for (float across : kAcrossFractions) {
      // The top of the shape as it is now, rolled or draped.
      const Vec3 local{bounds.min.x + across * (bounds.max.x - bounds.min.x), bounds.max.y,
                       bounds.min.z + along * (bounds.max.z - bounds.min.z)};
      const Vec3 onScreen = camera->WorldToScreenPoint(object.TransformPoint(local));
      if (onScreen.z <= 0) continue;
      // Whole pixels: the point the trace prints is the point tapped, so a replay touches the same spot.
      const Vec2 point{std::round(onScreen.x), std::round(onScreen.y)};
      if (!reaches(point)) continue;
      // Only a wider margin than the best so far makes a better point: away from the visible edges, a tap a frame
      // later, or a pixel off, still lands on the roll.
      int margin = bestMargin;
      while (margin + 1 < static_cast<int>(std::size(kMarginSteps)) && holds(point, kMarginSteps[margin + 1] * unit)) ++margin;
      if (!best || margin > bestMargin) {
        best = point;
        bestMargin = margin;
      }
      if (bestMargin + 1 == static_cast<int>(std::size(kMarginSteps))) return best;
    }
  }
  return best;
}

void Autoplay::BeforeFrame(Engine& engine) {
  if (state_ != State::WaitForPlay)
    if (const Level* level = CurrentLevel(); level && level->Rules().IsComplete()) completed_ = true;
  switch (state_) {
    case State::WaitForPlay: WaitForPlay(engine); break;
    case State::NextTap: NextTap(engine); break;
    case State::Holding: Hold(engine); break;
    case State::Settling: Settle(engine); break;
    case State::Closing: Close(engine); break;
    case State::LevelEnd: LevelEnd(engine); break;
    case State::Pressing: Press(engine); break;
    case State::Done: break;
  }
}

void Autoplay::WaitForPlay(Engine& engine) {
  const float now = engine.Time().unscaledTime;
  if (!waitStarted_) {
    waitStarted_ = true;
    deadline_ = now + kPlayStartTimeoutSeconds;
  }
  const RuloControl* control = CurrentControl();
  bool ready = control && PlayRules::IsPlayOn(PlayPhase::Now()) && !control->AllRulo.empty() && !control->AnyRuloAnimating();
  if (ready)
    for (const Handle<Rulo>& handle : control->AllRulo)
      if (const Rulo* roll = handle.Get(); !roll || !IsBuilt(*roll)) ready = false;
  if (!ready) {
    if (now >= deadline_) {
      LogWarning("autoplay: play did not start within 30 s");
      failed_ = true;  // nothing was played: a failed run, not a level that was not solved
      EndLevel(" (play did not start)");
    }
    return;
  }
  levelNumber_ = M_Level::LevelNumber();
  if (plan_.taps && levelsPlayed_ == 0) {
    tapPlan_ = *plan_.taps;
  } else {
    tapPlan_.clear();
    for (int i = 0; i < control->RuloCount(); ++i) tapPlan_.push_back(i);
  }
  state_ = State::NextTap;
  NextTap(engine);
}

void Autoplay::NextTap(Engine& engine) {
  if (nextTap_ == tapPlan_.size()) {
    deadline_ = engine.Time().unscaledTime + kResultWaitSeconds;
    state_ = State::Closing;
    return;
  }
  const int index = tapPlan_[nextTap_];
  const RuloControl* control = CurrentControl();
  const Rulo* roll = control ? RollAt(*control, index) : nullptr;
  const std::optional<Vec2> point = roll ? FindTapPoint(*control, *roll) : std::nullopt;
  if (!point) {
    // The camera may still be gliding to the play framing after a level change: look again a while.
    if (!reachWaitStarted_) {
      reachWaitStarted_ = true;
      reachDeadline_ = engine.Time().unscaledTime + kReachWaitSeconds;
    }
    if (engine.Time().unscaledTime < reachDeadline_) return;
    EndLevel(" (roll " + std::to_string(index) + " cannot be reached)");
    return;
  }
  reachWaitStarted_ = false;
  ++nextTap_;
  tapPoint_ = *point;
  Trace("autoplay tap roll " + std::to_string(index) + " at " + std::to_string(static_cast<int>(tapPoint_.x)) + " " +
        std::to_string(static_cast<int>(tapPoint_.y)));
  Push(engine, PointerEvent::Kind::Down, tapPoint_);
  framesLeft_ = kHoldFrames;
  state_ = State::Holding;
}

void Autoplay::Hold(Engine& engine) {
  if (--framesLeft_ > 0) return;
  Push(engine, PointerEvent::Kind::Up, tapPoint_);
  // The release is handled in the coming frame; the animation it starts is seen from the next.
  framesLeft_ = 1;
  deadline_ = engine.Time().unscaledTime + kSettleTimeoutSeconds;
  state_ = State::Settling;
}

void Autoplay::Settle(Engine& engine) {
  if (framesLeft_ > 0) {
    --framesLeft_;
    return;
  }
  // The taps as the level's rules count them, refused and ignored touches on a roll too.
  if (const Level* level = CurrentLevel()) tapsDone_ = level->Rules().Taps();
  const RuloControl* control = CurrentControl();
  if (control && control->AnyRuloAnimating()) {
    if (engine.Time().unscaledTime >= deadline_) EndLevel(" (rolls still moving after 30 s)");
    return;
  }
  state_ = State::NextTap;
  NextTap(engine);
}

void Autoplay::Close(Engine& engine) {
  if (engine.Time().unscaledTime < deadline_) return;
  EndLevel("");
  if (state_ == State::LevelEnd) deadline_ = engine.Time().unscaledTime + kPressTimeoutSeconds;
}

void Autoplay::EndLevel(const std::string& note) {
  if (state_ == State::WaitForPlay) levelNumber_ = M_Level::LevelNumber();
  const std::string line = "autoplay level " + std::to_string(levelNumber_) + ": " +
                           (completed_ ? "complete" : "not complete") + " after " + std::to_string(tapsDone_) +
                           " taps" + note;
  if (!completed_ || !note.empty()) {
    ++levelsNotComplete_;
    lines_.push_back(line);
    Finish();
  } else if (IsLastLevel()) {
    lastLine_ = line;  // printed once the flow stands on its last screen
    state_ = State::LevelEnd;
  } else {
    lines_.push_back(line);
    state_ = State::LevelEnd;
  }
  nextPress_ = 0;
}

void Autoplay::LevelEnd(Engine& engine) {
  if (IsLastLevel() && LevelEndFlowAtLastScreen()) {
    Finish();
    return;
  }
  if (M_Observer::IsGameCreate) {  // the flow reached its end: the next level is being made
    StartNextLevel();
    return;
  }
  const bool custom = plan_.levelEnd.has_value();
  const float now = engine.Time().unscaledTime;
  if (custom && nextPress_ < plan_.levelEnd->size()) {
    const std::string& name = (*plan_.levelEnd)[nextPress_];
    if (const std::optional<float> seconds = WaitEntrySeconds(name)) {
      if (!WaitDone(engine, *seconds)) {
        // Game time stands still while a video shows: the wait would never end, so it has the presses' deadline.
        if (now >= waitGivesUpAt_) StopWaiting(name + " (the game's time did not move on)");
        return;
      }
      ++nextPress_;
      deadline_ = now + kPressTimeoutSeconds;
      return;
    }
    if (const std::optional<Vec2> point = PressPoint(engine, name)) {
      ++nextPress_;
      StartPress(engine, name, *point);
      return;
    }
    // A press that changed nothing (an offer made before its video was ready) is made again, as a
    // player taps again, while the button is still there to take it.
    if (nextPress_ > 0 && now >= lastPressAt_ + kRepressSeconds) {
      const std::string& previous = (*plan_.levelEnd)[nextPress_ - 1];
      const bool wasWait = WaitEntrySeconds(previous).has_value();
      if (const std::optional<Vec2> point = wasWait ? std::nullopt : PressPoint(engine, previous)) {
        StartPress(engine, previous, *point);
        return;
      }
    }
  } else if (!custom) {
    for (std::string_view name : {kLoseIt, kNextLevel})
      if (const std::optional<Vec2> point = PressPoint(engine, std::string(name))) {
        StartPress(engine, std::string(name), *point);
        return;
      }
  }
  if (now >= deadline_)
    StopWaiting(custom && nextPress_ < plan_.levelEnd->size() ? (*plan_.levelEnd)[nextPress_] : "the next level");
}

void Autoplay::StopWaiting(const std::string& waiting) {
  LogWarning("autoplay: level end waited 30 s for " + waiting);
  if (!lastLine_.empty()) lines_.push_back(std::exchange(lastLine_, {}));
  lines_.push_back("autoplay level " + std::to_string(levelNumber_) + ": level end stopped waiting for " + waiting);
  failed_ = true;
  Finish();
}

void Autoplay::StartPress(Engine& engine, const std::string& name, Vec2 point) {
  tapPoint_ = point;
  lastPressAt_ = engine.Time().unscaledTime;
  Trace("autoplay press " + name + " at " + std::to_string(static_cast<int>(point.x)) + " " +
        std::to_string(static_cast<int>(point.y)));
  Push(engine, PointerEvent::Kind::Down, point);
  framesLeft_ = kHoldFrames;
  state_ = State::Pressing;
}

bool Autoplay::WaitDone(Engine& engine, float seconds) {
  const double now = engine.Time().time;
  if (!waitUntil_) {
    waitUntil_ = now + seconds;
    waitGivesUpAt_ = engine.Time().unscaledTime + seconds + kPressTimeoutSeconds;
  }
  if (now < *waitUntil_) return false;
  waitUntil_.reset();
  return true;
}

void Autoplay::Press(Engine& engine) {
  if (framesLeft_ > 0) {
    if (--framesLeft_ == 0) Push(engine, PointerEvent::Kind::Up, tapPoint_);
    return;
  }
  // The release has been handled: look again from the next press on.
  deadline_ = engine.Time().unscaledTime + kPressTimeoutSeconds;
  state_ = State::LevelEnd;
}

void Autoplay::StartNextLevel() {
  ++levelsPlayed_;
  nextTap_ = 0;
  tapsDone_ = 0;
  completed_ = false;
  waitStarted_ = false;
  waitUntil_.reset();
  state_ = State::WaitForPlay;
}

void Autoplay::Finish() {
  if (!lastLine_.empty()) lines_.push_back(std::exchange(lastLine_, {}));
  state_ = State::Done;
}

}  // namespace rulo::app
