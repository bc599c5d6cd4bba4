/*
 * Settles, before the game boots, which player level the session opens with. A level made before
 * is looked up by number, while a picture goes through MakePlayerLevel; either way the result is a
 * folder and a template path written into the options. Both fields are set together and only on
 * success.
 */
#include "maker/picture_option.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/content_dir.h"
#include "maker/player_level.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace rulo::maker {

namespace {

// --made-level N: a level made before, from the data folder's made levels.
bool PrepareMadeLevel(app::Options& options) {
  const std::filesystem::path made = MadeLevelsFolder(ResolveDataDir(options.dataDir));
  const std::vector<std::string> levels = MadeLevels(made);
  // The number is compared as a template path, so 7 must match "levels/Player_0007.json" in the
  // list. A negative number matches nothing, since listed names have digits only.
  const std::string wanted = MadeLevelTemplate(options.madeLevel);
  if (std::find(levels.begin(), levels.end(), wanted) != levels.end()) {
    options.playerLevelFolder = made.string();
    options.playerLevelTemplate = wanted;
    return true;
  }
  LogError("--made-level " + std::to_string(options.madeLevel) + ": expected the number of a level made before, found " +
           (levels.empty() ? "no made levels in " + made.string() : "none of that number in " + made.string()));
  return false;
}

}  // namespace

bool PreparePlayerLevel(app::Options& options) {
  // A made level wins over a picture when both are given; 0 means none was asked for.
  if (options.madeLevel) return PrepareMadeLevel(options);
  if (options.pictureFile.empty()) return true;
  const app::ContentDirFound content = app::FindContentDir(app::ThisRunsContentSearch(options.contentDir));
  if (content.dir.empty()) return true;  // the session says so, as for any run
  // A memory-only run passes an empty data folder, which makes MadeLevelsFolder choose a temporary
  // one.
  const std::string dataDir = options.memoryStore ? std::string() : ResolveDataDir(options.dataDir);
  std::string error;
  const std::optional<PlayerLevel> level =
      MakePlayerLevel(options.pictureFile, options.rolls, MadeLevelsFolder(dataDir), content.dir, error);
  if (!level) {
    LogError(error);
    return false;
  }
  options.playerLevelFolder = level->folder.string();
  options.playerLevelTemplate = level->templatePath;
  return true;
}

}  // namespace rulo::maker
