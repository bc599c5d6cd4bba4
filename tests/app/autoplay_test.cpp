// Autoplay through the built game on the real first level: the completion rule played from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// GCC 12 at -O3 sees an overlap that cannot happen in `"," + std::to_string(i)` (a known false -Wrestrict).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "platform/data/prefs.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::GameRun;
using testing::RunGame;

// The frame of the last trace line with this text, or -1.
int LastTraceFrame(const GameRun& run, const std::string& text) {
  int frame = -1;
  for (const std::string& line : run.lines) {
    if (line.rfind("[trace] ", 0) != 0) continue;
    const std::size_t space = line.find(' ', 8);
    if (line.substr(space + 1) == text) frame = std::stoi(line.substr(8, space - 8));
  }
  return frame;
}

// The number of rolls of each level template, in M_Level's order.
std::vector<int> RollCountsOfLevels(const std::string& content) {
  namespace fs = std::filesystem;
  const nlohmann::json game = nlohmann::json::parse(std::ifstream(fs::path(content) / "scenes/game.json"));
  std::vector<int> counts;
  for (const nlohmann::json& object : game.at("objects"))
    for (const nlohmann::json& component : object.value("components", nlohmann::json::array()))
      if (component.at("type") == "M_Level")
        for (const nlohmann::json& prefab : component.at("LevelPrefabs")) {
          const nlohmann::json level =
              nlohmann::json::parse(std::ifstream(fs::path(content) / prefab.at("template").get<std::string>()));
          for (const nlohmann::json& child : level.at("children"))
            if (child.at("name") == "RuloCont") counts.push_back(static_cast<int>(child.at("children").size()));
        }
  return counts;
}

int CountLines(const GameRun& run, const std::string& suffix) {
  int count = 0;
  for (const std::string& line : run.lines)
    if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) ++count;
  return count;
}

class AutoplayTest : public ::testing::Test {
 protected:
  ~AutoplayTest() override {
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(contentCopy);
  }
  // Vibration on, so that each roll's continuous haptic shows in the trace.
  GameRun Autoplay(const std::string& extra) {
    Prefs::Open(dir.string())->SetInt("IsHapticActive", 1);
    return RunGame("--headless --autoplay --trace --data-dir " + dir.string() + " " + extra);
  }
  // The game's content with no tutorial levels, so that any roll may be touched first.
  std::string ContentWithoutTutorial() {
    namespace fs = std::filesystem;
    fs::copy(fs::path(RULO_SOURCE_DIR) / "content", contentCopy, fs::copy_options::recursive);
    const fs::path scene = contentCopy / "scenes" / "game.json";
    nlohmann::json game = nlohmann::json::parse(std::ifstream(scene));
    for (nlohmann::json& object : game.at("objects"))
      if (object.contains("components"))
        for (nlohmann::json& component : object.at("components"))
          if (component.at("type") == "M_Level") component["TutorialLevelCount"] = 0;
    std::ofstream(scene) << game.dump(1);
    return contentCopy.string();
  }
  std::filesystem::path dir = testing::UniqueTempDir("rulo-autoplay");
  std::filesystem::path contentCopy = testing::UniqueTempDir("rulo-autoplay-content");
};

TEST_F(AutoplayTest, ContainerOrderCompletesTheFirstLevel) {
  const GameRun run = Autoplay("");
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "autoplay level 0: complete after 2 taps");
  // GameComplete comes half a second after the completing opening ends (its continuous haptic stops).
  const int opened = LastTraceFrame(run, "haptic continuous stop");
  const int complete = LastTraceFrame(run, "GameComplete");
  ASSERT_GT(opened, 0);
  EXPECT_NEAR(complete - opened, 30, 1);

  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("LevelNumber", -1), 1);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake", -1), 1);
  std::ifstream in(dir / "analytics.jsonl");
  std::vector<nlohmann::json> reports;
  for (std::string line; std::getline(in, line);) reports.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["event"], "GameFinished");
  EXPECT_EQ(reports[1]["levelComplete"], true);
}

struct TapCase {
  const char* taps;
  const char* result;
  int levelNumber;
};

void ExpectTapCases(const std::vector<TapCase>& cases, const std::function<GameRun(const std::string&)>& run,
                    const std::filesystem::path& dataDir) {
  for (const TapCase& c : cases) {
    std::filesystem::remove_all(dataDir);
    const GameRun played = run(std::string("--taps ") + c.taps);
    EXPECT_EQ(played.status, 0) << c.taps;
    ASSERT_FALSE(played.lines.empty()) << c.taps;
    EXPECT_EQ(played.lines.back(), c.result) << c.taps;
    EXPECT_EQ(Prefs::Open(dataDir.string())->GetInt("LevelNumber", -1), c.levelNumber) << c.taps;
  }
}

