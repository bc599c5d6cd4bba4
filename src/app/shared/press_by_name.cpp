/*
 * Plays a list of presses and waits as finger events spread over frames. BeforeFrame drives a
 * state machine: StartNext sets up the current entry and tries it at once, Wait repeats the try on
 * later frames, and a press then passes through holding and releasing before the next entry
 * starts. PressPoint searches afresh on each try, by raycasting as a finger would, since the UI
 * may have moved or been covered meanwhile. Events must be pushed before the engine step that is
 * to handle them.
 */
#include "app/shared/press_by_name.h"

#include <charconv>
#include <cmath>

#include "platform/input/gestures.h"
#include "platform/base/compat.h"
#include "platform/base/log.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace rulo::app {
namespace {

constexpr std::string_view kWaitPrefix = "wait:";
constexpr float kPressTimeoutSeconds = 10;
constexpr int kHoldFrames = 2;
constexpr std::int64_t kFinger = 0;

// Three outcomes: none when the entry lacks the prefix and so is a name, -1 when it has the prefix
// but a bad number, else the seconds. "wait:0.5" gives 0.5, "wait:x" gives -1.
std::optional<float> WaitSeconds(const std::string& entry) {
  if (entry.rfind(kWaitPrefix, 0) != 0) return std::nullopt;
  const char* begin = entry.data() + kWaitPrefix.size();
  const char* end = entry.data() + entry.size();
  float seconds = 0;
  const auto [ptr, ec] = FromChars(begin, end, seconds);
  if (ec != std::errc() || ptr != end || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxWaitSeconds)
    return -1.0f;
  return seconds;
}

// Every shown object of that name, in hierarchy order.
void CollectNamed(GameObject& object, const std::string& name, std::vector<GameObject*>& found) {
  // A hidden object hides its whole subtree, so its children are not searched.
  if (!object.ActiveSelf()) return;
  if (object.Name() == name) found.push_back(&object);
  for (GameObject* child : object.Children()) CollectNamed(*child, name, found);
}

// The point at which a finger at the centre of this object's rectangle reaches it, if it does.
std::optional<Vec2> PointOn(Engine& engine, GameObject& object) {
  const UiRect* rect = object.GetComponent<UiRect>();
  if (!rect) return std::nullopt;
  const auto corners = rect->WorldCorners();
  const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
  const Vec2 point{centre.x, centre.y};
  // What a finger there would reach: the topmost graphic, then the control that hears it.
  UiGraphic* hit = engine.Service<UiSystem>().Raycast(point);
  if (!hit) return std::nullopt;
  bool blocked = false;
  // The graphic hit may be a child, such as a label on a button; what counts is that the control
  // receiving the press is this very object.
  if (UiPointerReceiver(hit->Object(), false, blocked) != &object || blocked) return std::nullopt;
  return point;
}

// Why no finger reaches an object of that name now, for the warning before the error.
std::string WhyNotPressable(Engine& engine, const std::string& name) {
  std::vector<GameObject*> named;
  for (GameObject* root : engine.Roots()) CollectNamed(*root, name, named);
  if (named.empty()) return "no shown object has that name";
  GameObject& object = *named.front();
  const UiRect* rect = object.GetComponent<UiRect>();
  if (!rect) return "it is not a UI object";
  const auto corners = rect->WorldCorners();
  const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
  UiGraphic* hit = engine.Service<UiSystem>().Raycast({centre.x, centre.y});
  if (!hit) return "nothing at its centre takes input";
  bool blocked = false;
  GameObject* receiver = UiPointerReceiver(hit->Object(), false, blocked);
  return "a finger at its centre reaches " + (receiver ? receiver->Name() : hit->Object().Name());
}

}  // namespace

bool IsPressEntry(const std::string& entry) {
  const std::optional<float> wait = WaitSeconds(entry);
  // A malformed wait is refused rather than taken for the name of an object.
  return !entry.empty() && (!wait || *wait >= 0);
}

std::optional<float> WaitEntrySeconds(const std::string& entry) {
  const std::optional<float> wait = WaitSeconds(entry);
  if (wait && *wait < 0) return std::nullopt;
  return wait;
}

std::optional<Vec2> PressPoint(Engine& engine, const std::string& name) {
  // A covered screen may hold an object of the same name (two money labels, say): the one a finger reaches.
  std::vector<GameObject*> named;
  for (GameObject* root : engine.Roots()) CollectNamed(*root, name, named);
  for (GameObject* object : named)
    if (std::optional<Vec2> point = PointOn(engine, *object)) return point;
  return std::nullopt;
}

void PressList::BeforeFrame(Engine& engine) {
  if (Done()) return;
  PointerInput& input = engine.Service<PointerInput>();
  switch (state_) {
    case State::Next: StartNext(engine); break;
    case State::Waiting: Wait(engine); break;
    case State::Holding:
      // The finger stays down for two steps: the count falls from 2 to 1, then to 0, where the
      // lift is pushed ahead of the third step.
      if (--framesLeft_ == 0) {
        input.Push({PointerEvent::Kind::Up, kFinger, point_});
        state_ = State::Releasing;
      }
      break;
    case State::Releasing:
      // The release has been handled in the frame that followed it: the press is over.
      ++next_;
      state_ = State::Next;
      StartNext(engine);
      break;
  }
}

void PressList::StartNext(Engine& engine) {
  if (next_ == entries_.size()) return;
  const std::string& entry = entries_[next_];
  if (const std::optional<float> wait = WaitSeconds(entry)) {
    waiting_ = true;
    // A malformed wait that was not checked beforehand arrives as -1 and becomes a wait of zero.
    waitUntil_ = static_cast<double>(engine.Time().time) + std::max(0.0f, *wait);
  } else {
    waiting_ = false;
    // Unscaled time keeps the limit running even when game time is slowed or stopped.
    deadline_ = engine.Time().unscaledTime + kPressTimeoutSeconds;
  }
  state_ = State::Waiting;
  Wait(engine);
}

void PressList::Wait(Engine& engine) {
  const std::string& entry = entries_[next_];
  if (waiting_) {
    if (static_cast<double>(engine.Time().time) < waitUntil_) return;
    // A finished wait starts the next entry in the same frame, so "wait:0" costs none.
    ++next_;
    state_ = State::Next;
    StartNext(engine);
    return;
  }
  if (const std::optional<Vec2> point = PressPoint(engine, entry)) {
    point_ = *point;
    Trace("press " + entry + " at " + std::to_string(static_cast<int>(point_.x)) + " " +
          std::to_string(static_cast<int>(point_.y)));
    engine.Service<PointerInput>().Push({PointerEvent::Kind::Down, kFinger, point_});
    framesLeft_ = kHoldFrames;
    state_ = State::Holding;
    return;
  }
  // Checked after the search, so a target that turns up in the last frame is still pressed.
  // Failing makes Done true, and the remaining entries are not tried.
  if (engine.Time().unscaledTime >= deadline_) {
    LogWarning("press " + entry + ": " + WhyNotPressable(engine, entry));
    LogError("cannot press " + entry);
    failed_ = true;
    failure_ = entry;
  }
}

}  // namespace rulo::app
