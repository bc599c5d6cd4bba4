// The level-end screens on the game's own templates, driven the way a player drives them: the flow
// pushes them on GameComplete and every button is pressed through the pointer path.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/shared/autoplay_level_end.h"
#include "app/shared/press_by_name.h"
#include "core/game_fixture.h"
#include "core/m_data.h"
#include "core/m_level.h"
#include "economy/m_ads.h"
#include "economy/m_haptic.h"
#include "economy/m_money.h"
#include "platform/input/gestures.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/ui/ui_animation.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "ui/level_end_cheers.h"
#include "ui/level_end_complete_animation_screen.h"
#include "ui/level_end_multiply_collected_money_screen.h"
#include "ui/level_end_unlock_screen.h"
#include "ui/m_menu.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Builds the managers the level-end flow needs and loads the game's real content. It records trace
// lines and counts GameCreate events, so a test can check both the screens shown and the end of
// the flow. Tests drive it with Complete, Press and Answer, and move time on with Frames and
// Advance.
class LevelEndScreensTest : public testing::GameTest {
 protected:
  LevelEndScreensTest() {
    engine->Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
    Make<M_Observer>("M_Game");
    Make<M_Haptic>("M_Haptic");
    Make<M_Money>("M_Money");
    // The panel starts inactive, so a test can tell from its active state that pressing a button
    // has asked for a rewarded video.
    panel = engine->CreateObject("RewardedAdsContainer");
    panel->SetActive(false);
    Make<M_Ads>("M_Ads", [&](M_Ads& ads) { ads.RewardedAdsContainer = Handle<GameObject>(panel); });
    Make<M_Data>("M_Data", [&](M_Data& data) {
      data.UnlockSystemData = engine->Service<Content>().Load<UnlockSystemData>("data/UnlockSystemData.json");
    });
    auto canvas = engine->CreateDetached("Canvas");
    canvas->AddComponent<UiCanvas>();
    canvas->AddComponent<CanvasScalar>();
    GameObject* root = engine->Attach(canvas, nullptr);
    Make<UIManager>("UIManager", [&](UIManager& m) {
      m.rootLayer = Handle<GameObject>(root);
      m.resourceTemplateDirectory = "screens";
    });
    Make<M_Menu>("M_Menu");
    M_Observer::OnGameCreate.Add(this, &LevelEndScreensTest::CountCreate);
    SetTraceEnabled(true);
    SetTraceSink([this](std::string_view line) {
      const std::string text(line);
      // Cuts after the second space: "[trace] 12 push X" becomes "push X", whatever the length of
      // the frame number.
      traces.push_back(text.substr(text.find(' ', text.find(' ') + 1) + 1));  // drop "[trace] <frame> "
    });
    Frames(1);
    // After the hub's GameCreate of the first frame: the level manager here only keeps the numbers, and a
    // GameCreate at the end of the flow is where a test stops (it has no levels to build).
    Make<M_Level>("M_Level");
    // Both records are emptied last, so what the set-up itself raised or traced does not count in
    // a test.
    creates = 0;
    traces.clear();
  }
  // The trace sink and the event both hold a pointer to this fixture. They must be released here,
  // or the next trace line or GameCreate would reach a destroyed object.
  ~LevelEndScreensTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    M_Observer::OnGameCreate.Remove(this, &LevelEndScreensTest::CountCreate);
  }
  void CountCreate() { ++creates; }

  // Waits out the rewarded video's first reload, so that the offers can be taken.
  void VideoReady() {
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on and
    // fails at the end.
    Advance(5.1f);
    ASSERT_TRUE(M_Ads::I()->IsRewardedAvaileable);
  }
  void Complete() { M_Observer::RaiseIfHandled(M_Observer::OnGameComplete); }
  // An empty stack reads as an empty string, which is how a test sees that the flow has closed its
  // last screen.
  std::string TopScreen() const {
    const ScreenUI* top = UIManager::I()->GetTopScreen();
    return top ? top->id()->ToString() : "";
  }
  template <class T>
  T* Screen(const ScreenUI::Id& id) {
    return UIManager::I()->GetScreen<T>(id);
  }
  // Presses the named button where a finger would: false when nothing there takes the press.
  bool Press(std::string_view name) {
    const std::optional<Vec2> at = app::PressPoint(*engine, std::string(name));
    if (!at) return false;
    // Down and up go in on separate frames, so each successful Press also moves the game on by two
    // frames. When no press point is found, nothing is pushed and no frame runs.
    engine->Service<PointerInput>().Push({PointerEvent::Kind::Down, 0, *at});
    Frames(1);
    engine->Service<PointerInput>().Push({PointerEvent::Kind::Up, 0, *at});
    Frames(1);
    return true;
  }
  // The rewarded-video panel's answer.
  void Answer(bool watched) { M_Ads::OnRewardedReturn.Raise(watched); }
  LevelEndMultiplyCollectedMoneyScreen* MoneyScreen() {
    return Screen<LevelEndMultiplyCollectedMoneyScreen>(ScreenIds::LevelEndMultiplyCollectedMoney);
  }
  // Holds the arrow at a playing time of its sweep.
  void HoldArrow(float playTime) {
    UiAnimation* arrow = MoneyScreen()->arrowAnimator.Get();
    // The speed goes to zero first, so the frames that follow leave the arrow at the sought time.
    // The tests run a frame after this before they read the multiplier, because the screen picks
    // it up from the arrow's new position.
    arrow->SetSpeed(0);
    arrow->Seek(playTime);
  }
  // The placeholder makes an unset label show up as a readable mismatch in a text comparison.
  std::string Text(const Handle<UiLabel>& label) { return label ? label->Text() : "<none>"; }

  GameObject* panel = nullptr;
  std::vector<std::string> traces;
  int creates = 0;
};