TEST_F(AutoplayTest, TapSequencesFollowTheCompletionRule) {
  const std::string content = ContentWithoutTutorial();
  ExpectTapCases(
      {
          {"1,0", "autoplay level 0: not complete after 2 taps", 0},
          // Closing a roll takes its opening back; opening them in order then completes.
          {"1,1,0,1", "autoplay level 0: complete after 4 taps", 1},
          {"0,0,0,1", "autoplay level 0: complete after 4 taps", 1},
          {"0,5", "autoplay level 0: not complete after 1 taps (roll 5 cannot be reached)", 0},
      },
      [&](const std::string& taps) { return Autoplay("--content " + content + " " + taps); }, dir);
}

// One case per level template, so that the levels play in parallel.
class AutoplayLevelTest : public AutoplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoplayLevelTest, CompletesInItsContainerOrderOnly) {
  const std::string content = ContentWithoutTutorial();
  const int level = GetParam();
  const int rolls = RollCountsOfLevels(content).at(static_cast<std::size_t>(level));
  for (const bool reverse : {false, true}) {
    std::filesystem::remove_all(dir);
    Prefs::Open(dir.string())->SetInt("LevelNumber", level);
    std::string taps = "--taps ";
    for (int i = 0; i < rolls; ++i) taps += std::to_string(reverse ? rolls - 1 - i : i) + (i + 1 < rolls ? "," : "");
    const GameRun run = Autoplay("--content " + content + " " + taps);
    ASSERT_FALSE(run.lines.empty());
    const std::string prefix = "autoplay level " + std::to_string(level) + ": ";
    if (reverse) {
      // Reversed, a roll may lie buried under the strips opened before it, which ends the taps early.
      EXPECT_EQ(run.lines.back().rfind(prefix + "not complete after ", 0), 0u) << run.lines.back();
    } else {
      EXPECT_EQ(run.lines.back(), prefix + "complete after " + std::to_string(rolls) + " taps");
    }
  }
}

// Each roll's strip lies over the one opened before it, so that one cannot roll back: touching it again is
// refused (no animation starts) and the level still completes in its container order.
TEST_P(AutoplayLevelTest, EveryRollLiesOverTheOneOpenedBeforeIt) {
  const std::string content = ContentWithoutTutorial();
  const int level = GetParam();
  const int rolls = RollCountsOfLevels(content).at(static_cast<std::size_t>(level));
  std::filesystem::remove_all(dir);
  Prefs::Open(dir.string())->SetInt("LevelNumber", level);
  std::string taps = "--taps 0";
  for (int i = 1; i < rolls; ++i) taps += "," + std::to_string(i) + "," + std::to_string(i - 1);
  const GameRun run = Autoplay("--content " + content + " " + taps);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "autoplay level " + std::to_string(level) + ": complete after " +
                                  std::to_string(2 * rolls - 1) + " taps");
  EXPECT_EQ(CountLines(run, " haptic continuous start"), rolls) << "level " << level << ": a roll rolled back";
}

std::vector<int> LevelIndices() {
  std::vector<int> indices;
  const std::size_t count = RollCountsOfLevels(std::string(RULO_SOURCE_DIR) + "/content").size();
  for (std::size_t i = 0; i < count; ++i) indices.push_back(static_cast<int>(i));
  return indices;
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayLevelTest, ::testing::ValuesIn(LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param + 1); });

TEST_F(AutoplayTest, OnTheTutorialLevelOnlyTheFirstRollOpensFirst) {
  ExpectTapCases(
      {
          {"1,0", "autoplay level 0: not complete after 2 taps", 0},
          // The refused touch counts as a tap but opens nothing; then the container order completes.
          {"1,0,1", "autoplay level 0: complete after 3 taps", 1},
      },
      [&](const std::string& taps) { return Autoplay(taps); }, dir);
}

