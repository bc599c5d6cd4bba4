// Frame profiles of every level played through: for each level of the content, a headless autoplay
// run started at that level with --profile, into OUT_DIR/level_N.csv, its summary on stdout.
//   profile_levels OUT_DIR [CONTENT_DIR]
// Exits 1 when a level did not complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/headless_frontend.h"
#include "app/shared/options.h"
#include "platform/data/prefs.h"

namespace fs = std::filesystem;

namespace {

// The levels the game plays, in order: the game scene's level list.
int LevelCount(const fs::path& content) {
  const nlohmann::json game = nlohmann::json::parse(std::ifstream(content / "scenes" / "game.json"));
  for (const nlohmann::json& object : game.at("objects"))
    for (const nlohmann::json& component : object.value("components", nlohmann::json::array()))
      if (component.at("type") == "M_Level") return static_cast<int>(component.at("LevelPrefabs").size());
  return 0;
}

// The content without the tutorial's hand, so that autoplay's taps play every level the same way.
fs::path ContentWithoutTutorial(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  const fs::path scene = to / "scenes" / "game.json";
  nlohmann::json game = nlohmann::json::parse(std::ifstream(scene));
  for (nlohmann::json& object : game.at("objects"))
    if (object.contains("components"))
      for (nlohmann::json& component : object.at("components"))
        if (component.at("type") == "M_Level") component["TutorialLevelCount"] = 0;
  std::ofstream(scene) << game.dump(1);
  return to;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: profile_levels OUT_DIR [CONTENT_DIR]\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path content = ContentWithoutTutorial(argc > 2 ? fs::path(argv[2]) : fs::path(RULO_DEFAULT_CONTENT_DIR), out / "content");
  const int levels = LevelCount(content);
  int status = 0;
  for (int level = 0; level < levels; ++level) {
    const fs::path data = out / ("data_" + std::to_string(level));
    fs::remove_all(data);
    rulo::Prefs::Open(data.string())->SetInt("LevelNumber", level);
    rulo::app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.frames = 60 * 60;  // a level that never completes still ends
    options.dataDir = data.string();
    options.contentDir = content.string();
    options.profileFile = (out / ("level_" + std::to_string(level + 1) + ".csv")).string();
    std::printf("level %d: ", level + 1);
    std::fflush(stdout);
    int notComplete = 0;
    const int code = rulo::app::RunHeadless(options, &notComplete);
    if (code != 0) status = code;
    // A profile of a level that was not solved is no proof of the level: the run fails.
    if (notComplete > 0 && status == 0) status = 1;
  }
  return status;
}
