#include "maker/player_level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "app/shared/check_content.h"
#include "maker/files.h"
#include "maker/maker.h"
#include "maker/player_picture.h"

namespace rulo::maker {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelStem = "Player_";

// The numbers of the made levels in the folder, oldest first.
std::vector<int> MadeNumbers(const fs::path& made) {
  std::vector<int> numbers;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(made / "levels", error)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" || stem.rfind(kLevelStem, 0) != 0) continue;
    const std::string digits = stem.substr(std::char_traits<char>::length(kLevelStem));
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    numbers.push_back(std::atoi(digits.c_str()));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

LevelNames NamesOf(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d", kLevelStem, number);
  return {name, PicturePrefix(name)};
}

// Every file of one made level: its template, its board material and its pictures.
void RemoveLevel(const fs::path& made, const LevelNames& names) {
  std::error_code error;
  fs::remove(made / "levels" / (names.level + ".json"), error);
  fs::remove(made / "materials" / (names.pictures + "_board.json"), error);
  for (const auto& entry : fs::directory_iterator(made / "pictures", error)) {
    const std::string file = entry.path().filename().string();
    if (file == names.pictures + ".png" || file.rfind(names.pictures + "_", 0) == 0) fs::remove(entry.path(), error);
  }
}

// The oldest made levels beyond the newest kMostKeptLevels are dropped.
void DropOldest(const fs::path& made) {
  const std::vector<int> numbers = MadeNumbers(made);
  for (std::size_t i = 0; i + kMostKeptLevels < numbers.size(); ++i) RemoveLevel(made, NamesOf(numbers[i]));
}

}  // namespace

std::optional<PlayerLevel> MakePlayerLevel(const std::string& picturePath, int rolls, const fs::path& made,
                                           const fs::path& content, std::string& error) {
  const std::optional<Image> source = ReadPlayerPicture(picturePath, error);
  if (!source) return std::nullopt;
  Picture picture;
  const Image fitted = FitToBoard(*source, picture);
  const std::optional<Layout> layout = ProposeLayout(fitted, picture, rolls, kPlayerDifficulty, 1);
  if (!layout || !Check(*layout, picture).refusal.empty()) {
    error = picturePath + ": expected a picture that " + std::to_string(rolls) +
            " rolls can cover playably, found none; try fewer rolls";
    return std::nullopt;
  }
  // A level a killed run left half in place is finished first, so that the new one is numbered after it.
  if (!LevelFiles::PrepareFolders(made, error) || !LevelFiles::FinishInterruptedRuns(made, error)) return std::nullopt;
  const std::vector<int> numbers = MadeNumbers(made);
  const LevelNames names = NamesOf(numbers.empty() ? 1 : numbers.back() + 1);
  if (!WriteLevel(made, names, *layout, fitted, picture, std::nullopt, DefaultBoardColour(fitted), error))
    return std::nullopt;
  PlayerLevel level{made, "levels/" + names.level + ".json"};
  // What was written must load and play as the game plays it, else it is not kept.
  const std::vector<std::string> problems = app::PlayerLevelProblems(content.string(), made.string(), level.templatePath);
  if (!problems.empty()) {
    RemoveLevel(made, names);
    error = problems.front();
    return std::nullopt;
  }
  DropOldest(made);
  return level;
}

std::string NewestMadeLevel(const fs::path& made) {
  const std::vector<int> numbers = MadeNumbers(made);
  return numbers.empty() ? std::string() : "levels/" + NamesOf(numbers.back()).level + ".json";
}

fs::path MadeLevelsFolder(const std::string& dataDir) {
  if (!dataDir.empty()) return fs::path(dataDir) / "levels";
  std::string pattern = (fs::temp_directory_path() / "rulo-levels-XXXXXX").string();
  if (mkdtemp(pattern.data())) return pattern;
  return fs::temp_directory_path() / "rulo-levels";
}

}  // namespace rulo::maker
