/*
 * Runs the multiplier screen from push to exit. While it waits, the arrow's position sets the
 * multiplier each frame. A claim freezes the inputs, stores the new total at once and then plays a
 * chain in which each stage starts the next: the label count with its coins, the total's count,
 * the HUD punch and the move to the next screen. The stages share the private claim fields, which
 * are filled before the first tween starts.
 */
#include "ui/level_end_multiply_collected_money_screen.h"

#include <string>

#include "economy/feedback_moments.h"
#include "economy/m_money.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_canvas.h"
#include "ui/level_end_multiply_rules.h"
#include "ui/m_menu.h"
#include "ui/screen_registration.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

using S = LevelEndMultiplyCollectedMoneyScreen;
// ClaimText is left out of this table, as the claim button sets it on its first frame.
const ComponentRegistration<S> kRegistration("LevelEndMultiplyCollectedMoneyScreen", [](FieldTable<S>& f) {
  DescribeScreen(f);
  f.Add("MoneyCollectedInTheGameInfoText", &S::MoneyCollectedInTheGameInfoText);
  f.Add("Container_MoneyInfo_Node", &S::Container_MoneyInfo_Node);
  f.Add("collectedMoneyTarget", &S::collectedMoneyTarget);
  f.Add("scatterMoneyBegin", &S::scatterMoneyBegin);
  f.Add("collectedMoneyAnimationTemplate", &S::collectedMoneyAnimationTemplate);
  f.Add("arrowAnimator", &S::arrowAnimator);
  f.Add("buttonContainer", &S::buttonContainer);
});

constexpr float kLabelCountSeconds = 0.75f;
constexpr float kCoinGrowSeconds = 0.25f;
constexpr float kCoinJumpPower = 600;
constexpr float kCoinFlySeconds = 0.5f;
constexpr float kCoinsHomeDelay = 0.5f;
constexpr float kTotalCountSeconds = 1.5f;
constexpr float kTotalCountDelay = 0.5f;
constexpr float kPunchSeconds = 0.5f;

void GoToNextScreen() {
  if (M_Menu* menu = M_Menu::I()) menu->GoToNextScreen();
}

void SetText(const Handle<UiLabel>& label, std::string text) {
  if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

// The pixel size of the screen stack's root layer.
Vec2 RootLayerSize() {
  // If the manager, the root layer or its canvas is missing the size is zero, and the coins then
  // jump on the spot instead of scattering.
  const UIManager* screens = UIManager::I();
  const GameObject* root = screens ? screens->rootLayer.Get() : nullptr;
  const UiCanvas* canvas = root ? root->GetComponent<UiCanvas>() : nullptr;
  if (!canvas) return {0, 0};
  const Rect r = canvas->PixelRect();
  return {r.width, r.height};
}

}  // namespace

void LevelEndMultiplyCollectedMoneyScreen::OnPush(const Data*) {
  // The push is reported as finished first, so that the early exit below leaves a screen whose
  // push is complete.
  PushFinished();
  const int collected = M_Money::I()->MoneyCollectedInTheGame;
  if (collected == 0) {
    GoToNextScreen();
    return;
  }
  // A claim stops the arrow and hides the buttons, so both are put back here in case the same
  // screen object is pushed again.
  if (arrowAnimator) arrowAnimator->SetSpeed(1);
  SetText(MoneyCollectedInTheGameInfoText, std::to_string(collected));
  if (GameObject* buttons = buttonContainer.Get()) buttons->SetActive(true);
}

void LevelEndMultiplyCollectedMoneyScreen::ArrowRefresh() {
  if (!arrowAnimator) return;
  const std::optional<int> multiplier = level_end::ArrowZoneMultiplier(arrowAnimator->Object().LocalPosition().x);
  // Outside the zones the last multiplier and its label stay as they are.
  if (!multiplier) return;
  claimMultiplier = *multiplier;
  SetText(ClaimText, level_end::ClaimLabel(claimMultiplier));
}

