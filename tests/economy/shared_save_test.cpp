// Two games on one save. This test's scene is instance B, held at its level's start (as if stopped)
// while instance A, the real game binary, plays two levels and claims their money; then B plays on,
// completes and claims. Neither loses what the other stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/level_templates.h"
#include "core/m_level.h"
#include "economy/economy_fixture.h"
#include "platform/data/prefs.h"
#include "puzzle/level.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

class SharedSaveTest : public testing::EconomyTest {
 protected:
  ~SharedSaveTest() override {
    engine.reset();
    Prefs::SetCurrent(nullptr);
    prefs.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir = testing::UniqueTempDir("rulo-shared-save");
};

TEST_F(SharedSaveTest, AGameThatWaitedKeepsTheOtherGamesProgressAndMoneyAndAddsItsOwn) {
  prefs = Prefs::Open(dir.string());
  ASSERT_TRUE(prefs->IsPersistent());
  Prefs::SetCurrent(prefs);
  engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  M_Level* level = Make<M_Level>("M_Level", [](M_Level& m) { m.LevelPrefabs = testing::LevelTemplates(12); });
  M_Money* money = MakeMoney();
  Advance(0.6f);
  ASSERT_EQ(level->CurrentLevel->Object().Name(), "Level_0");

  // A: two levels, one a run, 300 collected in each and claimed with a watched video.
  for (int run = 0; run < 2; ++run) {
    const testing::GameRun a = testing::RunGame(
        "--headless --debug --autoplay --levels 1 --before-play "
        "Button_DebugAddMoney,Button_DebugAddMoney,Button_DebugAddMoney --level-end "
        "Button_LevelEndMultiplyCollectedMoney_Claim,Button_RewardedWatched --data-dir " + dir.string());
    ASSERT_EQ(a.status, 0) << (a.lines.empty() ? "" : a.lines.back());
  }
  int levelAfterA = 0, moneyAfterA = 0;
  {
    auto look = Prefs::Open(dir.string());
    levelAfterA = look->GetInt("LevelNumber");
    moneyAfterA = look->GetInt("TotalMoney");
  }
  ASSERT_EQ(levelAfterA, 2);
  ASSERT_GE(moneyAfterA, 1200);

  // B resumes: collects 300, completes its level and claims at x4, as the multiplier screen stores a
  // claim (the whole total at once, then the count-up's last step).
  logLines.clear();
  for (int i = 0; i < 3; ++i) money->AddMoneyCollectedInTheGame(100);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  M_Money::TotalMoney(1200);
  money->SetTotalMoney(1200);

  auto stored = Prefs::Open(dir.string());
  EXPECT_EQ(stored->GetInt("LevelNumber"), 2) << "progress keeps the further of the two";
  EXPECT_EQ(stored->GetInt("LevelNumberFake"), 2);
  EXPECT_EQ(stored->GetInt("TotalMoney"), moneyAfterA + 1200) << "both games' money is added";
  EXPECT_EQ(M_Money::TotalMoney(), 1200) << "B's purse counts on from its own total";
  EXPECT_EQ(M_Level::LevelNumber(), 2) << "B plays on from the further progress";
  EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                          [](const std::string& line) { return line.find("another instance") != std::string::npos; }),
            1);
}

}  // namespace
}  // namespace rulo
