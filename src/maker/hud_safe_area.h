// Where the game's HUD buttons lie over the board, so that no roll stands rolled under one: a finger that
// lands on a button never reaches the roll below it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "maker/layout.h"

namespace rulo::maker {

struct HudArea {
  std::string button;  // "the settings button"
  Box box;             // board units
};

// Each button of the game screen (screens/Screen_Game.json, the debug row left out) at the reference layout,
// cast through the play framing of the game scene's camera (scenes/game.json) onto the board, from its floor up
// to a rolled roll's top, and 0.1 units more all round. Throws ContentError naming the file that is missing or
// malformed.
std::vector<HudArea> ReadHudAreas(const std::filesystem::path& content);

// The areas of the game's own content folder, read once.
const std::vector<HudArea>& GameHudAreas();

// The name of the HUD button whose safe area the strip's rolled end reaches into, or none.
std::optional<std::string> RolledUnderHud(const Strip& strip);

}  // namespace rulo::maker
