// Pointer input and the gesture layer. Frontends push raw pointer events; once a frame, in the
// input phase, each pointer goes either to the UI (when it starts on a UI element that takes
// pointer input) or to the gesture layer, which raises the global finger events below.
//
// Order of the events within one frame (the same on every frontend):
// 1. queued events in arrival order: a down raises FingerDown; moves only record the position;
//    an up first settles that finger's recorded movement (3 below), then raises FingerUp;
// 2. (the finger's index is free again right after its FingerUp, so a later down may take it);
// 3. then every finger still down, in index order: if it moved this frame, DragBegin when it has
//    just gone 10 points from its start, then DragMove once it is dragging; if it did not move and
//    was already down before this frame, FingerStationary.
// So one frame gives a finger at most one DragMove, and DragBegin always comes right before the
// first DragMove, in the same frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/event.h"
#include "platform/base/math.h"

namespace rulo {

struct PointerEvent {
  enum class Kind { Down, Move, Up } kind;
  std::int64_t pointerId;  // -1 for the mouse, the window system's id for a touch
  Vec2 position;           // engine screen pixels, origin bottom left, +y up
};

inline constexpr std::int64_t kMousePointerId = -1;

// What a finger event tells. Every field is filled for every event.
struct Gesture {
  int index = 0;           // finger index: the mouse is 0, touches take the lowest free index
  Vec2 position{0, 0};     // where the finger is now
  Vec2 startPosition{0, 0};  // where it went down
  Vec2 delta{0, 0};        // DragMove: movement since the previous DragMove (or the start); else zero
  float timeHeld = 0;      // unscaled seconds since the finger went down
  float elapsedTime = 0;   // unscaled seconds since the finger last moved (or went down)
};

// The global gesture events, raised during the input phase of the frame.
struct Gestures {
  static inline Event<const Gesture&> FingerDown;
  static inline Event<const Gesture&> FingerUp;
  static inline Event<const Gesture&> DragBegin;
  static inline Event<const Gesture&> DragMove;
  static inline Event<const Gesture&> FingerStationary;

  // Distance from the start, in screen pixels, at which a finger starts dragging:
  // 10 points, a point being dpi / 160 pixels.
  static float DragThreshold(const ScreenState& screen);
};

// Engine service: engine.Service<PointerInput>(). Queued events are delivered in FramePhase::Input
// (order 0), the UI first, then the gesture layer.
class PointerInput {
 public:
  // More fingers than a device really tracks are a flood: further downs are ignored, with one warning.
  static constexpr std::size_t kMaxFingers = 10;

  explicit PointerInput(Engine& engine);
  ~PointerInput();
  PointerInput(const PointerInput&) = delete;
  PointerInput& operator=(const PointerInput&) = delete;

  // Queues an event for the next input phase; events pushed during delivery wait a frame.
  void Push(const PointerEvent& event);

  // Whether the UI takes pointer input at a screen position. A pointer whose down lands there
  // belongs to the UI until its up and is never reported to the game.
  void SetUiHitTest(std::function<bool(Vec2)> hitTest);
  // Receives the whole life (down, moves, up) of every pointer that belongs to the UI.
  void SetUiPointerSink(std::function<void(const PointerEvent&)> sink);

  // Fingers the gesture layer follows right now (UI pointers excluded).
  std::size_t FingerCount() const { return fingers_.size(); }

 private:
  struct Finger {
    std::int64_t pointerId = 0;
    int index = 0;
    Vec2 position{0, 0};
    Vec2 startPosition{0, 0};
    Vec2 lastDragPosition{0, 0};
    float downTime = 0;
    float lastMoveTime = 0;
    bool downThisFrame = false;
    bool movedThisFrame = false;
    bool dragging = false;
  };

  void Deliver();
  bool BeyondFingerLimit(const PointerEvent& event);
  bool RouteToUi(const PointerEvent& event);
  void OnDown(const PointerEvent& event);
  void OnMove(const PointerEvent& event);
  void OnUp(const PointerEvent& event);
  void EndLostFinger(std::int64_t pointerId);
  void SettleMovement(Finger& finger);
  void EndFrame();
  Finger* FindFinger(std::int64_t pointerId);
  int LowestFreeIndex() const;
  Gesture Describe(const Finger& finger) const;
  float Now() const;

  Engine& engine_;
  int hookId_ = 0;
  std::vector<PointerEvent> queue_;
  std::vector<Finger> fingers_;        // kept in index order
  std::vector<std::int64_t> uiPointers_;
  std::function<bool(Vec2)> uiHitTest_;
  std::function<void(const PointerEvent&)> uiSink_;
  bool fingerLimitReported_ = false;
};

}  // namespace rulo
