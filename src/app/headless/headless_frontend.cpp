#include <cstdio>

#include "app/shared/autoplay.h"
#include "app/shared/letterbox.h"
#include "app/headless/headless_frontend.h"
#include "app/shared/launch_seed.h"
#include "app/shared/press_by_name.h"
#include "app/shared/script.h"
#include "app/shared/session.h"
#include "platform/base/log.h"

namespace rulo::app {

namespace {

// Fixed 1/60 s frames until the game quits, an error ends the run, or --frames frames have run.
int Play(Session& session, const Options& options, int* levelsNotComplete) {
  std::optional<ScriptPlayer> script;  // a bad script stops the run before the first frame
  if (!LoadScriptOption(options.scriptFile, script)) return 2;
  if (!session.Boot()) return session.ExitCode().value_or(2);
  constexpr float kFrameSeconds = 1.0f / 60.0f;
  std::optional<Autoplay> autoplay;
  if (options.autoplay) autoplay.emplace(AutoplayPlan{options.taps, options.levels, options.levelEnd});
  std::optional<PressList> beforePlay;  // --before-play: pressed before autoplay's first tap
  if (options.beforePlay) beforePlay.emplace(*options.beforePlay);
  for (int frame = 0; !session.ExitCode() && (!options.frames || frame < *options.frames); ++frame) {
    // The same frame rule as a window of that size, chosen anew each frame as a window's is.
    FollowDrawable(session.GetEngine().Screen(), options.windowWidth, options.windowHeight, options.safeArea);
    if (beforePlay && !beforePlay->Done()) {
      beforePlay->BeforeFrame(session.GetEngine());
      if (beforePlay->Failed()) return 1;
      if (script) script->Feed(session.GetEngine(), kFrameSeconds);
      session.Frame(kFrameSeconds);
      continue;
    }
    if (autoplay) {
      autoplay->BeforeFrame(session.GetEngine());
      // Names come from the command line: escaped like every log line, so that none forges a line.
      for (const std::string& line : autoplay->TakeLines()) std::printf("%s\n", EscapeControls(line).c_str());
      std::fflush(stdout);
      if (levelsNotComplete) *levelsNotComplete = autoplay->LevelsNotComplete();
      if (autoplay->Finished()) return autoplay->Failed() ? 1 : 0;
    }
    if (script) script->Feed(session.GetEngine(), kFrameSeconds);
    if (script && script->Failed()) return 1;
    session.Frame(kFrameSeconds);
    if (FrameProfile* profile = session.Profile()) profile->EndFrame(frame, session.GetEngine().Time().time, false);
  }
  // Cut short by --frames: the level under way was not completed either.
  if (levelsNotComplete && autoplay) *levelsNotComplete = autoplay->LevelsNotComplete() + 1;
  return session.ExitCode().value_or(0);
}

}  // namespace

int RunHeadless(const Options& options, int* levelsNotComplete) {
  Options seeded = options;
  seeded.seed = LaunchSeed(options.seed, true);
  Session session(seeded);
  return session.Finish(Play(session, seeded, levelsNotComplete));
}

}  // namespace rulo::app
