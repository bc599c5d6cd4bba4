// The reveal fixture that tools/plots/plot.sh profiles in the window: on a fresh data dir its taps must still
// solve the first level, or the plot's reveal frames would measure the level's idle board instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

TEST(RevealScriptTest, SolvesTheFirstLevelAndPlaysItsReveal) {
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-reveal-script");
  const testing::GameRun run =
      testing::RunGame("--headless --trace --frames 300 --data-dir " + dir.string() + " --script " +
                       std::string(RULO_SOURCE_DIR) + "/tests/fixtures/scripts/level01_reveal.script");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 0);
  // The plot profiles 330 frames and takes the 180 from GameComplete on: it must come by frame 150.
  int complete = -1;
  bool next = false;
  for (const std::string& line : run.lines) {
    const std::size_t at = line.find(" GameComplete");
    if (line.rfind("[trace] ", 0) == 0 && at != std::string::npos && at + 13 == line.size())
      complete = std::stoi(line.substr(8, at - 8));
    next = next || line.find(" GameNextLevel") != std::string::npos;
  }
  EXPECT_GT(complete, 0) << "the first level no longer completes";
  EXPECT_LE(complete, 150);
  EXPECT_FALSE(next) << "the reveal must stand for the whole profiled run";
}

}  // namespace
}  // namespace rulo