// No frame runs between Complete and the checks, so the money screen must be pushed and popped
// inside the same event. The trace is what proves it was there at all, since the stack shows only
// the completion screen afterwards.
TEST_F(LevelEndScreensTest, NothingCollectedPassesOnWithinThePush) {
  Complete();
  EXPECT_EQ(TopScreen(), "LevelEndCompleteAnimation");
  const std::vector<std::string> expected = {"push LevelEndMultiplyCollectedMoney", "pop LevelEndMultiplyCollectedMoney",
                                             "push LevelEndCompleteAnimation"};
  std::vector<std::string> changes;
  // The sink keeps every trace line, so only the pushes and pops are picked out for the
  // comparison.
  for (const std::string& t : traces)
    if (t.rfind("push ", 0) == 0 || t.rfind("pop ", 0) == 0) changes.push_back(t);
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(M_Money::TotalMoney(), 0);
}

TEST_F(LevelEndScreensTest, ClaimAtFiveTimesCountsToFiveHundredWithAtMostFourHundredCoins) {
  VideoReady();
  M_Money::I()->AddMoneyCollectedInTheGame(100);
  Complete();
  ASSERT_EQ(TopScreen(), "LevelEndMultiplyCollectedMoney");
  LevelEndMultiplyCollectedMoneyScreen* screen = MoneyScreen();
  EXPECT_EQ(Text(screen->MoneyCollectedInTheGameInfoText), "100");
  Frames(2);
  HoldArrow(0.8f);  // the middle of the sweep: x = 0
  Frames(1);
  EXPECT_EQ(screen->claimMultiplier, 5);
  EXPECT_EQ(Text(screen->ClaimText), "Claim 5x");

  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_Claim"));
  // While the video is asked for, its panel is shown and game time stands still. Answer then
  // raises the result the screen is waiting for.
  EXPECT_TRUE(panel->ActiveSelf());
  EXPECT_EQ(engine->Time().timeScale, 0);
  Answer(true);
  // The buttons are hidden as soon as the count starts, so the same money cannot be claimed again
  // while it runs.
  EXPECT_FALSE(screen->buttonContainer->ActiveSelf());

  std::size_t coins = 0;
  int frames = 0;
  std::set<std::string> labels;
  // The limit of 400 frames ends the loop even if the screen never finishes; the checks below then
  // fail instead of the test hanging.
  while (TopScreen() == "LevelEndMultiplyCollectedMoney" && frames < 400) {
    Frames(1);
    ++frames;
    // The frame just run may have closed the screen, so the loop must stop before reading through
    // the pointer taken earlier.
    if (TopScreen() != "LevelEndMultiplyCollectedMoney") break;
    EXPECT_LE(screen->CoinCount(), coins + 1) << "at most one coin a frame";
    coins = screen->CoinCount();
    labels.insert(Text(screen->MoneyCollectedInTheGameInfoText));
  }
  EXPECT_GT(coins, 0u);
  // The budget is 100 x (5 - 1) = 400 coins. With at most one coin a frame the count may stay well
  // below that.
  EXPECT_LE(coins, 400u);
  EXPECT_TRUE(labels.count("500"));
  EXPECT_EQ(M_Money::TotalMoney(), 500) << "the total held the 100 already and rises by 400";
  EXPECT_EQ(TopScreen(), "LevelEndCompleteAnimation");
  // 0.75 s count, 0.5 s wait, 1.5 s total count, 0.5 s punch.
  EXPECT_NEAR(frames, 3.25f * 60, 4);
}

