#include "maker/picture_option.h"

#include "app/shared/content_dir.h"
#include "maker/player_level.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace rulo::maker {

bool PreparePlayerLevel(app::Options& options) {
  if (options.pictureFile.empty()) return true;
  const app::ContentDirFound content = app::FindContentDir(app::ThisRunsContentSearch(options.contentDir));
  if (content.dir.empty()) return true;  // the session says so, as for any run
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
