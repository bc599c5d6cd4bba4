/*
 * Turns queued pointer events into finger gestures once a frame, from a hook in the input phase.
 * Each event passes the position check, the finger limit and the UI in that order; what is left
 * starts, moves or ends a finger. Moves are only recorded, and SettleMovement later turns them
 * into drag events, when the finger goes up or the frame ends. The per-frame flags are cleared
 * before delivery because EndFrame decides by them what to raise.
 */
#include "platform/input/gestures.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace rulo {

namespace {

constexpr float kDragThresholdPoints = 10;
constexpr float kPixelsPerPointAtDensityOne = 160;

bool IsFinite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

float Gestures::DragThreshold(const ScreenState& screen) {
  // A frontend that cannot tell the density reports nonsense; treat it as a plain 160 dpi display.
  const float dpi = std::isfinite(screen.dpi) && screen.dpi > 0 ? screen.dpi : kPixelsPerPointAtDensityOne;
  // At 320 dpi this gives 10 * 320 / 160 = 20 pixels.
  return kDragThresholdPoints * dpi / kPixelsPerPointAtDensityOne;
}

PointerInput::PointerInput(Engine& engine) : engine_(engine) {
  hookId_ = engine_.AddFrameHook(FramePhase::Input, 0, [this] { Deliver(); });
}

// The hook holds this object's address, so it must not outlive it.
PointerInput::~PointerInput() { engine_.RemoveFrameHook(hookId_); }

void PointerInput::Push(const PointerEvent& event) { queue_.push_back(event); }

void PointerInput::SetUiHitTest(std::function<bool(Vec2)> hitTest) { uiHitTest_ = std::move(hitTest); }

void PointerInput::SetUiPointerSink(std::function<void(const PointerEvent&)> sink) { uiSink_ = std::move(sink); }

void PointerInput::Deliver() {
  std::vector<PointerEvent> events;
  // Handlers may call Push while events are delivered; after the swap they append to queue_, not
  // to the vector being walked.
  events.swap(queue_);
  for (Finger& finger : fingers_) finger.downThisFrame = finger.movedThisFrame = false;

  for (const PointerEvent& event : events) {
    if (!IsFinite(event.position)) {
      LogWarning("pointer event dropped: its position is not a finite number");
      continue;
    }
    // The limit comes before the UI, so a refused down reaches neither side. Later moves and ups
    // of that pointer match no finger and no UI entry and have no effect.
    if (BeyondFingerLimit(event)) continue;
    if (RouteToUi(event)) continue;
    switch (event.kind) {
      case PointerEvent::Kind::Down: OnDown(event); break;
      case PointerEvent::Kind::Move: OnMove(event); break;
      case PointerEvent::Kind::Up: OnUp(event); break;
    }
  }
  EndFrame();
}

bool PointerInput::BeyondFingerLimit(const PointerEvent& event) {
  // UI pointers count too: with 7 fingers and 3 UI pointers down, a down with a new id is refused.
  if (event.kind != PointerEvent::Kind::Down || fingers_.size() + uiPointers_.size() < kMaxFingers) return false;
  if (FindFinger(event.pointerId) ||
      std::find(uiPointers_.begin(), uiPointers_.end(), event.pointerId) != uiPointers_.end())
    return false;  // a finger already down, whose up was lost
  if (!fingerLimitReported_)
    LogWarning("pointer: more than " + std::to_string(kMaxFingers) + " fingers down; the others are ignored");
  fingerLimitReported_ = true;
  return true;
}

bool PointerInput::RouteToUi(const PointerEvent& event) {
  // A pointer the UI already owns skips the hit test, so it stays with the UI wherever it moves.
  auto owned = std::find(uiPointers_.begin(), uiPointers_.end(), event.pointerId);
  if (owned == uiPointers_.end()) {
    if (event.kind != PointerEvent::Kind::Down || !uiHitTest_) return false;
    // Copies, so that a hook may replace itself while it runs.
    const auto hitTest = uiHitTest_;
    if (!hitTest(event.position)) return false;
    // The same id may still belong to a game finger whose up was lost. Ending it first keeps an id
    // from being in both lists.
    EndLostFinger(event.pointerId);
    uiPointers_.push_back(event.pointerId);
    // push_back may have moved the storage, so the iterator is taken anew.
    owned = uiPointers_.end() - 1;
  }
  if (event.kind == PointerEvent::Kind::Up) uiPointers_.erase(owned);
  if (const auto sink = uiSink_) sink(event);
  return true;
}

void PointerInput::OnDown(const PointerEvent& event) {
  EndLostFinger(event.pointerId);

  Finger finger;
  finger.pointerId = event.pointerId;
  finger.index = LowestFreeIndex();
  // Starting lastDragPosition here makes the first DragMove cover the whole way from the start,
  // including the part below the threshold.
  finger.position = finger.startPosition = finger.lastDragPosition = event.position;
  finger.downTime = finger.lastMoveTime = Now();
  finger.downThisFrame = true;
  // Inserting before the first higher index keeps the order LowestFreeIndex relies on: with 0 and
  // 2 down, the new finger gets 1 and goes between them.
  auto at = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.index > finger.index; });
  at = fingers_.insert(at, finger);
  Gestures::FingerDown.Raise(Describe(*at));
}

