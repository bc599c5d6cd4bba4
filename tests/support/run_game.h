// Runs the built game binary with a command line and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace rulo::testing {

struct GameRun {
  int status = -1;
  std::vector<std::string> lines;  // stdout and stderr together, in order
};

// `redirect` is appended to the command: "2>&1" merges stderr, "2>/dev/null" keeps stdout only. `binary`: another
// program of the build (a tool) instead of the game.
inline GameRun RunGame(const std::string& args, const std::string& redirect = "2>&1",
                       const std::string& binary = RULO_BINARY) {
  GameRun run;
  const std::string command = binary + " " + args + " " + redirect;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::string line;
  while (fgets(buffer.data(), buffer.size(), pipe)) {
    line += buffer.data();
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) run.lines.push_back(line);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace rulo::testing
