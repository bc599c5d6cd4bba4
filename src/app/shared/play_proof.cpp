#include "app/shared/play_proof.h"

#include <algorithm>
#include <optional>

#include "app/shared/autoplay.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "puzzle/level.h"
#include "puzzle/play_rules.h"

namespace rulo::app {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Autoplay gives up on its own (play that does not start, a roll no finger reaches, rolls that never settle);
// this only bounds a level whose play never ends otherwise.
constexpr int kMostFrames = 60 * 600;

struct LevelPlay {
  std::string result;  // autoplay's line, or the first error of the run
  bool complete = false;
};

void ResetLifecycleFlags() {
  for (bool* flag : {&M_Observer::IsGameCreate, &M_Observer::IsGameReady, &M_Observer::IsGameStart,
                     &M_Observer::IsGameFail, &M_Observer::IsGameComplete, &M_Observer::IsGameRetry,
                     &M_Observer::IsGameContinue, &M_Observer::IsGameNextLevel})
    *flag = false;
}

// A headless run of the folder's game on a store of its own, at the given level.
class ProofRun {
 public:
  static const Level* PlayedLevel() {
    const M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
    return levels ? levels->CurrentLevel.Get() : nullptr;
  }

  ProofRun(const std::string& folder, int levelNumber, const std::string& overlay = {},
           const std::string& playerLevel = {}) {
    ResetLifecycleFlags();
    Options options;
    options.playerLevelFolder = overlay;
    options.playerLevelTemplate = playerLevel;
    options.headless = true;
    options.autoplay = true;
    options.memoryStore = true;
    options.contentDir = folder;
    options.windowWidth = 720;
    options.windowHeight = 1280;
    session_.emplace(options);
    Prefs::Current().SetInt("LevelNumber", levelNumber);
    Prefs::Current().SetInt("LevelNumberFake", levelNumber);
    booted_ = session_->Boot();
  }
  ~ProofRun() {
    ResetLifecycleFlags();
    M_Level::QueuedPlayerLevel.clear();  // a run that stopped before its first level leaves none for the next
  }

  bool Running() const { return booted_ && !session_->ExitCode(); }
  Session& GetSession() { return *session_; }

  // The game scene's levels, once it is there.
  std::vector<std::string> LevelPaths() {
    for (int frame = 0; frame < 60 * 30 && Running(); ++frame) {
      if (const M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing)) {
        std::vector<std::string> paths;
        for (const auto& prefab : levels->LevelPrefabs) paths.push_back(prefab ? prefab->Path() : std::string());
        return paths;
      }
      session_->Frame(kFrameSeconds);
    }
    return {};
  }

  LevelPlay Play() {
    LevelPlay play;
    Autoplay autoplay(AutoplayPlan{});
    bool rulesComplete = false;
    for (int frame = 0; frame < kMostFrames && Running() && !autoplay.Finished(); ++frame) {
      autoplay.BeforeFrame(session_->GetEngine());
      for (std::string& line : autoplay.TakeLines()) play.result = std::move(line);
      if (!autoplay.Finished()) session_->Frame(kFrameSeconds);
      if (const Level* level = PlayedLevel(); level && level->Rules().IsComplete()) rulesComplete = true;
    }
    for (std::string& line : autoplay.TakeLines()) play.result = std::move(line);
    if (!autoplay.Finished() && play.result.empty()) play.result = "play that did not end in 10 minutes";
    // Complete by the level's own rules of play; every roll reached at its turn by autoplay's account.
    play.complete = rulesComplete && autoplay.Finished() && !autoplay.Failed() && autoplay.LevelsNotComplete() == 0;
    return play;
  }

 private:
  std::optional<Session> session_;
  bool booted_ = false;
};

std::string Problem(const std::string& folder, const std::string& path, const std::string& found) {
  return folder + "/" + path +
         ": /: expected a level that play completes (every roll reached by a finger and opened in container "
         "order), found " + found;
}

}  // namespace

std::vector<std::string> LevelsThatCannotBeCompleted(const std::string& folder, const std::vector<std::string>& only) {
  std::vector<std::string> problems;
  std::string firstError;
  // The game's lines are its own; only an error says why a level did not play.
  const LogDiversion quiet([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error && firstError.empty()) firstError = text;
  });
  std::vector<std::string> paths;
  {
    ProofRun first(folder, 0);
    paths = first.LevelPaths();
  }
  if (paths.empty()) return problems;  // no game scene with levels: the static check has said why
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string& path = paths[index];
    if (path.empty()) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), path) == only.end()) continue;
    firstError.clear();
    ProofRun run(folder, static_cast<int>(index));
    const LevelPlay play = run.Play();
    // An error in play is a fault of the level even when it still completes (a modifier that bends nothing).
    if (play.complete && firstError.empty()) continue;
    problems.push_back(Problem(folder, path, firstError.empty() ? play.result : "an error in play: " + firstError));
  }
  return problems;
}

std::vector<std::string> PlayerLevelCannotBeCompleted(const std::string& folder, const std::string& overlay,
                                                      const std::string& templatePath) {
  std::string firstError;
  const LogDiversion quiet([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error && firstError.empty()) firstError = text;
  });
  ProofRun run(folder, 0, overlay, templatePath);
  const LevelPlay play = run.Play();
  if (play.complete && firstError.empty()) return {};
  return {Problem(overlay, templatePath, firstError.empty() ? play.result : "an error in play: " + firstError)};
}

}  // namespace rulo::app
