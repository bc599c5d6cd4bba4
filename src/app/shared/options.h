// The command line of both frontends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/engine.h"

namespace rulo::app {

struct Options {
  bool headless = false;
  std::optional<int> frames;  // stop after this many frames
  std::string dataDir;        // empty: resolved from the environment
  bool memoryStore = false;   // no data folder at all: a run of the content check's own
  std::string contentDir;     // empty: found beside the program or in the source tree (content_dir.h)
  std::optional<unsigned long long> seed;  // none: the frontend chooses (launch_seed.h)
  bool trace = false;
  bool debug = false;
  std::string logFile;
  std::string profileFile;  // one CSV line a frame, a summary at exit
  int windowWidth = 540;
  int windowHeight = 960;
  ScreenInsets safeArea;  // what a notch or rounded corners cover, in window pixels; the HUD keeps clear
  std::string screenshotFile;
  std::optional<float> screenshotAt;  // when the screenshot and the overdraw view are taken
  std::string overdrawFile;           // window: the frame's writes per pixel as a heat map
  std::string scriptFile;
  int scene = 0;  // build index of the first scene (the UI gallery is 2)
  bool autoplay = false;                   // headless: play the level by synthetic finger taps
  std::optional<std::vector<int>> taps;    // autoplay: roll container indices to tap, in order
  int levels = 1;                          // autoplay: levels to play in a row, through the level-end flow
  std::optional<std::vector<std::string>> levelEnd;  // autoplay: buttons to press after each level, in order
  std::optional<std::vector<std::string>> beforePlay;  // autoplay: objects to press (or "wait:S") before the first tap
  std::string pictureFile;  // --picture: a player's picture made into the first level
  int rolls = 5;            // --rolls: the made level's roll count
  int madeLevel = 0;        // --made-level: a level made before (Player_0007 is 7) played first; none when 0
  // A made level to play first, apart from the game's sequence: the folder of made levels, laid over the content,
  // and its template's path there. Set by the frontend once the picture is made into a level.
  std::string playerLevelFolder;
  std::string playerLevelTemplate;
  bool checkContent = false;  // --check-content [DIR]: check the content folder (DIR, else --content) and exit
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace rulo::app
