// The level template in the content format the game reads: board, rolls in opening order, full picture and
// silhouette, every roll the same template with its own place, turn and strip.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "maker/layout.h"
#include "platform/base/math.h"

namespace rulo::maker {

struct LevelNames {
  std::string level;     // template and file name: levels/<level>.json
  std::string pictures;  // pictures/<pictures>.png, _rulo_<i>.png, _siluet.png; materials/<pictures>_board.json
};

nlohmann::json LevelTemplate(const Layout& layout, const Picture& picture, const LevelNames& names);
nlohmann::json BoardMaterial(const LevelNames& names, rulo::Color colour);

// JSON laid out for reading: short arrays and objects on one line, longer ones one member a line.
std::string Pretty(const nlohmann::json& json);

}  // namespace rulo::maker
