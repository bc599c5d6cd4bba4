// The command line of both frontends.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rulo::app {

struct Options {
  bool headless = false;
  std::optional<int> frames;  // stop after this many frames
  std::string dataDir;        // empty: resolved from the environment
  std::string contentDir;     // empty: the built-in content folder
  unsigned long long seed = 1;
  bool trace = false;
  bool debug = false;
  std::string logFile;
  std::string profileFile;  // one CSV line a frame, a summary at exit
  int windowWidth = 540;
  int windowHeight = 960;
  std::string screenshotFile;
  std::optional<float> screenshotAt;
  std::string scriptFile;
  bool autoplay = false;                   // headless: play the level by synthetic finger taps
  std::optional<std::vector<int>> taps;    // autoplay: roll container indices to tap, in order
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace rulo::app
