// The screens through the real content and the built binary: presses by name go through the pointer
// path as a player's taps would, and what they change is read back from the settings store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/prefs.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::RunGame;

// Each test has its own data folder. Store writes settings before a run, Play runs the game on
// them, and Stored reads back what the run left, opening the store anew each time.
class PressByNameTest : public ::testing::Test {
 protected:
  // The folder has to exist before the first run, as some tests put a store or a script in it
  // beforehand.
  PressByNameTest() { std::filesystem::create_directories(dir); }
  ~PressByNameTest() override { std::filesystem::remove_all(dir); }

  void Store(const std::string& key, int value) {
    auto prefs = Prefs::Open(dir.string());
    prefs->SetInt(key, value);
  }
  // The fallback of -1 differs from both flag values, so a key that was never written fails a
  // check for 0 as well as one for 1.
  int Stored(const std::string& key, int fallback = -1) const { return Prefs::Open(dir.string())->GetInt(key, fallback); }
  // The arguments come last, so a test can add further options after --autoplay. Debug buttons are
  // absent unless --debug is among them.
  testing::GameRun Play(const std::string& args) {
    return RunGame("--headless --data-dir " + dir.string() + " --autoplay " + args);
  }

  std::filesystem::path dir = testing::UniqueTempDir("rulo-press");
};

TEST_F(PressByNameTest, TheMusicSwitchInTheSettingsStoresItsFlag) {
  const testing::GameRun run = Play("--before-play Button_Settings,SliderToogleMusic,Button_BackScreen");
  EXPECT_EQ(run.status, 0);
  // Three presses came before play, yet the count is 2: they are not counted as the level's taps.
  EXPECT_THAT(run.lines, Contains("autoplay level 0: complete after 2 taps"));
  EXPECT_EQ(Stored("IsMusicActive"), 1);
  // The switch next to it was not touched; its 0 has to be in the store, since a missing key would
  // read as -1.
  EXPECT_EQ(Stored("IsSoundFxActive"), 0);
}

// The settings card's rows are placed by layout groups; every control stays where the card always had it (the
// centres at the reference layout, 720 x 1280, card centred: x 360 + card x, y 640 + card y from the bottom).
TEST_F(PressByNameTest, EveryControlOfTheSettingsCardIsPressedWhereItAlwaysWas) {
  // A window of exactly the reference size makes pointer positions equal layout positions. The
  // music switch at 550 840, for example, sits at card x 190, card y 200.
  const testing::GameRun run = Play("--window 720x1280 --trace --before-play Button_Settings,SliderToogleMusic,"
                                    "SliderToogleSoundFX,SliderToogleVibration,Button_GDPR,Button_RestorePurchase,"
                                    "Button_BackScreen");
  EXPECT_EQ(run.status, 0);
  for (const char* press : {"press SliderToogleMusic at 550 840", "press SliderToogleSoundFX at 550 720",
                            "press SliderToogleVibration at 550 600", "press Button_GDPR at 360 450",
                            "press Button_RestorePurchase at 360 330", "press Button_BackScreen at 630 1010"})
    EXPECT_THAT(run.lines, Contains(HasSubstr(press)));
  // These two buttons leave no flag to read back, so their log lines are the proof that the press
  // arrived.
  EXPECT_THAT(run.lines, Contains(HasSubstr("Click GDPR button")));
  EXPECT_THAT(run.lines, Contains(HasSubstr("Click RestorePurchase button")));
  for (const char* key : {"IsMusicActive", "IsSoundFxActive", "IsHapticActive"}) EXPECT_EQ(Stored(key), 1) << key;
}

TEST_F(PressByNameTest, ASpeedPurchaseInTheShopStoresTheLevelAndTakesTheFirstCost) {
  Store("TotalMoney", 1000);
  const testing::GameRun run = Play("--trace --before-play Button_Shop,Button_UpgradeSystem_Speed,Button_BackScreen");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Stored("Speed"), 1);
  // The total must be exactly 900, so the level played after the purchase may not add to it.
  EXPECT_EQ(Stored("TotalMoney"), 1000 - 100);  // the game scene's first Speed cost
  EXPECT_THAT(run.lines, Contains(HasSubstr(" click Button_UpgradeSystem_Speed")));
  EXPECT_THAT(run.lines, Contains(HasSubstr(" pop Shop")));
}

