// The frontend without a window: the same session (engine, store, content) and the same game as the
// others, at a fixed 1/60 s a frame.
#pragma once

#include "app/shared/options.h"

namespace rulo::app {

// Runs until the game quits, an error ends the run, or --frames frames have run. Returns the exit status.
// With autoplay, levelsNotComplete (when given) receives how many levels it played did not complete.
int RunHeadless(const Options& options, int* levelsNotComplete = nullptr);

}  // namespace rulo::app
