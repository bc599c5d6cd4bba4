/*
 * Plays the real game headless for 120 frames in a temporary data directory, then checks what the
 * run leaves behind: its exit status, the order of lifecycle lines in its output, the stored
 * settings and the analytics file. The output is read first; the store and the report file are
 * opened after the run has ended.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/prefs.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::GameRun;
using testing::RunGame;

class HeadlessGameRunTest : public ::testing::Test {
 protected:
  ~HeadlessGameRunTest() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir = testing::UniqueTempDir("rulo-headless-game-run");
};

TEST_F(HeadlessGameRunTest, AFreshRunStartsTheFirstLevelStoresItsKeysAndReportsTheStart) {
  const GameRun run = RunGame("--headless --trace --frames 120 --data-dir " + dir.string());
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lifecycle;
  std::vector<int> frames;
  for (const std::string& line : run.lines) {
    if (line == "[info] zest_GameCreate") lifecycle.push_back("zest_GameCreate");
    if (line.rfind("[trace] ", 0) == 0) {
      // The frame number starts at index 8, just past "[trace] ", and ends at the next space:
      // "[trace] 1 GameCreate" gives space 9, frame 1 and the text GameCreate.
      const std::size_t space = line.find(' ', 8);
      const std::string text = line.substr(space + 1);
      if (text.rfind("Game", 0) != 0) continue;
      lifecycle.push_back(text);
      frames.push_back(std::stoi(line.substr(8, space - 8)));
    }
  }
  ASSERT_EQ(lifecycle, (std::vector<std::string>{"GameCreate", "zest_GameCreate", "GameReady", "GameStart"}));
  // The zest line adds no frame, so frames[1] is GameReady and 60 to 64 frames pass.
  EXPECT_NEAR(frames[1] - frames[0], 62, 2);

  auto prefs = Prefs::Open(dir.string());
  for (const char* key : {"LevelNumber", "LevelNumberFake", "IsSoundFxActive", "IsMusicActive"}) {
    EXPECT_TRUE(prefs->HasKey(key)) << key;
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(prefs->GetInt(key, -1), 0) << key;
  }
  std::ifstream in(dir / "analytics.jsonl");
  std::vector<nlohmann::json> reports;
  for (std::string line; std::getline(in, line);) reports.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["event"], "GameStarted");
  EXPECT_EQ(reports[0]["level"], "0");
}

}  // namespace
}  // namespace rulo