// The trace lines with one of these texts, without their frame numbers, in order.
std::vector<std::string> TraceTexts(const GameRun& run, const std::vector<std::string>& wanted) {
  std::vector<std::string> texts;
  for (const std::string& line : run.lines) {
    if (line.rfind("[trace] ", 0) != 0) continue;
    const std::string text = line.substr(line.find(' ', 8) + 1);
    if (std::find(wanted.begin(), wanted.end(), text) != wanted.end()) texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> AutoplayLines(const GameRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.lines)
    if (line.rfind("autoplay level ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST_F(AutoplayTest, ThreeLevelsInARowThroughTheLevelEndScreens) {
  const GameRun run = Autoplay("--levels 3");
  EXPECT_EQ(run.status, 0);
  const std::vector<int> rolls = RollCountsOfLevels(std::string(RULO_SOURCE_DIR) + "/content");
  std::vector<std::string> complete;
  for (int level = 0; level < 3; ++level)
    complete.push_back("autoplay level " + std::to_string(level) + ": complete after " +
                       std::to_string(rolls.at(static_cast<std::size_t>(level))) + " taps");
  EXPECT_EQ(AutoplayLines(run), complete);
  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("LevelNumber", -1), 3);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake", -1), 3);
  std::ifstream in(dir / "analytics.jsonl");
  int starts = 0, finishes = 0;
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json report = nlohmann::json::parse(line);
    starts += report["event"] == "GameStarted";
    finishes += report["event"] == "GameFinished";
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(finishes, 3);
  // Each level: created, played on the game screen, then the completion screen; the last one stays there.
  std::vector<std::string> expected;
  for (int level = 0; level < 3; ++level)
    expected.insert(expected.end(), {"GameCreate", "push Game", "push LevelEndCompleteAnimation"});
  EXPECT_EQ(TraceTexts(run, {"GameCreate", "push Game", "push LevelEndCompleteAnimation"}), expected);
  int presses = 0;
  for (const std::string& line : run.lines) presses += line.find("autoplay press ") != std::string::npos;
  EXPECT_EQ(presses, 2) << "nothing collected: the money screen passes on, one next-level press between levels";
}

// Three debug add-money presses before play collect 300; the level end then either loses the extra or
// claims it with a watched video at whatever multiplier the sweeping arrow gave.
TEST_F(AutoplayTest, CollectedMoneyIsKeptByLoseItAndMultipliedByAWatchedClaim) {
  const std::string addMoney =
      "--debug --before-play Button_DebugAddMoney,Button_DebugAddMoney,Button_DebugAddMoney ";
  const GameRun lost = Autoplay(addMoney);
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(AutoplayLines(lost), std::vector<std::string>{"autoplay level 0: complete after 2 taps"});
  EXPECT_EQ(CountLines(lost, "click Button_LevelEndMultiplyCollectedMoney_LoseIt"), 1);
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("TotalMoney", -1), 300);

  std::filesystem::remove_all(dir);
  const GameRun claimed = Autoplay(addMoney +
                                   "--level-end Button_LevelEndMultiplyCollectedMoney_Claim,Button_RewardedWatched,"
                                   "Button_LevelEndCompleteAnimation_NextLevel");
  EXPECT_EQ(claimed.status, 0);
  EXPECT_EQ(AutoplayLines(claimed), std::vector<std::string>{"autoplay level 0: complete after 2 taps"});
  EXPECT_EQ(CountLines(claimed, "click Button_RewardedWatched"), 1);
  const int total = Prefs::Open(dir.string())->GetInt("TotalMoney", -1);
  EXPECT_EQ(total % 300, 0) << total;
  EXPECT_GE(total / 300, 2);
  EXPECT_LE(total / 300, 5);
  EXPECT_EQ(TraceTexts(claimed, {"push LevelEndMultiplyCollectedMoney", "pop LevelEndMultiplyCollectedMoney",
                                 "push LevelEndCompleteAnimation"}),
            (std::vector<std::string>{"push LevelEndMultiplyCollectedMoney", "pop LevelEndMultiplyCollectedMoney",
                                      "push LevelEndCompleteAnimation"}));
}

TEST_F(AutoplayTest, TapsApplyToTheFirstLevelOnly) {
  // Refused touches on the tutorial level count as taps; the next level is played in container order.
  const GameRun run = Autoplay("--levels 2 --taps 1,0,1");
  const int secondLevelRolls = RollCountsOfLevels(std::string(RULO_SOURCE_DIR) + "/content").at(1);
  EXPECT_EQ(AutoplayLines(run), (std::vector<std::string>{"autoplay level 0: complete after 3 taps",
                                                          "autoplay level 1: complete after " +
                                                              std::to_string(secondLevelRolls) + " taps"}));
}

// A failed run, as a failed press of a script is; the name, a newline and a terminal escape in it, is printed
// escaped, so that it cannot forge a line of its own.
TEST_F(AutoplayTest, ALevelEndPressThatNeverComesFailsTheRun) {
  const GameRun run = Autoplay("--levels 2 --level-end 'Button_No\nSuch\x1b[2J'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(AutoplayLines(run),
            (std::vector<std::string>{"autoplay level 0: complete after 2 taps",
                                      "autoplay level 0: level end stopped waiting for Button_No\\nSuch\\x1b[2J"}));
  for (const std::string& line : run.lines) EXPECT_EQ(line.find_first_of("\x1b"), std::string::npos) << line;
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber", -1), 1);
}

// A wait counts the game's time, which stands still while the claim's video shows: it used to wait for ever at a
// full core. It now has the presses' deadline and fails the run saying why.
TEST_F(AutoplayTest, ALevelEndWaitWhileTheGameStandsStillFailsTheRun) {
  const GameRun run = Autoplay(
      "--debug --before-play Button_DebugAddMoney --level-end "
      "wait:2,Button_LevelEndMultiplyCollectedMoney_Claim,wait:0.5,Button_RewardedWatched");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(AutoplayLines(run),
            (std::vector<std::string>{
                "autoplay level 0: complete after 2 taps",
                "autoplay level 0: level end stopped waiting for wait:0.5 (the game's time did not move on)"}));
}

// A second run on saved progress: the level is failed, continued with a watched video (GameContinue, which
// clears IsGameStart) and then played out, as touch control lets a player.
TEST_F(AutoplayTest, ALevelContinuedAfterAFailIsPlayed) {
  ASSERT_EQ(Autoplay("").status, 0);
  ASSERT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber", -1), 1);
  const GameRun run =
      Autoplay("--debug --before-play Button_DebugGameFail,wait:5,Button_Continue,Button_RewardedWatched");
  EXPECT_EQ(run.status, 0);
  const int rolls = RollCountsOfLevels(std::string(RULO_SOURCE_DIR) + "/content").at(1);
  EXPECT_EQ(AutoplayLines(run),
            std::vector<std::string>{"autoplay level 1: complete after " + std::to_string(rolls) + " taps"});
  EXPECT_EQ(TraceTexts(run, {"GameFail", "GameContinue", "GameComplete"}),
            (std::vector<std::string>{"GameFail", "GameContinue", "GameComplete"}));
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber", -1), 2);
}

// A failed level left on its fail screen never gives play: the run fails with its line, nothing is played.
TEST_F(AutoplayTest, PlayThatNeverStartsFailsTheRun) {
  const GameRun run = Autoplay("--debug --before-play Button_DebugGameFail");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(AutoplayLines(run),
            std::vector<std::string>{"autoplay level 0: not complete after 0 taps (play did not start)"});
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber", -1), 0);
}

// The first tap frame of a trace line starting with this text, or -1.
int FirstTraceFrameStarting(const GameRun& run, const std::string& text) {
  for (const std::string& line : run.lines) {
    if (line.rfind("[trace] ", 0) != 0) continue;
    const std::size_t space = line.find(' ', 8);
    if (line.compare(space + 1, text.size(), text) == 0) return std::stoi(line.substr(8, space - 8));
  }
  return -1;
}

TEST_F(AutoplayTest, ALevelEndWaitHoldsTheNextPress) {
  const GameRun run = Autoplay("--levels 2 --level-end wait:6,Button_LevelEndCompleteAnimation_NextLevel");
  EXPECT_EQ(run.status, 0);
  const std::vector<int> rolls = RollCountsOfLevels(std::string(RULO_SOURCE_DIR) + "/content");
  EXPECT_EQ(AutoplayLines(run), (std::vector<std::string>{"autoplay level 0: complete after " +
                                                              std::to_string(rolls.at(0)) + " taps",
                                                          "autoplay level 1: complete after " +
                                                              std::to_string(rolls.at(1)) + " taps"}));
  // After the last tap: 3 s before the result, then the wait of 6 s; the button itself takes a press after 2 s.
  const int lastTap = FirstTraceFrameStarting(run, "autoplay tap roll " + std::to_string(rolls.at(0) - 1) + " ");
  const int press = FirstTraceFrameStarting(run, "autoplay press Button_LevelEndCompleteAnimation_NextLevel ");
  ASSERT_GT(lastTap, 0);
  EXPECT_GE(press - lastTap, (3 + 6) * 60);
}

}  // namespace
}  // namespace rulo
