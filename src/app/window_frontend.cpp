#include "app/frontends.h"

namespace rulo::app {

// Placeholder until the window frontend lands.
int RunWindow(const Options& options) { return RunHeadless(options); }

}  // namespace rulo::app
