#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_config.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/settings.h"
#include "economy/feedback_moments.h"
#include "economy/m_ads.h"
#include "economy/m_money.h"
#include "economy/m_upgrade.h"
#include "platform/base/log.h"
#include "platform/input/gestures.h"
#include "puzzle/level.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

// The real content, booted in-process the way the headless frontend runs it.
class GameBootTest : public ::testing::Test {
 protected:
  GameBootTest() {
    dir = testing::UniqueTempDir("rulo-game-boot");
    options.headless = true;
    options.trace = true;
    options.dataDir = dir.string();
    SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  ~GameBootTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    M_Config::DebugFromCommandLine = false;
    std::filesystem::remove_all(dir);
  }
  // Frames until play has started (the game scene loads in the background first).
  void RunUntilStarted(app::Session& session) {
    for (int i = 0; i < 5000 && !session.ExitCode() && !M_Observer::IsGameStart; ++i) session.Frame(1.0f / 60.0f);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& line : traces) events.push_back(line.substr(line.find(' ', 8) + 1));
    return events;
  }
  int Frame(std::size_t i) const { return std::stoi(traces[i].substr(8)); }

  std::filesystem::path dir;
  app::Options options;
  std::vector<std::string> traces;
};

TEST_F(GameBootTest, TheBootSceneLoadsTheGameAndTheFirstLevelStartsASecondLater) {
  M_Observer::IsGameStart = false;
  app::Session session(options);
  ASSERT_TRUE(session.Boot());
  RunUntilStarted(session);
  ASSERT_FALSE(session.ExitCode().has_value());
  // The menu flow answers GameReady with the main menu and GameStart with the game screen.
  ASSERT_EQ(Events(), (std::vector<std::string>{"seed 1", "GameCreate", "GameReady", "push MainMenu", "GameStart",
                                                "pop MainMenu", "push Game"}));
  // 0.5 s of curtain wait, then the level's own 0.5 s after its first frame (line 0 is the seed).
  EXPECT_NEAR(Frame(2) - Frame(1), 62, 2);
  EXPECT_EQ(Frame(4), Frame(2));
  ASSERT_NE(M_Level::I()->CurrentLevel.Get(), nullptr);
  EXPECT_EQ(M_Level::I()->CurrentLevel->Object().Name(), "Level_01");
  for (int i = 0; i < 40; ++i) session.Frame(1.0f / 60.0f);
  EXPECT_EQ(session.GetEngine().Find("LevelLoadingCont"), nullptr);  // the curtain slid away
  EXPECT_EQ(session.GetEngine().Find("DebugMarkers"), nullptr);
  EXPECT_EQ(session.GetEngine().Time().targetFrameRate, 60);
}

// Handlers on the game's static events, which outlive every object and every session.
std::vector<std::pair<const char*, std::size_t>> StaticEventHandlers() {
  return {{"OnGameCreate", M_Observer::OnGameCreate.Count()},
          {"OnGameReady", M_Observer::OnGameReady.Count()},
          {"OnGameStart", M_Observer::OnGameStart.Count()},
          {"OnGameFail", M_Observer::OnGameFail.Count()},
          {"OnGameComplete", M_Observer::OnGameComplete.Count()},
          {"OnGameRetry", M_Observer::OnGameRetry.Count()},
          {"OnGameContinue", M_Observer::OnGameContinue.Count()},
          {"OnGameNextLevel", M_Observer::OnGameNextLevel.Count()},
          {"FingerDown", Gestures::FingerDown.Count()},
          {"FingerUp", Gestures::FingerUp.Count()},
          {"DragBegin", Gestures::DragBegin.Count()},
          {"DragMove", Gestures::DragMove.Count()},
          {"FingerStationary", Gestures::FingerStationary.Count()},
          {"TotalMoneyChanged", M_Money::TotalMoneyChanged.Count()},
          {"OnMoneyDecrease", M_Money::OnMoneyDecrease.Count()},
          {"OnNoMoney", M_Money::OnNoMoney.Count()},
          {"OnUpgradeSuccessful", M_Upgrade::OnUpgradeSuccessful.Count()},
          {"OnRewardedAvaileableChanged", M_Ads::OnRewardedAvaileableChanged.Count()},
          {"FakeLevelNumberChanged", M_Level::FakeLevelNumberChanged.Count()},
          {"Raised", FeedbackMoments::Raised.Count()},
          {"Music.Changed", Settings::Music.Changed.Count()}};
}

TEST_F(GameBootTest, EverySubscriptionOfTheGameEndsWithTheSession) {
  M_Observer::IsGameStart = false;
  {
    app::Session session(options);
    ASSERT_TRUE(session.Boot());
    RunUntilStarted(session);
    ASSERT_TRUE(M_Observer::IsGameStart);
    // Some of them are heard while the game runs: the hub on all eight, the rolls' control on fingers.
    for (const auto& [name, count] : StaticEventHandlers()) {
      const std::string_view event(name);
      if (event.rfind("OnGame", 0) == 0 || event == "FingerUp") {
        EXPECT_GT(count, 0u) << name;
      }
    }
  }
  for (const auto& [name, count] : StaticEventHandlers()) EXPECT_EQ(count, 0u) << name << " kept a handler";
}

TEST_F(GameBootTest, DebugOnTheCommandLineKeepsTheDebugObjects) {
  M_Observer::IsGameStart = false;
  options.debug = true;
  app::Session session(options);
  ASSERT_TRUE(session.Boot());
  RunUntilStarted(session);
  EXPECT_NE(session.GetEngine().Find("DebugMarkers"), nullptr);
}

}  // namespace
}  // namespace rulo
