// The money multiplier: an arrow sweeps over 2x..5x zones and the claim button's label follows it.
// A watched rewarded video claims: the collected label counts up to collected x multiplier while coins
// burst out and fly home, then the total counts up, the HUD money label gives a punch and the flow moves
// on. Lose-it moves on at once; with nothing collected the screen moves on the moment it is pushed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/tween.h"
#include "platform/ui/ui_animation.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rect.h"
#include "ui/screen_ui.h"

namespace rulo {

class Template;

class LevelEndMultiplyCollectedMoneyScreen : public ScreenUI {
 public:
  Handle<UiLabel> MoneyCollectedInTheGameInfoText;
  Handle<GameObject> Container_MoneyInfo_Node;
  Handle<UiRect> collectedMoneyTarget;
  Handle<UiRect> scatterMoneyBegin;
  std::shared_ptr<Template> collectedMoneyAnimationTemplate;
  Handle<UiAnimation> arrowAnimator;
  Handle<GameObject> buttonContainer;
  Handle<UiLabel> ClaimText;
  int claimMultiplier = 1;

  // Starts the claim; called by the claim button when its rewarded video was watched.
  void ClaimRewardedVideoWatched();
  // Reads the arrow's local x and sets the multiplier and the claim label (every frame, after updates).
  void ArrowRefresh();

  // The coins made by the claim under way (for tests and tools).
  std::size_t CoinCount() const { return coins_.size(); }

  void OnSetup() override {}
  void OnPush(const Data*) override;
  void OnPop() override { PopFinished(); }
  void OnFocus() override {}
  void OnFocusLost() override {}

  std::string_view TypeName() const override { return "LevelEndMultiplyCollectedMoneyScreen"; }

 protected:
  void OnAfterUpdate() override { ArrowRefresh(); }

 private:
  void AddCoin();
  void SendCoinsHome();
  void CountTotal();
  void PunchHud();

  // The claim under way.
  int collected_ = 0;
  int multiplier_ = 1;
  int totalBefore_ = 0;   // the total when the claim started
  int claimedTotal_ = 0;  // stored at once; the count-up shows it arriving
  Vec2 rootSize_{0, 0};
  std::vector<Handle<GameObject>> coins_;
};

}  // namespace rulo
