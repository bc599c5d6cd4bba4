// A picture file dropped on the window becomes a level, as `rulo --picture FILE` makes one: the making and its
// proof run in a process of their own (the proof plays a whole game, which must not share this one's state), while
// the game goes on. Once proved, the level is queued: the game plays it as the next level it creates.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "app/shared/options.h"
#include "app/shared/session.h"

namespace rulo::app {

class DroppedPicture {
 public:
  // `program`: the game's program that makes the level (empty: this one).
  explicit DroppedPicture(const Options& options, std::string program = {})
      : options_(options), program_(std::move(program)) {}
  ~DroppedPicture();
  DroppedPicture(const DroppedPicture&) = delete;
  DroppedPicture& operator=(const DroppedPicture&) = delete;

  // Starts making a level of the file; one at a time (a drop while one is made is refused with a warning).
  void Drop(Session& session, const std::string& file);
  // Each frame: once the making ends well, its level is queued in the session.
  void Poll(Session& session);
  bool Making() const { return maker_ > 0; }

 private:
  Options options_;
  std::string program_;
  pid_t maker_ = -1;
  std::string madeFolder_;  // <data dir>/levels of the maker's run
};

}  // namespace rulo::app
