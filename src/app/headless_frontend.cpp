#include "app/frontends.h"
#include "app/session.h"

namespace rulo::app {

// Fixed 1/60 s frames until the game quits, an error ends the run, or --frames frames have run.
int RunHeadless(const Options& options) {
  Session session(options);
  if (!session.Boot()) return session.ExitCode().value_or(2);
  constexpr float kFrameSeconds = 1.0f / 60.0f;
  for (int frame = 0; !session.ExitCode() && (!options.frames || frame < *options.frames); ++frame)
    session.Frame(kFrameSeconds);
  return session.ExitCode().value_or(0);
}

}  // namespace rulo::app
