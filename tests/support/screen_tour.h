// The real game booted in this process at a screen size, with the debug row, driven to each of its screens by
// presses through the pointer path (the debug buttons reach the level end and the fail screen at once).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/options.h"
#include "app/shared/press_by_name.h"
#include "app/shared/session.h"
#include "core/m_config.h"
#include "core/m_observer.h"
#include "platform/data/prefs.h"

namespace rulo::testing {

class ScreenTour {
 public:
  ScreenTour(const std::filesystem::path& dataDir, int width, int height) {
    for (bool* flag : {&M_Observer::IsGameCreate, &M_Observer::IsGameReady, &M_Observer::IsGameStart, &M_Observer::IsGameFail,
                       &M_Observer::IsGameComplete, &M_Observer::IsGameRetry, &M_Observer::IsGameContinue,
                       &M_Observer::IsGameNextLevel})
      *flag = false;
    app::Options options;
    options.headless = true;
    options.debug = true;
    options.contentDir = (std::filesystem::path(RULO_SOURCE_DIR) / "content").string();
    options.dataDir = dataDir.string();
    options.windowWidth = width;
    options.windowHeight = height;
    session_ = std::make_unique<app::Session>(options);
    booted_ = session_->Boot();
  }
  ~ScreenTour() { M_Config::DebugFromCommandLine = false; }

  bool Booted() const { return booted_ && !session_->ExitCode(); }
  Engine& GetEngine() { return session_->GetEngine(); }
  void Frame() { session_->Frame(1.0f / 60.0f); }
  void Seconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Frame();
  }
  bool StepUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && Booted(); ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // Plays on to the game screen of the first level.
  bool ReachPlay() {
    if (!StepUntil([] { return M_Observer::IsGameStart; }, 60 * 20)) return false;
    Frame();
    return true;
  }
  // Presses each entry ("wait:S" waits) as a finger would; false when one could not be pressed.
  bool Press(std::vector<std::string> entries) {
    app::PressList presses(std::move(entries));
    for (int i = 0; i < 60 * 60 && !presses.Done() && Booted(); ++i) {
      presses.BeforeFrame(GetEngine());
      Frame();
    }
    return presses.Done() && !presses.Failed();
  }

 private:
  std::unique_ptr<app::Session> session_;
  bool booted_ = false;
};

}  // namespace rulo::testing
