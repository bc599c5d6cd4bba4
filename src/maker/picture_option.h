// rulo --picture FILE [--rolls N]: the player's picture made into the run's first level before the game boots;
// rulo --made-level N: a level made before played first.
#pragma once

#include "app/shared/options.h"

namespace rulo::maker {

// Makes the level of --picture, if given, or finds the one of --made-level, and names it in the options for the
// session to play first. False after one error line when the picture is refused or no level could be made of it
// (nothing is written then), or no made level has that number.
bool PreparePlayerLevel(app::Options& options);

}  // namespace rulo::maker
