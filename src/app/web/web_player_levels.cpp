// The page's made levels (shell/picture.js): the game's side of a player's own picture. The level is made and
// proved in a worker of its own (web_picture_maker.cpp), which hands back its files; the page writes them into
// the data folder's made levels, and these calls keep, list, remove and play them.
#include <emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/web/web_frontend.h"
#include "app/web/web_page.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "maker/player_level.h"
#include "platform/base/log.h"

namespace {

using rulo::app::web::CurrentGame;

std::filesystem::path MadeFolder() {
  rulo::app::web::WebGame* game = CurrentGame();
  return rulo::maker::MadeLevelsFolder(game ? game->GetSession().DataDir() : std::string(rulo::app::web::kMemoryDataDir));
}

bool IsMadeLevel(const std::string& templatePath) {
  const std::vector<std::string> levels = rulo::maker::MadeLevels(MadeFolder());
  return std::find(levels.begin(), levels.end(), templatePath) != levels.end();
}

// Between levels' creations the game can leave its level at once, as its own Next Level button does; while a level
// is being made or ends, the player's one waits to be the next level created.
bool CanLeaveTheLevelNow() {
  return rulo::M_Observer::IsGameReady || rulo::M_Observer::IsGameStart || rulo::M_Observer::IsGameFail;
}

}  // namespace

extern "C" {

// The folder the page writes a made level's files into (laid out as content), made when missing.
EMSCRIPTEN_KEEPALIVE const char* rulo_web_made_levels_folder() {
  static std::string folder;
  folder = MadeFolder().string();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder.c_str();
}

// A number is never given twice in a visit: the game's content keeps what it read of a deleted level's name.
EMSCRIPTEN_KEEPALIVE int rulo_web_next_made_level_number() {
  static int given = 0;
  given = std::max(given + 1, rulo::maker::NextMadeLevelNumber(MadeFolder()));
  return given;
}

// The made levels, newest first, as JSON: [{"level": "levels/Player_0007.json", "picture": "pictures/player0007.png"}].
EMSCRIPTEN_KEEPALIVE const char* rulo_web_made_levels() {
  static std::string out;
  nlohmann::json list = nlohmann::json::array();
  const std::vector<std::string> levels = rulo::maker::MadeLevels(MadeFolder());
  for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    list.push_back({{"level", *level}, {"picture", rulo::maker::MadeLevelPicture(*level)}});
  out = list.dump();
  return out.c_str();
}

// Plays a made level: at once behind the loading curtain (1) or as the next level created (0); -1 when the folder
// holds no such level. The oldest beyond the kept count go first, and the folder is saved.
EMSCRIPTEN_KEEPALIVE int rulo_web_play_made_level(const char* templatePath) {
  rulo::app::web::WebGame* game = CurrentGame();
  const std::string level = templatePath ? templatePath : "";
  if (!game || !IsMadeLevel(level)) return -1;
  rulo::maker::KeepNewestMadeLevels(MadeFolder());
  rulo::app::web::RequestStorageSync();
  if (!IsMadeLevel(level)) return -1;
  game->GetSession().QueuePlayerLevel(MadeFolder().string(), level);
  rulo::LogInfo("a player's level is played next: " + level);
  if (!CanLeaveTheLevelNow()) return 0;
  rulo::M_Observer::RaiseIfHandled(rulo::M_Observer::OnGameNextLevel);
  return 1;
}

// Removes a made level's files: 1, or 0 when the folder holds no such level, -1 while it is played or queued (a
// retry would read its files again).
EMSCRIPTEN_KEEPALIVE int rulo_web_remove_made_level(const char* templatePath) {
  const std::string level = templatePath ? templatePath : "";
  if (level == rulo::M_Level::PlayerLevelInPlay() || level == rulo::M_Level::QueuedPlayerLevel) return -1;
  if (!rulo::maker::RemoveMadeLevel(MadeFolder(), level)) return 0;
  rulo::app::web::RequestStorageSync();
  return 1;
}

// The bytes the game's heap has in use (for the measurement of tools/picture_timing.mjs): the heap itself never
// shrinks, what it holds does.
EMSCRIPTEN_KEEPALIVE double rulo_web_heap_in_use() { return static_cast<double>(mallinfo().uordblks); }

}  // extern "C"
