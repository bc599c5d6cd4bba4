/*
 * Makes, lists and removes the levels built from players' pictures. The folder itself is the only
 * record: numbers are read back from the template file names on every call, and a higher number
 * counts as newer. MakePlayerLevel runs the whole path from picture to layout, files and proof,
 * and prunes old levels only at the end. NamesOf and NumberOf convert between numbers and names,
 * so a change to the name format must keep them and MadeNumbers in step.
 */
#include "maker/player_level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "app/shared/check_content.h"
#include "maker/files.h"
#include "maker/maker.h"
#include "maker/player_picture.h"

namespace rulo::maker {
namespace {

namespace fs = std::filesystem;

// Both written into new names and matched when names are read back; changing it would hide the
// levels already in a player's folder.
constexpr const char* kLevelStem = "Player_";
// A player waits for the level: a fifth of the authoring tool's search still gives dozens of candidates to choose
// the difficulty and the quietest seams from.
constexpr Search kPlayerSearch{40, 60000};

// The numbers of the made levels in the folder, oldest first.
std::vector<int> MadeNumbers(const fs::path& made) {
  std::vector<int> numbers;
  // With an error code a missing folder gives an empty list instead of an exception, so the first
  // level ever made needs no special case.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(made / "levels", error)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" || stem.rfind(kLevelStem, 0) != 0) continue;
    const std::string digits = stem.substr(std::char_traits<char>::length(kLevelStem));
    // Nine digits at most keep the value inside an int, where atoi has no defined result for an
    // overflow.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    numbers.push_back(std::atoi(digits.c_str()));
  }
  // Directory order is unspecified, and callers take back() as the newest and the front as the
  // oldest.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Pads to at least four digits without cutting longer numbers: 7 gives "Player_0007" with pictures
// "player0007", and 12345 gives "Player_12345".
LevelNames NamesOf(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d", kLevelStem, number);
  return {name, PicturePrefix(name)};
}

// The number of "levels/Player_0007.json", or none.
std::optional<int> NumberOf(const std::string& templatePath) {
  const std::string prefix = std::string("levels/") + kLevelStem, suffix = ".json";
  // The length test comes first so that the digits' length below cannot wrap under zero.
  // "levels/Player_0007.json" has 23 characters, less 14 of prefix and 5 of suffix, which leaves
  // the four digits "0007".
  if (templatePath.size() <= prefix.size() + suffix.size() || templatePath.rfind(prefix, 0) != 0 ||
      templatePath.compare(templatePath.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  const std::string digits = templatePath.substr(prefix.size(), templatePath.size() - prefix.size() - suffix.size());
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
  const int number = std::atoi(digits.c_str());
  // Only the name the maker gives it: "Player_7" is not level 7's "Player_0007".
  if (templatePath != "levels/" + NamesOf(number).level + ".json") return std::nullopt;
  return number;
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

}  // namespace

std::optional<PlayerLevel> MakePlayerLevel(const std::string& picturePath, int rolls, const fs::path& made,
                                           const fs::path& content, std::string& error) {
  const std::optional<Image> source = ReadPlayerPicture(picturePath, error);
  if (!source) return std::nullopt;
  return MakePlayerLevel(*source, picturePath, rolls, made, content, error);
}

std::optional<PlayerLevel> MakePlayerLevel(const Image& source, const std::string& picturePath, int rolls,
                                           const fs::path& made, const fs::path& content, std::string& error,
                                           int number) {
  // Repeated here although ReadPlayerPicture checks it too, because a picture decoded elsewhere
  // enters through this overload directly.
  if (std::string clear = TransparentPictureRefusal(picturePath, source); !clear.empty()) {
    error = std::move(clear);
    return std::nullopt;
  }
  Picture picture;
  const Image fitted = FitToBoard(source, picture);
  // FitToBoard has filled in `picture` by now, and the layout, the check and the files all depend
  // on it. The seed is the same for every player level.
  const std::optional<Layout> layout = ProposeLayout(fitted, picture, rolls, kPlayerDifficulty, 1, kPlayerSearch);
  if (!layout || !Check(*layout, picture).refusal.empty()) {
    error = picturePath + ": expected a picture that " + std::to_string(rolls) +
            " rolls can cover playably, found none; try fewer rolls";
    return std::nullopt;
  }
  // A level a killed run left half in place is finished first, so that the new one is numbered after it.
  if (!LevelFiles::PrepareFolders(made, error) || !LevelFiles::FinishInterruptedRuns(made, error)) return std::nullopt;
  // Must follow FinishInterruptedRuns, which can add a level to the folder and so move the next
  // number on.
  const LevelNames names = NamesOf(number > 0 ? number : NextMadeLevelNumber(made));
  if (!WriteLevel(made, names, *layout, fitted, picture, std::nullopt, DefaultBoardColour(fitted), error))
    return std::nullopt;
  PlayerLevel level{made, "levels/" + names.level + ".json"};
  // What was written must load and play as the game plays it, else it is not kept.
  const std::vector<std::string> problems = app::PlayerLevelProblems(content.string(), made.string(), level.templatePath);
  if (!problems.empty()) {
    RemoveLevel(made, names);
    // `error` holds one line, so just the first problem is passed on.
    error = problems.front();
    return std::nullopt;
  }
  // Pruning waits until the new level is proved, so a failed attempt does not push out an old one.
  KeepNewestMadeLevels(made);
  return level;
}

std::string MadeLevelTemplate(int number) { return "levels/" + NamesOf(number).level + ".json"; }

std::vector<std::string> MadeLevels(const fs::path& made) {
  std::vector<std::string> levels;
  for (int number : MadeNumbers(made)) levels.push_back(MadeLevelTemplate(number));
  return levels;
}

// One past the highest number, leaving gaps unfilled: 3 and 5 give 6. Filling a gap would make the
// new level look older than its neighbours.
int NextMadeLevelNumber(const fs::path& made) {
  const std::vector<int> numbers = MadeNumbers(made);
  return numbers.empty() ? 1 : numbers.back() + 1;
}

std::string MadeLevelPicture(const std::string& templatePath) {
  const std::optional<int> number = NumberOf(templatePath);
  return number ? "pictures/" + NamesOf(*number).pictures + ".png" : std::string();
}

// The path must both parse as a made level's name and have its number in the folder; otherwise
// nothing is touched.
bool RemoveMadeLevel(const fs::path& made, const std::string& templatePath) {
  const std::optional<int> number = NumberOf(templatePath);
  const std::vector<int> numbers = MadeNumbers(made);
  if (!number || std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) return false;
  RemoveLevel(made, NamesOf(*number));
  return true;
}

void KeepNewestMadeLevels(const fs::path& made) {
  const std::vector<int> numbers = MadeNumbers(made);
  // Adding to i rather than subtracting from the size avoids unsigned wrap with fewer than 20
  // levels. With 23 levels it removes indexes 0, 1 and 2, the three oldest.
  for (std::size_t i = 0; i + kMostKeptLevels < numbers.size(); ++i) RemoveLevel(made, NamesOf(numbers[i]));
}

std::string NewestMadeLevel(const fs::path& made) {
  const std::vector<int> numbers = MadeNumbers(made);
  return numbers.empty() ? std::string() : "levels/" + NamesOf(numbers.back()).level + ".json";
}

fs::path MadeLevelsFolder(const std::string& dataDir) {
  if (!dataDir.empty()) return fs::path(dataDir) / "levels";
  std::string pattern = (fs::temp_directory_path() / "rulo-levels-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then names the new folder. Each call without a
  // data folder makes another one, so the caller has to keep the path it got. If that fails, a
  // fixed name is used.
  if (mkdtemp(pattern.data())) return pattern;
  return fs::temp_directory_path() / "rulo-levels";
}

}  // namespace rulo::maker
