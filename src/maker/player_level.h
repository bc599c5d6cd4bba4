// A player's own picture made into a level the game plays apart from its own: read with its limits, laid out,
// written into the folder of made levels (laid out as content, the newest kMostKeptLevels kept) and proved as
// the maker proves a level (the content check, then autoplay's finger taps play it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rulo::maker {

constexpr int kMostKeptLevels = 20;
constexpr int kDefaultPlayerRolls = 5;
constexpr int kPlayerDifficulty = 3;

struct PlayerLevel {
  std::filesystem::path folder;  // the made levels, laid over the content
  std::string templatePath;      // "levels/Player_0007.json" in it
};

// The level made from the picture in `made` against the game's content folder `content`; none with `error`, one
// line, when the picture is refused or no proved level could be made of it (nothing is then left in `made`).
std::optional<PlayerLevel> MakePlayerLevel(const std::string& picture, int rolls, const std::filesystem::path& made,
                                           const std::filesystem::path& content, std::string& error);

// The folder of made levels of a data folder: <data dir>/levels; for a run without one, a fresh temporary folder.
std::filesystem::path MadeLevelsFolder(const std::string& dataDir);

// The newest made level of the folder as a template path ("levels/Player_0007.json"), or empty.
std::string NewestMadeLevel(const std::filesystem::path& made);

}  // namespace rulo::maker
