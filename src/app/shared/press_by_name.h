// Pressing UI objects by name, for --autoplay --before-play NAME,... and the script line
// "<seconds> press NAME": a press waits until an object of that name is shown, takes input and is
// the topmost target at the centre of its rectangle, then puts finger 0 down there and lifts it two
// frames later, through the pointer path, as a player would. One that cannot happen within 10 s of
// unscaled time fails with "[error] cannot press NAME". An entry "wait:S" waits S seconds of game time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo::app {

// The longest wait an entry may ask for: an hour of game time.
inline constexpr float kMaxWaitSeconds = 3600;

// Whether the entry is a name to press or a well-formed "wait:S" (S a number from 0 to kMaxWaitSeconds).
bool IsPressEntry(const std::string& entry);
// The seconds of a well-formed "wait:S" entry, or none for any other entry.
std::optional<float> WaitEntrySeconds(const std::string& entry);

// The screen point at which a finger reaches the shown object of that name now, or none while it
// would not (hidden, covered by another control, not interactable).
std::optional<Vec2> PressPoint(Engine& engine, const std::string& name);

class PressList {
 public:
  explicit PressList(std::vector<std::string> entries) : entries_(std::move(entries)) {}

  // Call once per frame before Engine::Step: pushes this frame's pointer events.
  void BeforeFrame(Engine& engine);
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }

  // Every entry done (or one failed).
  bool Done() const { return failed_ || next_ == entries_.size(); }
  // The name that could not be pressed, once one failed (its error line has been logged).
  const std::optional<std::string>& Failure() const { return failure_; }
  bool Failed() const { return failed_; }

 private:
  enum class State { Next, Waiting, Holding, Releasing };
  void StartNext(Engine& engine);
  void Wait(Engine& engine);

  std::vector<std::string> entries_;
  std::size_t next_ = 0;
  State state_ = State::Next;
  float deadline_ = 0;     // unscaled time at which a press gives up
  double waitUntil_ = 0;   // game time at which a wait ends
  bool waiting_ = false;   // the current entry is a wait
  int framesLeft_ = 0;
  Vec2 point_{0, 0};
  bool failed_ = false;
  std::optional<std::string> failure_;
};

}  // namespace rulo::app