// The claimed total is stored whole when the claim starts; the count-up on screen and the HUD's
// events still rise step by step to it, and nothing announces a decrease.
class TotalWatcher : public Component {
 public:
  std::vector<int> announced;
  int decreases = 0;

 protected:
  // Each Add here has its Remove in OnDestroyed. The events are static and hold a pointer to this
  // component, so they must not keep it past its life.
  void OnCreated() override {
    M_Money::TotalMoneyChanged.Add(this, &TotalWatcher::Changed);
    M_Money::OnMoneyDecrease.Add(this, &TotalWatcher::Decrease);
  }
  void OnDestroyed() override {
    M_Money::TotalMoneyChanged.Remove(this, &TotalWatcher::Changed);
    M_Money::OnMoneyDecrease.Remove(this, &TotalWatcher::Decrease);
  }

 private:
  // Totals are kept in the order they arrive, which lets the test check that they never go down.
  void Changed(int total) { announced.push_back(total); }
  void Decrease() { ++decreases; }
};

TEST_F(LevelEndScreensTest, AClaimIsStoredWholeAtOnceWhileTheCountUpShowsItArriving) {
  VideoReady();
  // The 1000 is written straight to the store. Adding the collected 100 makes 1100 before the
  // claim, and 5x adds 100 x 4 more, which gives the 1500 expected below.
  prefs->SetInt("TotalMoney", 1000);
  M_Money::I()->AddMoneyCollectedInTheGame(100);
  Complete();
  ASSERT_EQ(TopScreen(), "LevelEndMultiplyCollectedMoney");
  Frames(2);
  HoldArrow(0.8f);  // 5x
  Frames(1);
  // The watcher is made after the 100 was added and before the claim, so its list holds only what
  // the claim announces.
  auto* watcher = Make<TotalWatcher>("TotalWatcher");
  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_Claim"));
  Answer(true);
  EXPECT_EQ(M_Money::TotalMoney(), 1500) << "stored in full the moment the claim starts";
  EXPECT_TRUE(watcher->announced.empty()) << "the HUD still shows the old total until the count starts";

  // The stored total is checked after each frame, because a partial sum written during the count
  // would be gone again by the end.
  for (int frames = 0; TopScreen() == "LevelEndMultiplyCollectedMoney" && frames < 400; ++frames) {
    Frames(1);
    ASSERT_EQ(M_Money::TotalMoney(), 1500) << "never a partial total in the store";
  }
  // The total counts up over 1.5 s, about 90 frames, so more than 30 announcements tell a gradual
  // count from a single jump.
  ASSERT_GT(watcher->announced.size(), 30u) << "the HUD counts up step by step";
  EXPECT_TRUE(std::is_sorted(watcher->announced.begin(), watcher->announced.end()));
  EXPECT_GE(watcher->announced.front(), 1100) << "counted from the total before the claim";
  EXPECT_LT(watcher->announced.front(), 1200);
  EXPECT_EQ(watcher->announced.back(), 1500);
  EXPECT_EQ(watcher->decreases, 0);
}

// The multiplier stays 1 until the arrow has been in a zone. The claim then adds 100 x (1 - 1) =
// 0, so the total remains 100, but the flow still moves on.
TEST_F(LevelEndScreensTest, AFreshArrowOutsideTheZonesClaimsNothingMore) {
  VideoReady();
  M_Money::I()->AddMoneyCollectedInTheGame(100);
  Complete();
  HoldArrow(0);  // x = -350: no zone yet
  Frames(1);
  EXPECT_EQ(MoneyScreen()->claimMultiplier, 1);
  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_Claim"));
  Answer(true);
  // Longer than the 3.25 s that a full claim takes, so the screen has had time to finish.
  Advance(3.5f);
  EXPECT_EQ(TopScreen(), "LevelEndCompleteAnimation");
  EXPECT_EQ(M_Money::TotalMoney(), 100);
}

