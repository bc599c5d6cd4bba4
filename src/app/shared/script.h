// The headless pointer script (--script FILE): one pointer event a line,
//   <seconds> down|move|up <x> <y> [finger]
// with x, y in engine screen pixels (origin bottom left), finger a non-negative integer id
// (default 0), '#' starting a comment, blank lines allowed. Times may not go backwards.
// A line "<seconds> press NAME" presses the UI object of that name from that time on (see
// press_by_name.h); later lines wait until the press is over.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/press_by_name.h"
#include "platform/base/engine.h"
#include "platform/input/gestures.h"

namespace rulo::app {

// The largest script file read (16 MiB, some 500 000 events).
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

struct ScriptStep {
  float seconds = 0;   // game time (Time().time) from which the event is due
  PointerEvent event{};  // pointerId is the script's finger id
  std::string press;     // a press by name instead of the event, when not empty
  int line = 0;        // line of the script, from 1
};

// Reads a script; a line that does not parse throws ContentError
// "<name>: line <n>: expected <what>, found <what> in \"<line text>\"".
std::vector<ScriptStep> ParseScript(std::istream& in, const std::string& name);

// Plays a script into the engine's PointerInput.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  // Reads the file; a file that cannot be read or does not parse throws ContentError.
  static ScriptPlayer Load(const std::string& path);

  // Call once per frame, before Engine::Step(frameSeconds): pushes every event due in that frame,
  // the first frame whose game time is at least the event's seconds.
  void Feed(Engine& engine, float frameSeconds = 1.0f / 60);

  bool Finished() const { return next_ == steps_.size() && !press_; }
  // A press could not happen within its time (its error line has been logged): the run stops with 1.
  bool Failed() const { return press_ && press_->Failed(); }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::optional<PressList> press_;  // the press under way
};

// For a frontend: the player of --script FILE (none for an empty path). A file that cannot be read
// or parsed logs its one error line and gives false: the run must stop with exit status 2.
bool LoadScriptOption(const std::string& path, std::optional<ScriptPlayer>& player);

}  // namespace rulo::app
