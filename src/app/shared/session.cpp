/*
 * Brings up one run, steps it frame by frame and turns whatever ends it into an exit status. The
 * constructor reports a failed log or profile file but still builds the engine, so the object
 * stays usable while Boot refuses to load. Boot, FileArrived and Frame do their work through
 * Guarded, and all three do nothing once exitCode_ is set, so the first status stands.
 */
#include "app/shared/session.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/shared/content_dir.h"
#include "app/shared/letterbox.h"
#include "core/m_config.h"
#include "core/m_level.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace rulo::app {

Session::Session(const Options& options) : options_(options) {
  SetTraceEnabled(options_.trace);
  M_Config::DebugFromCommandLine = options_.debug;
  std::string logError;
  if (!options_.logFile.empty() && !SetLogFile(options_.logFile, &logError)) {
    LogError("cannot open the log file " + options_.logFile + " (" + logError + ")");
    exitCode_ = 3;
  }
  std::string noDataDir;
  const std::string dataDir = options_.memoryStore ? std::string() : ResolveDataDir(options_.dataDir, &noDataDir);
  if (options_.memoryStore) {
    prefs_ = Prefs::InMemory();
  } else if (dataDir.empty()) {
    LogWarning("no data folder (" + noDataDir + "); progress will not be kept");
    prefs_ = Prefs::InMemory();
  } else {
    prefs_ = Prefs::Open(dataDir);
    dataDir_ = dataDir;
  }
  // Made current before the engine is built; the destructor undoes the two in reverse.
  Prefs::SetCurrent(prefs_);
  engine_ = std::make_unique<Engine>();
  // Boot traces the same fallback of 1, so the two must change together.
  engine_->Rand().Seed(options_.seed.value_or(1));
  FollowDrawable(engine_->Screen(), options_.windowWidth, options_.windowHeight, options_.safeArea);
  if (!options_.profileFile.empty()) {
    profile_ = std::make_unique<FrameProfile>();
    std::string error;
    if (profile_->Open(options_.profileFile, error)) {
      profile_->Attach(*engine_);
    } else {
      LogError(error);
      profile_.reset();
      // An earlier log file failure keeps its status.
      if (!exitCode_) exitCode_ = 3;
    }
  }
}

// Safe to repeat: the first call drops the profile, so a later one hands its argument back. A
// failed close turns 0 into 3 but leaves a nonzero status, such as 2, as it is.
int Session::Finish(int exitCode) {
  if (!profile_) return exitCode;
  profile_->Detach();
  std::string error;
  const bool written = profile_->Close(error);
  std::printf("%s\n", profile_->Summary().c_str());
  std::fflush(stdout);
  profile_.reset();
  if (written) return exitCode;
  LogError(error);
  return exitCode ? exitCode : 3;
}

// Finish comes first because the profile must detach while the engine still exists.
Session::~Session() {
  Finish(0);
  // Components may still write settings while they are destroyed.
  engine_.reset();
  // A store that other code has made current since then stays in place.
  if (&Prefs::Current() == prefs_.get()) Prefs::SetCurrent(nullptr);
  if (!options_.logFile.empty()) SetLogFile({});
}

// Returns true only if the step did not throw. The std::exception handler must stay last, or it
// would catch the more specific errors too.
template <class F>
bool Session::Guarded(F&& step) {
  try {
    step();
    return true;
  } catch (const ContentError& e) {
    LogError(e.what());
    exitCode_ = 2;
  } catch (const SetupError& e) {
    LogError(e.what());
    exitCode_ = 3;
  } catch (const std::exception& e) {
    LogError(std::string("internal error: ") + e.what());
    exitCode_ = 1;
  }
  return false;
}

bool Session::Boot() {
  if (exitCode_) return false;
  const ContentDirFound content = FindContentDir(ThisRunsContentSearch(options_.contentDir));
  if (content.dir.empty()) {
    LogError(content.error);
    exitCode_ = 2;
    return false;
  }
  return Guarded([&] {
    engine_->Service<Content>().SetRoot(content.dir);
    // --picture's level, made before the boot, is the first level played.
    if (!options_.playerLevelTemplate.empty())
      QueuePlayerLevel(options_.playerLevelFolder, options_.playerLevelTemplate);
    SceneManager& scenes = engine_->Service<SceneManager>();
    scenes.CheckAll();
    // With 3 scenes, 2 passes and 3 throws, which Guarded turns into status 2.
    if (options_.scene >= scenes.SceneCount())
      throw ContentError("--scene " + std::to_string(options_.scene) + ": the content lists " +
                         std::to_string(scenes.SceneCount()) + " scenes");
    // The run's first trace line, once its content is known good: a fresh-seeded launch repeats with --seed.
    Trace("seed " + std::to_string(options_.seed.value_or(1)));
    scenes.LoadSceneNow(options_.scene);
  });
}

void Session::QueuePlayerLevel(const std::string& folder, const std::string& templatePath) {
  engine_->Service<Content>().SetOverlay(folder);
  M_Level::QueuedPlayerLevel = templatePath;
}

void Session::FileArrived(const std::string& path) {
  if (exitCode_) return;
  Guarded([&] { engine_->Service<Content>().FileArrived(path); });
}

void Session::Frame(float seconds) {
  if (exitCode_) return;
  if (profile_) profile_->BeginStep();
  const bool stepped = Guarded([&] { engine_->Step(seconds); });
  // Reached even after a step that threw, so each BeginStep gets its EndStep.
  if (profile_) profile_->EndStep();
  // A quit counts only after a clean step, so 0 cannot replace an error status.
  if (stepped && engine_->QuitRequested()) exitCode_ = 0;
}

}  // namespace rulo::app