// Losing it needs no video, so the test does not wait for one. The 100 was already in the total
// when it was collected; only the extra is given up.
TEST_F(LevelEndScreensTest, LoseItKeepsTheTotalAndMovesOn) {
  M_Money::I()->AddMoneyCollectedInTheGame(100);
  Complete();
  Frames(2);
  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_LoseIt"));
  EXPECT_EQ(TopScreen(), "LevelEndCompleteAnimation");
  // Waits longer than a whole claim count, so that a late change to the total would still be seen.
  Advance(4);
  EXPECT_EQ(M_Money::TotalMoney(), 100);
}

// A declined video must undo what asking for it did: time runs again, the buttons stay and the
// total is unchanged. The second press shows that the claim was not used up.
TEST_F(LevelEndScreensTest, ACancelledVideoLeavesTheArrowSweepingAndTheClaimOpen) {
  VideoReady();
  M_Money::I()->AddMoneyCollectedInTheGame(100);
  Complete();
  Frames(2);
  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_Claim"));
  Answer(false);
  EXPECT_EQ(engine->Time().timeScale, 1);
  LevelEndMultiplyCollectedMoneyScreen* screen = MoneyScreen();
  GameObject& arrow = screen->arrowAnimator->Object();
  const float before = arrow.LocalPosition().x;
  Frames(10);
  EXPECT_NE(arrow.LocalPosition().x, before) << "the arrow keeps sweeping";
  EXPECT_TRUE(screen->buttonContainer->ActiveSelf());
  ASSERT_TRUE(Press("Button_LevelEndMultiplyCollectedMoney_Claim"));
  EXPECT_TRUE(panel->ActiveSelf()) << "the claim can be tried again";
  EXPECT_EQ(M_Money::TotalMoney(), 100);
}

TEST_F(LevelEndScreensTest, TheCheerGrowsAfterItsPauseAndTheNextLevelButtonAfterTwoSeconds) {
  Complete();
  ASSERT_EQ(TopScreen(), "LevelEndCompleteAnimation");
  auto* screen = Screen<LevelEndCompleteAnimationScreen>(ScreenIds::LevelEndCompleteAnimation);
  GameObject* button = engine->Find("Button_LevelEndCompleteAnimation_NextLevel");
  ASSERT_TRUE(button);
  // Just short of the two seconds, so the button must still be at scale 0; 0.6 s later it must
  // have reached full size.
  Advance(1.95f);
  EXPECT_EQ(button->LocalScale().x, 0);
  // PressPoint only looks for a place to press. Using it instead of Press sends no input and keeps
  // the timings below undisturbed.
  EXPECT_FALSE(app::PressPoint(*engine, "Button_LevelEndCompleteAnimation_NextLevel"))
      << "a button at scale 0 takes no press";
  EXPECT_EQ(screen->GreetingText->Object().LocalScale().x, 0);
  Advance(0.6f);
  EXPECT_NEAR(button->LocalScale().x, 1, 1e-4);
  const std::string cheer = screen->GreetingText->Text();
  EXPECT_NE(std::find(level_end::kCheers.begin(), level_end::kCheers.end(), cheer), level_end::kCheers.end()) << cheer;
  // About 3.05 s after the screen opened the cheer is near its largest size, 1.5, and one second
  // later it is back near 1.25.
  Advance(0.5f);
  EXPECT_NEAR(screen->GreetingText->Object().LocalScale().x, 1.5f, 0.05f);
  Advance(1);
  EXPECT_NEAR(screen->GreetingText->Object().LocalScale().x, 1.25f, 0.05f) << "then it breathes down to 1.25";

  // Checked before the press, so the one GameCreate counted below can only come from the button.
  EXPECT_EQ(creates, 0);
  ASSERT_TRUE(Press("Button_LevelEndCompleteAnimation_NextLevel"));
  EXPECT_EQ(creates, 1) << "the end of the flow creates the next level";
  EXPECT_EQ(TopScreen(), "");
}

// Opens the unlock screen directly instead of reaching it through the flow, so a test can choose
// the level it stands for.
class UnlockScreenTest : public LevelEndScreensTest {
 protected:
  LevelEndUnlockScreen* Open(int levelNumber) {
    // The level number has to be set before the push, because the screen opens on the share that
    // belongs to that level.
    M_Level::LevelNumber(levelNumber);
    UIManager::I()->QueuePush(ScreenIds::LevelEndUnlock);
    return Screen<LevelEndUnlockScreen>(ScreenIds::LevelEndUnlock);
  }
  // A handle without an object counts as not shown.
  static bool Shown(const Handle<GameObject>& button) { return button && button->ActiveSelf(); }
};

