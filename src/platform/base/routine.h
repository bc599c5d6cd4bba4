// Stepwise routines: C++20 coroutines owned by a scene object and resumed by the frame loop.
//
//   Routine Blink(Handle<GameObject> lamp) {
//     co_await Seconds(0.5f);
//     ...
//   }
//   StartRoutine(Blink(...));   // from a component: runs at once up to its first wait
//
// A routine ends when it returns, when it is stopped, or when its owner is destroyed or hidden.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/base/compat.h"

namespace rulo {

class Engine;
struct RoutineState;

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, SecondsRealtime, Until };

// What a suspended routine waits for.
struct WaitRequest {
  WaitKind kind = WaitKind::None;
  float seconds = 0;
  std::function<bool()> predicate;
};

// The coroutine type that routines return.
class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_;
};

// The awaitables. Each records what the routine waits for; the frame loop resumes it.
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};

// Resumes in the next frame, after the per-frame updates.
inline WaitAwaiter NextFrame() { return {{WaitKind::NextFrame, 0, {}}}; }
// Resumes at the end of the current frame (after rendering); awaited at the end of a frame, at the next one's.
inline WaitAwaiter EndOfFrame() { return {{WaitKind::EndOfFrame, 0, {}}}; }
// Resumes once this many seconds of scaled game time have passed.
inline WaitAwaiter Seconds(float s) { return {{WaitKind::Seconds, s, {}}}; }
// Resumes once this many seconds of unscaled time have passed.
inline WaitAwaiter SecondsRealtime(float s) { return {{WaitKind::SecondsRealtime, s, {}}}; }
// Resumes in the first frame, from the next one on, in which the predicate holds.
inline WaitAwaiter Until(std::function<bool()> predicate) { return {{WaitKind::Until, 0, std::move(predicate)}}; }

// Names a started routine so that it can be stopped or asked whether it still runs.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }

 private:
  friend class Engine;
  std::weak_ptr<RoutineState> state_;
};

}  // namespace rulo
