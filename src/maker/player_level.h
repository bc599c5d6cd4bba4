// A player's own picture made into a level the game plays apart from its own: read with its limits, laid out,
// written into the folder of made levels (laid out as content, the newest kMostKeptLevels kept) and proved as
// the maker proves a level (the content check, then autoplay's finger taps play it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "maker/images.h"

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

// The same from a picture already decoded (the browser's) and its size checked (SmallPictureRefusal), named `name`
// in messages: `number` names the level (Player_0007), or 0 for the one after the newest in `made`.
std::optional<PlayerLevel> MakePlayerLevel(const Image& source, const std::string& name, int rolls,
                                           const std::filesystem::path& made, const std::filesystem::path& content,
                                           std::string& error, int number = 0);

// The folder of made levels of a data folder: <data dir>/levels; for a run without one, a fresh temporary folder.
std::filesystem::path MadeLevelsFolder(const std::string& dataDir);

// The newest made level of the folder as a template path ("levels/Player_0007.json"), or empty.
std::string NewestMadeLevel(const std::filesystem::path& made);
// The template path of made level `number`: 7 -> "levels/Player_0007.json".
std::string MadeLevelTemplate(int number);
// Every made level of the folder as a template path, oldest first.
std::vector<std::string> MadeLevels(const std::filesystem::path& made);
// The number the next made level takes.
int NextMadeLevelNumber(const std::filesystem::path& made);
// The picture of a made level ("levels/Player_0007.json" -> "pictures/player0007.png"), or empty for a path that
// names no made level.
std::string MadeLevelPicture(const std::string& templatePath);
// Removes every file of the made level; false when the path names no made level of the folder.
bool RemoveMadeLevel(const std::filesystem::path& made, const std::string& templatePath);
// Drops the oldest made levels beyond the newest kMostKeptLevels.
void KeepNewestMadeLevels(const std::filesystem::path& made);

}  // namespace rulo::maker