void PointerInput::EndLostFinger(std::int64_t pointerId) {
  // A second down without an up means the up was lost: the old finger ends where it was last seen.
  if (Finger* finger = FindFinger(pointerId)) OnUp({PointerEvent::Kind::Up, pointerId, finger->position});
}

void PointerInput::OnMove(const PointerEvent& event) {
  Finger* finger = FindFinger(event.pointerId);
  // Moves of a pointer that is not down (a hovering mouse) are no gesture.
  if (!finger || finger->position == event.position) return;
  finger->position = event.position;
  finger->movedThisFrame = true;
  finger->lastMoveTime = Now();
}

void PointerInput::OnUp(const PointerEvent& event) {
  Finger* finger = FindFinger(event.pointerId);
  if (!finger) return;
  // The up may carry a new position; recording it as a move lets the last stretch still count
  // towards a drag.
  OnMove({PointerEvent::Kind::Move, event.pointerId, event.position});
  SettleMovement(*finger);
  // Described before the erase, which invalidates the pointer, and raised after it, so that
  // handlers see the finger gone from FingerCount.
  const Gesture gesture = Describe(*finger);
  fingers_.erase(fingers_.begin() + (finger - fingers_.data()));
  Gestures::FingerUp.Raise(gesture);
}

// At 160 dpi, a finger down at x = 100 that moves to 106 raises nothing. At 112 in the next frame
// it raises DragBegin, then DragMove with a delta of 12. Once dragging, it stays so even if it
// returns to its start.
void PointerInput::SettleMovement(Finger& finger) {
  if (!finger.movedThisFrame) return;
  finger.movedThisFrame = false;
  if (!finger.dragging && glm::length(finger.position - finger.startPosition) >= Gestures::DragThreshold(engine_.Screen())) {
    finger.dragging = true;
    Gestures::DragBegin.Raise(Describe(finger));
  }
  if (!finger.dragging) return;
  Gesture gesture = Describe(finger);
  gesture.delta = finger.position - finger.lastDragPosition;
  finger.lastDragPosition = finger.position;
  Gestures::DragMove.Raise(gesture);
}

void PointerInput::EndFrame() {
  // Handlers cannot change the finger list (only delivery does), so plain indices stay valid.
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    Finger& finger = fingers_[i];
    // A finger that went down and moved in the same frame is settled here too, so it can start
    // dragging at once.
    if (finger.movedThisFrame) {
      SettleMovement(finger);
    } else if (!finger.downThisFrame) {
      Gestures::FingerStationary.Raise(Describe(finger));
    }
  }
}

// The result points into fingers_ and holds only until a finger is inserted or erased.
PointerInput::Finger* PointerInput::FindFinger(std::int64_t pointerId) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.pointerId == pointerId; });
  return it == fingers_.end() ? nullptr : &*it;
}

int PointerInput::LowestFreeIndex() const {
  int index = 0;
  for (const Finger& finger : fingers_) {  // kept in index order
    // The first gap is the answer: indices 0, 1, 3 give 2.
    if (finger.index != index) break;
    ++index;
  }
  return index;
}

Gesture PointerInput::Describe(const Finger& finger) const {
  Gesture gesture;
  gesture.index = finger.index;
  gesture.position = finger.position;
  gesture.startPosition = finger.startPosition;
  gesture.timeHeld = Now() - finger.downTime;
  gesture.elapsedTime = Now() - finger.lastMoveTime;
  return gesture;
}

float PointerInput::Now() const { return engine_.Time().unscaledTime; }

}  // namespace rulo