void LevelEndMultiplyCollectedMoneyScreen::ClaimRewardedVideoWatched() {
  if (arrowAnimator) arrowAnimator->SetSpeed(0);
  if (GameObject* buttons = buttonContainer.Get()) buttons->SetActive(false);
  rootSize_ = RootLayerSize();
  coins_.clear();
  collected_ = M_Money::I()->MoneyCollectedInTheGame;
  // Copied because ArrowRefresh still runs every frame and may write claimMultiplier; the claim
  // under way keeps the value it started with.
  multiplier_ = claimMultiplier;
  // The claim is saved whole the moment it starts, in one write: a quit or a kill during the
  // count-up keeps it. The counts below only show it arriving.
  totalBefore_ = M_Money::TotalMoney();
  claimedTotal_ = level_end::TotalAfterClaim(totalBefore_, collected_, multiplier_);
  // The old total must be read before this write, since CountTotal starts its count from it.
  M_Money::TotalMoney(claimedTotal_);
  const std::int64_t from = collected_;
  const std::int64_t to = level_end::ClaimedMoney(collected_, multiplier_);
  // The share runs from 0 to 1 and is turned into money at each step: 50 collected at 3x shows 50
  // at the start and 150 at the end. The callbacks use this, which is why the tween is linked to
  // the screen's object.
  Tween::Value(0, 1, kLabelCountSeconds,
               [this, from, to](float share) {
                 SetText(MoneyCollectedInTheGameInfoText, std::to_string(level_end::CountValue(from, to, share)));
                 RaiseMoment(Moment::MoneyCount, share);
               })
      .SetEase(Ease::OutFlash)
      .LinkTo(&Object())
      .OnUpdate([this] {
        // Adds at most one coin per tween update, so the rule is asked again with the new count
        // each time.
        if (level_end::MayAddCoin(coins_.size(), collected_, multiplier_)) AddCoin();
      })
      .OnComplete([this] {
        SendCoinsHome();
        CountTotal();
      });
}

void LevelEndMultiplyCollectedMoneyScreen::AddCoin() {
  GameObject* parent = collectedMoneyTarget ? &collectedMoneyTarget->Object() : nullptr;
  // Without a template or a target no coins appear, but the counts and the move to the next screen
  // go on.
  if (!collectedMoneyAnimationTemplate || !parent) return;
  // The coin becomes a child of the target, so flying home later means going to local position
  // zero.
  GameObject* coin = Instantiate(*collectedMoneyAnimationTemplate, parent);
  if (scatterMoneyBegin) coin->SetPosition(scatterMoneyBegin->Object().Position());
  coin->SetLocalScale({0, 0, 0});
  Tween::Scale(coin, 1, kCoinGrowSeconds).SetEase(Ease::OutElastic);
  Random& random = GetEngine().Rand();
  // The range covers a full size either way and is halved below: a root 1000 wide gives offsets
  // from -500 to 500.
  const float rx = random.Range(-rootSize_.x, rootSize_.x);
  const float ry = random.Range(-rootSize_.y, rootSize_.y);
  if (UiRect* rect = coin->GetComponent<UiRect>())
    Tween::AnchoredJump(rect, rect->AnchoredPosition() + Vec2(rx * 0.5f, ry * 0.5f), kCoinJumpPower, 1, kCoinFlySeconds);
  coins_.emplace_back(coin);
}

void LevelEndMultiplyCollectedMoneyScreen::SendCoinsHome() {
  Random& random = GetEngine().Rand();
  for (const Handle<GameObject>& handle : coins_) {
    GameObject* coin = handle.Get();
    if (!coin) continue;
    // The random part spreads the departures, so the coins don't all leave together.
    const float delay = kCoinsHomeDelay + random.Value();
    Tween::LocalJump(coin, {0, 0, 0}, 1, 1, kCoinFlySeconds).SetEase(Ease::OutFlash).SetDelay(delay);
    // Shrinking has the same delay and length as the jump, so a coin vanishes as it lands; its end
    // also destroys the coin.
    Tween::Scale(coin, 0, kCoinFlySeconds).SetEase(Ease::OutFlash).SetDelay(delay).OnComplete([coin] {
      coin->GetEngine().Destroy(coin);
    });
  }
}

// Counts the HUD's total up to the claimed one that is already stored; its last step stores and
// announces that total as any change of the total is announced.
void LevelEndMultiplyCollectedMoneyScreen::CountTotal() {
  const int from = totalBefore_, to = claimedTotal_;
  Tween::Value(0, 1, kTotalCountSeconds,
               [from, to](float share) {
                 const int shown = level_end::CountValue(from, to, share);
                 // Values short of the claimed total are only announced, so the count never stores
                 // a smaller total than the one already saved.
                 if (shown == to)
                   M_Money::I()->SetTotalMoney(to);
                 else
                   M_Money::AnnounceCountingTotal(shown);
                 RaiseMoment(Moment::MoneyCount, share);
               })
      .SetEase(Ease::OutFlash)
      .SetDelay(kTotalCountDelay)
      .LinkTo(&Object())
      .OnComplete([this] { PunchHud(); });
}

void LevelEndMultiplyCollectedMoneyScreen::PunchHud() {
  GameObject* hud = Container_MoneyInfo_Node.Get();
  // The buttons are hidden by now, so a missing HUD label must still lead on to the next screen.
  if (!hud) {
    GoToNextScreen();
    return;
  }
  Tween::PunchScale(hud, {0.2f, 0.2f, 0.2f}, kPunchSeconds, 10, 1);
  // Both punches last equally long, but only this one has a completion step, so the flow moves on
  // once.
  Tween::PunchRotation(hud, {10, 10, 10}, kPunchSeconds, 10, 1).OnComplete([hud] {
    hud->SetLocalEulerAngles({0, 0, 0});
    GoToNextScreen();
  });
}

}  // namespace rulo
