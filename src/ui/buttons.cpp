/*
 * Fills in what each one-action button does on a click. Every override first runs the base click
 * handling and then its own single step: an M_Observer event, a queued screen, a request for a
 * rewarded video, an answer for the rewarded panel, a log line or debug money. The buttons hold no
 * state of their own and find the managers when they are clicked. The registrations tie each class
 * to its type name and to the field table that DescribeButton fills.
 */
#include "ui/buttons.h"

#include "core/m_observer.h"
#include "economy/m_ads.h"
#include "economy/m_money.h"
#include "platform/base/log.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

// These constants register the buttons by being constructed, which happens during static
// initialization. Each string repeats what the macro's TypeName() returns for the class, so a
// rename has to change both.
const ComponentRegistration<Button_StartGame> kStartGame("Button_StartGame", DescribeButton<Button_StartGame>);
const ComponentRegistration<Button_Retry> kRetry("Button_Retry", DescribeButton<Button_Retry>);
const ComponentRegistration<Button_NextLevel> kNextLevel("Button_NextLevel", DescribeButton<Button_NextLevel>);
const ComponentRegistration<Button_Continue> kContinue("Button_Continue", DescribeButton<Button_Continue>);
const ComponentRegistration<Button_StartWithPlusXXItems> kStartWithItems("Button_StartWithPlusXXItems",
                                                                         DescribeButton<Button_StartWithPlusXXItems>);
const ComponentRegistration<Button_Settings> kSettings("Button_Settings", DescribeButton<Button_Settings>);
const ComponentRegistration<Button_Shop> kShop("Button_Shop", DescribeButton<Button_Shop>);
const ComponentRegistration<Button_GDPR> kGdpr("Button_GDPR", DescribeButton<Button_GDPR>);
const ComponentRegistration<Button_RestorePurchase> kRestore("Button_RestorePurchase",
                                                             DescribeButton<Button_RestorePurchase>);
const ComponentRegistration<Button_RewardedWatched> kWatched("Button_RewardedWatched",
                                                             DescribeButton<Button_RewardedWatched>);
const ComponentRegistration<Button_RewardedCancelled> kCancelled("Button_RewardedCancelled",
                                                                 DescribeButton<Button_RewardedCancelled>);
const ComponentRegistration<Button_DebugAddMoney> kAddMoney("Button_DebugAddMoney", DescribeButton<Button_DebugAddMoney>);
const ComponentRegistration<Button_DebugGameComplete> kComplete("Button_DebugGameComplete",
                                                                DescribeButton<Button_DebugGameComplete>);
const ComponentRegistration<Button_DebugGameFail> kFail("Button_DebugGameFail", DescribeButton<Button_DebugGameFail>);

const char* TrueOrFalse(bool value) { return value ? "True" : "False"; }

// Looks the manager up on each call and throws instead of returning null, so the Settings and Shop
// clicks can use the result directly.
UIManager& Screens() {
  UIManager* screens = UIManager::I();
  if (!screens) throw SetupError("scene has no UIManager");
  return *screens;
}

// Asks for a video only when one is available; the answer goes to `answer` while `owner` lives.
void ShowVideoIfAvailable(const Component& owner, std::function<void(bool)> answer) {
  // With no ads manager or no video ready the answer is dropped without being called, so callers
  // see neither true nor false and the click ends there. The token taken from the owner ties the
  // answer to that button's lifetime.
  M_Ads* ads = M_Ads::I();
  if (ads && ads->IsRewardedAvaileable) ads->ShowRewardedVideo(Callback<bool>(owner.Token(), std::move(answer)));
}

// Both rewarded-panel buttons end here and differ only in the value they pass; with no handler
// registered the answer is lost, not kept for a later one.
void RaiseRewardedReturn(bool watched) {
  if (M_Ads::OnRewardedReturn.HasHandlers()) M_Ads::OnRewardedReturn.Raise(watched);
}

}  // namespace

void Button_StartGame::CurrentButtonOnClick() {
  // The base handling comes before the event here and in the other buttons, so whatever the
  // event's handlers change happens after it.
  ButtonBehaviour::CurrentButtonOnClick();
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
}

void Button_Retry::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  M_Observer::RaiseIfHandled(M_Observer::OnGameRetry);
}

void Button_NextLevel::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  M_Observer::RaiseIfHandled(M_Observer::OnGameNextLevel);
}

void Button_Continue::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  ShowVideoIfAvailable(*this, [](bool watched) {
    // Only a video watched to the end continues the game; a cancelled one just reaches the log
    // line below. The lambda captures nothing, so it doesn't touch the button when the answer
    // comes.
    if (watched) M_Observer::RaiseIfHandled(M_Observer::OnGameContinue);
    LogInfo(std::string("Continue isWatched:") + TrueOrFalse(watched));
  });
}

void Button_StartWithPlusXXItems::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  ShowVideoIfAvailable(*this, [](bool watched) {
    LogInfo(std::string("StartWithPlusXXItems isWatched:") + TrueOrFalse(watched));
  });
}

void Button_Settings::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  // A scene without a UIManager makes this click throw a SetupError, whereas a missing ads manager
  // only makes a video button do nothing.
  Screens().QueuePush(std::optional<ScreenUI::Id>(ScreenIds::Settings));
}

void Button_Shop::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  Screens().QueuePush(std::optional<ScreenUI::Id>(ScreenIds::Shop));
}

void Button_GDPR::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  LogInfo("Click GDPR button");
}

void Button_RestorePurchase::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  LogInfo("Click RestorePurchase button");
}

void Button_RewardedWatched::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  RaiseRewardedReturn(true);
}

void Button_RewardedCancelled::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  RaiseRewardedReturn(false);
}

void Button_DebugAddMoney::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  // The M_Money instance must exist by the time this is clicked.
  M_Money::I()->AddMoneyCollectedInTheGame(100);
}

void Button_DebugGameComplete::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  // Raises the shared completion event, so its listeners react as they do to any other raise of
  // it.
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
}

void Button_DebugGameFail::CurrentButtonOnClick() {
  ButtonBehaviour::CurrentButtonOnClick();
  M_Observer::RaiseIfHandled(M_Observer::OnGameFail);
}

}  // namespace rulo
