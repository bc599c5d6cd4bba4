/*
 * Connects the level-end buttons to the menu flow and to the screens they serve. The plain ones
 * ask M_Menu for the next screen. The two video buttons ask M_Ads for a rewarded video and, once
 * it was watched, look their screen up in the UIManager and call it. The claim button also hands
 * its label to the money screen, and the completion button animates itself whenever it is shown.
 */
#include "ui/level_end_buttons.h"

#include "economy/m_ads.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"
#include "ui/level_end_multiply_collected_money_screen.h"
#include "ui/buttons.h"
#include "ui/level_end_unlock_screen.h"
#include "ui/m_menu.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

const ComponentRegistration<Button_LevelEndMultiplyCollectedMoney_Claim> kClaim(
    "Button_LevelEndMultiplyCollectedMoney_Claim", [](FieldTable<Button_LevelEndMultiplyCollectedMoney_Claim>& f) {
      // Adds the base's field first; claimText is the only field this button has beyond it.
      DescribeButton(f);
      f.Add("claimText", &Button_LevelEndMultiplyCollectedMoney_Claim::claimText);
    });
const ComponentRegistration<Button_LevelEndMultiplyCollectedMoney_LoseIt> kLoseIt(
    "Button_LevelEndMultiplyCollectedMoney_LoseIt", DescribeButton<Button_LevelEndMultiplyCollectedMoney_LoseIt>);
const ComponentRegistration<Button_LevelEndCompleteAnimation_NextLevel> kCompleteNext(
    "Button_LevelEndCompleteAnimation_NextLevel", DescribeButton<Button_LevelEndCompleteAnimation_NextLevel>);
const ComponentRegistration<Button_LevelEndUnlock_FillFaster> kFillFaster("Button_LevelEndUnlock_FillFaster",
                                                                         DescribeButton<Button_LevelEndUnlock_FillFaster>);
const ComponentRegistration<Button_LevelEndUnlock_NoThanks> kNoThanks("Button_LevelEndUnlock_NoThanks",
                                                                     DescribeButton<Button_LevelEndUnlock_NoThanks>);
const ComponentRegistration<Button_LevelEndUnlock_NextLevel> kUnlockNext("Button_LevelEndUnlock_NextLevel",
                                                                        DescribeButton<Button_LevelEndUnlock_NextLevel>);
const ComponentRegistration<Button_DebugLevelEndUnlock> kDebugUnlock("Button_DebugLevelEndUnlock",
                                                                    DescribeButton<Button_DebugLevelEndUnlock>);

constexpr float kGrowDelaySeconds = 2;
constexpr float kGrowSeconds = 0.5f;

void GoToNextScreen() {
  // Without an M_Menu the click ends here and the current screen stays.
  if (M_Menu* menu = M_Menu::I()) menu->GoToNextScreen();
}

// Gives null when there is no UIManager, so callers need one test for both a missing manager and a
// missing screen. It searches anew on each call, and no caller keeps the pointer beyond its own
// block.
template <class T>
T* ScreenOnStack(const ScreenUI::Id& id) {
  UIManager* screens = UIManager::I();
  return screens ? screens->GetScreen<T>(id) : nullptr;
}

void ShowRewardedVideo(const Component& caller, std::function<void(bool)> answer) {
  // With no ads manager the answer is never called, which leaves the screen as it was.
  if (M_Ads* ads = M_Ads::I()) ads->ShowRewardedVideo(Callback<bool>(caller.Token(), std::move(answer)));
}

}  // namespace

// The money screen's field table has no ClaimText entry, so this hand-over is what sets it. Until
// then the screen's SetText finds an empty handle and skips the label.
void Button_LevelEndMultiplyCollectedMoney_Claim::OnFirstFrame() {
  auto* screen = ScreenOnStack<LevelEndMultiplyCollectedMoneyScreen>(ScreenIds::LevelEndMultiplyCollectedMoney);
  if (screen) screen->ClaimText = claimText;
}

void Button_LevelEndMultiplyCollectedMoney_Claim::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  ShowRewardedVideo(*this, [](bool watched) {
    if (!watched) return;
    // The screen is looked up when the answer arrives, not when the button is clicked, because it
    // may have left the stack while the video played.
    auto* screen = ScreenOnStack<LevelEndMultiplyCollectedMoneyScreen>(ScreenIds::LevelEndMultiplyCollectedMoney);
    if (screen) screen->ClaimRewardedVideoWatched();
  });
}

void Button_LevelEndMultiplyCollectedMoney_LoseIt::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  GoToNextScreen();
}

void Button_LevelEndCompleteAnimation_NextLevel::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  GoToNextScreen();
}

void Button_LevelEndCompleteAnimation_NextLevel::OnShowVirtual() {
  // The scale has to be zero before the tween is made: the tween waits 2 s, and the button would
  // otherwise stand at full size during the wait. It reaches its full size at 2.5 s, and OutBack
  // carries it slightly past 1 before it settles.
  Object().SetLocalScale({0, 0, 0});
  Tween::Scale(&Object(), 1, kGrowSeconds).SetDelay(kGrowDelaySeconds).SetEase(Ease::OutBack);
}

void Button_LevelEndUnlock_FillFaster::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  ShowRewardedVideo(*this, [](bool watched) {
    // A cancelled video changes nothing on the screen, so the player can still choose any of its
    // buttons.
    if (!watched) return;
    if (auto* screen = ScreenOnStack<LevelEndUnlockScreen>(ScreenIds::LevelEndUnlock))
      screen->FillFasterRewardedVideoWatched();
  });
}

void Button_LevelEndUnlock_NoThanks::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  GoToNextScreen();
}

void Button_LevelEndUnlock_NextLevel::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  GoToNextScreen();
}

void Button_DebugLevelEndUnlock::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  // Does nothing without a UIManager, unlike the Settings and Shop buttons, which throw.
  if (UIManager* screens = UIManager::I()) screens->QueuePush(ScreenIds::LevelEndUnlock);
}

}  // namespace rulo
