#include "app/frontends.h"
#include "platform/engine.h"

namespace rulo::app {

// Placeholder until the session lands: steps an empty engine.
int RunHeadless(const Options& options) {
  Engine engine;
  const int frames = options.frames.value_or(60);
  for (int i = 0; i < frames; ++i) engine.Step(1.0f / 60.0f);
  return 0;
}

}  // namespace rulo::app