TEST_F(PressByNameTest, ThreeDebugAddMoneyPressesStoreThreeHundred) {
  // Three presses of 100 each. Naming the same button repeatedly must press it each time.
  const testing::GameRun run = RunGame("--headless --debug --data-dir " + dir.string() +
                                       " --autoplay --before-play Button_DebugAddMoney,Button_DebugAddMoney,Button_DebugAddMoney");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Stored("TotalMoney"), 300);
}

TEST_F(PressByNameTest, AVideoUpgradeRaisesTheLevelAndKeepsTheTotal) {
  Store("TotalMoney", 40);  // too little for the first Speed level: a video is offered once one is ready
  // The wait:5 entry is a pause among the names, giving the video time to become ready before the
  // upgrade is pressed.
  const testing::GameRun run =
      Play("--trace --before-play Button_Shop,wait:5,Button_UpgradeSystem_Speed,Button_RewardedWatched,Button_BackScreen");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Stored("Speed"), 1);
  // Paid for by the video: the level rises while the 40 stay.
  EXPECT_EQ(Stored("TotalMoney"), 40);
  EXPECT_THAT(run.lines, Contains(HasSubstr(" click Button_RewardedWatched")));
}

TEST_F(PressByNameTest, AnObjectThatNeverTakesAPressStopsTheRun) {
  // Without --debug the debug buttons are gone.
  const testing::GameRun run = Play("--before-play Button_DebugAddMoney");
  // A press that cannot be made ends the run with status 1, although the option itself was well
  // formed.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.lines, Contains("[error] cannot press Button_DebugAddMoney"));
  EXPECT_EQ(Stored("TotalMoney"), 0);
}

TEST_F(PressByNameTest, TheTraceShowsTheGameScreenAfterGameStart) {
  const testing::GameRun run = RunGame("--headless --trace --frames 90 --data-dir " + dir.string());
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> events;
  // Strips the prefix and the word after it. The prefix is 8 characters long, so the search from 8
  // finds the space behind that word: "[trace] 1.5 push Game" becomes "push Game".
  for (const std::string& line : run.lines)
    if (line.rfind("[trace] ", 0) == 0) events.push_back(line.substr(line.find(' ', 8) + 1));
  EXPECT_THAT(events, ::testing::IsSupersetOf({"GameStart", "pop MainMenu", "push Game"}));
  // IsSupersetOf ignores order, so the order is checked separately: "push Game" is looked for from
  // GameStart onwards, and an earlier one would not count.
  const auto start = std::find(events.begin(), events.end(), "GameStart");
  ASSERT_NE(start, events.end());
  EXPECT_NE(std::find(start, events.end(), "push Game"), events.end());
}

TEST_F(PressByNameTest, AScriptLinePressesByNameAtItsTime) {
  // The stream is a temporary, closed at the end of the statement, so the script is complete on
  // disk before the game reads it.
  const std::filesystem::path script = dir / "press.script";
  std::ofstream(script) << "# open the settings, tap the sound switch, go back\n"
                           "1.5 press Button_Settings\n"
                           "2 press SliderToogleSoundFX\n"
                           "2.5 press Button_BackScreen\n";
  const testing::GameRun run =
      RunGame("--headless --trace --frames 200 --data-dir " + dir.string() + " --script " + script.string());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Stored("IsSoundFxActive"), 1);
  EXPECT_THAT(run.lines, Contains(HasSubstr(" pop Settings")));

  // Opening the file again empties it, so the earlier presses are gone.
  std::ofstream(script) << "1 press Button_Nowhere\n";
  // Many more frames than above, to leave time for the game to give up on a name that never
  // appears.
  const testing::GameRun failed =
      RunGame("--headless --frames 2000 --data-dir " + dir.string() + " --script " + script.string());
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.lines, Contains("[error] cannot press Button_Nowhere"));
}

}  // namespace
}  // namespace rulo
