// Chance differs between a player's launches, while headless, scripted and --seed runs repeat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/shared/launch_seed.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo::app {
namespace {

TEST(LaunchSeed, GivenSeedWinsRepeatableRunsTakeOneOthersAFreshSeed) {
  EXPECT_EQ(LaunchSeed(7, true), 7u);
  EXPECT_EQ(LaunchSeed(7, false), 7u);
  // Zero counts as a given seed: what matters is whether the optional holds a value, not whether
  // that value is non-zero.
  EXPECT_EQ(LaunchSeed(0, false), 0u);
  EXPECT_EQ(LaunchSeed(std::nullopt, true), 1u);
  const std::uint64_t first = LaunchSeed(std::nullopt, false);
  const std::uint64_t second = LaunchSeed(std::nullopt, false);
  EXPECT_NE(first, second);
  EXPECT_NE(first, 1u);
}

// The "[trace] <frame> seed N" line of a run, or empty.
std::string SeedLine(const testing::GameRun& run) {
  // rfind with position 0 matches only at the start of the line, so it is a prefix test. The first
  // matching line wins.
  for (const std::string& line : run.lines)
    if (line.rfind("[trace] ", 0) == 0 && line.find(" seed ") != std::string::npos) return line;
  return {};
}

TEST(LaunchSeed, HeadlessTracesTheSeedItUsed) {
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-seed");
  // Two frames are enough, as the seed is traced at frame 0.
  const std::string common = "--headless --trace --frames 2 --data-dir " + dir.string();
  const testing::GameRun plain = testing::RunGame(common, "2>/dev/null");
  const testing::GameRun seeded = testing::RunGame(common + " --seed 42", "2>/dev/null");
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(seeded.status, 0);
  // Guards front() below, which is undefined on an empty vector.
  ASSERT_FALSE(plain.lines.empty());
  EXPECT_EQ(plain.lines.front(), "[trace] 0 seed 1");  // the first line the run traces
  EXPECT_EQ(SeedLine(seeded), "[trace] 0 seed 42");
  std::filesystem::remove_all(dir);
}

TEST(LaunchSeed, WindowLaunchesSeedAfreshUnlessScriptedOrSeeded) {
  // Skipped before any folder is made, so nothing is left behind.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-seed-window");
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "empty.txt";
  // The temporary stream creates the file and closes it at once. The script holds no steps, so the
  // run below shows that passing --script is by itself enough to get the repeatable seed.
  std::ofstream(script) << "";
  const std::string common = "--trace --frames 2 --window 270x480 --data-dir " + dir.string();
  const std::string first = SeedLine(testing::RunGame(common, "2>/dev/null"));
  const std::string second = SeedLine(testing::RunGame(common, "2>/dev/null"));
  // Without this, a run that traced no seed would give an empty line and still pass the check that
  // it differs from seed 1.
  ASSERT_NE(first, "");
  EXPECT_NE(first, second);
  EXPECT_NE(first, "[trace] 0 seed 1");
  // Both runs have a window like the two above and differ from them only by the added option, so
  // the fixed seed must come from that option.
  EXPECT_EQ(SeedLine(testing::RunGame(common + " --script " + script.string(), "2>/dev/null")), "[trace] 0 seed 1");
  EXPECT_EQ(SeedLine(testing::RunGame(common + " --seed 9", "2>/dev/null")), "[trace] 0 seed 9");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo::app
