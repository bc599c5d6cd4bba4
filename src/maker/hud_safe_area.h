// Where the game's HUD buttons lie over the board, so that no roll stands rolled under one: a finger that
// lands on a button never reaches the roll below it.
#pragma once

#include <optional>
#include <string>

#include "maker/layout.h"

namespace rulo::maker {

// The name of the HUD button whose safe area the strip's rolled end reaches into, or none.
std::optional<std::string> RolledUnderHud(const Strip& strip);

}  // namespace rulo::maker
