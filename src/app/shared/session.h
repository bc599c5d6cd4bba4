// One run of the game, shared by both frontends: log file, trace, seed, screen size, data
// folder and settings store, content folder, the engine and its first scene.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shared/frame_profile.h"
#include "app/shared/options.h"
#include "platform/base/engine.h"

namespace rulo {
class Prefs;
}

namespace rulo::app {

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads scene 0; false when the run must stop (see ExitCode).
  bool Boot();
  // One engine frame; a content error ends the run with 2, a setup error with 3, a quit with 0.
  void Frame(float seconds);
  // Set once the run must stop: 0 after a quit, 2 for bad content, 3 for a bad setup.
  std::optional<int> ExitCode() const { return exitCode_; }
  // Ends the run's outputs: closes the profile and prints its summary. Returns the frontend's exit status, or 3
  // with one error line when the profile could not be written whole (a full disk).
  int Finish(int exitCode);

  Engine& GetEngine() { return *engine_; }
  // The folder of the persistent store, or empty for an in-memory one.
  const std::string& DataDir() const { return dataDir_; }
  // A made level (its folder laid over the content, its template's path there) to play as the next level created,
  // apart from the game's sequence.
  void QueuePlayerLevel(const std::string& folder, const std::string& templatePath);
  // A file the content listed as coming later is now in its folder (the browser page wrote it): checked and
  // taken in, or the run ends with 2 as for any bad content.
  void FileArrived(const std::string& path);
  // The frame profile of --profile, or none.
  FrameProfile* Profile() { return profile_.get(); }
  const Options& GetOptions() const { return options_; }

 private:
  // Runs one step of the session, turning the run's errors into exit statuses.
  template <class F>
  bool Guarded(F&& step);

  Options options_;
  std::string dataDir_;
  std::shared_ptr<Prefs> prefs_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<FrameProfile> profile_;
  std::optional<int> exitCode_;
};

}  // namespace rulo::app