// With five levels to fill, level 1 ends at 0.2 and can offer a faster fill. Level 4 ends at 0.8,
// where one more level would complete the item, so there is no offer, and level 5 unlocks.
TEST_F(UnlockScreenTest, TheShareOfTheLevelFillsAndTheButtonsFitWhatRemains) {
  VideoReady();
  // The game's first item fills over 5 levels.
  const struct {
    int level;
    const char* percent;
    bool offers;
    bool unlocks;
  } cases[] = {
      {1, "20% completed!", true, false},
      {4, "80% completed!", false, false},
      {5, "100% completed!", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    LevelEndUnlockScreen* screen = Open(c.level);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(Shown(screen->Button_LevelEndUnlock_NextLevel)) << "no buttons while filling";
    EXPECT_FALSE(Shown(screen->Button_LevelEndUnlock_FillFaster));
    // 0.8 s is enough for the fill to end and, when nothing is unlocked, for the buttons to
    // appear.
    Advance(0.8f);
    EXPECT_EQ(screen->PercentText->Text(), c.percent);
    EXPECT_EQ(screen->GodLight->ActiveSelf(), c.unlocks);
    if (c.unlocks) {
      EXPECT_FALSE(Shown(screen->Button_LevelEndUnlock_NextLevel)) << "the burst plays first";
      // An unlock adds its burst before the buttons, so this case needs another 1.1 s. The stroke
      // has then grown to about 1.3.
      Advance(1.1f);
      EXPECT_NEAR(screen->UnlockImageStroke->Object().LocalScale().x, 1.3f, 0.02f);
    }
    EXPECT_EQ(Shown(screen->Button_LevelEndUnlock_FillFaster), c.offers);
    EXPECT_EQ(Shown(screen->Button_LevelEndUnlock_NoThanks), c.offers);
    // The next-level button and the pair of offer buttons exclude each other, so the player has a
    // way on in each case.
    EXPECT_EQ(Shown(screen->Button_LevelEndUnlock_NextLevel), !c.offers);
    // Clears the stack and runs a frame, so the next case opens the screen afresh with its own
    // level.
    UIManager::I()->AllScreensPop();
    Frames(1);
  }
}

// Level 2 of 5 ends at 0.4. The watched video moves the real level to 3, and the new share starts
// where the old one stopped, so the bar goes on from 0.4 to 0.6 without a jump.
TEST_F(UnlockScreenTest, FillFasterMovesTheRealLevelOnAndFillsOneLevelFurther) {
  VideoReady();
  M_Level::LevelNumberFake(2);
  LevelEndUnlockScreen* screen = Open(2);
  Advance(0.8f);
  EXPECT_EQ(screen->PercentText->Text(), "40% completed!");
  ASSERT_TRUE(Press("Button_LevelEndUnlock_FillFaster"));
  Answer(true);
  EXPECT_EQ(M_Level::LevelNumber(), 3);
  EXPECT_EQ(M_Level::LevelNumberFake(), 2) << "the displayed number stays";
  EXPECT_FLOAT_EQ(screen->beginFillAmount, 0.4f);
  EXPECT_FLOAT_EQ(screen->endFillAmount, 0.6f);
  Advance(0.8f);
  EXPECT_EQ(screen->PercentText->Text(), "60% completed!");
  // Right after a watched video none is available, so next-level is the only way on.
  EXPECT_TRUE(Shown(screen->Button_LevelEndUnlock_NextLevel));
  EXPECT_FALSE(Shown(screen->Button_LevelEndUnlock_FillFaster));
}

// Complete with nothing collected puts the flow on its last screen. Moving on from there passes
// the end of the flow, which raises GameCreate, so one create shows that the button reached the
// menu.
TEST_F(UnlockScreenTest, NoThanksMovesTheFlowOn) {
  VideoReady();
  Complete();  // the flow stands on its completion screen
  Open(1);
  Advance(0.8f);
  ASSERT_TRUE(Press("Button_LevelEndUnlock_NoThanks"));
  EXPECT_EQ(creates, 1);
}

// No video has loaded and level 4 leaves only one level to fill, so the next-level button is the
// one shown.
TEST_F(UnlockScreenTest, NextLevelMovesTheFlowOn) {
  Complete();
  Open(4);
  Advance(0.8f);
  ASSERT_TRUE(Press("Button_LevelEndUnlock_NextLevel"));
  EXPECT_EQ(creates, 1);
}

}  // namespace
}  // namespace rulo
