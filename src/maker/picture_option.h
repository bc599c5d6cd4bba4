// rulo --picture FILE [--rolls N]: the player's picture made into the run's first level before the game boots.
#pragma once

#include "app/shared/options.h"

namespace rulo::maker {

// Makes the level of --picture, if given, and names it in the options for the session to play first. False
// after one error line when the picture is refused or no level could be made of it: nothing is written then.
bool PreparePlayerLevel(app::Options& options);

}  // namespace rulo::maker
