// The unlock progress: the next unlockable item's colour picture fills by one level's share over its
// outline, a label tells the percentage, and a completed item unlocks with a burst of light rays.
// It offers to fill faster with a rewarded video while at least two of the item's levels remain.
#pragma once

#include "platform/base/tween.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "ui/simple_screens.h"

namespace rulo {

class LevelEndUnlockScreen : public ScreenUI {
 public:
  Handle<GameObject> GodLight;
  Handle<UiLabel> PercentText;
  Handle<UiImage> UnlockImageStroke;
  Handle<UiImage> UnlockImageColourful;
  float fillAnimationDuration = 0.75f;
  Handle<GameObject> Button_LevelEndUnlock_FillFaster;
  Handle<GameObject> Button_LevelEndUnlock_NoThanks;
  Handle<GameObject> Button_LevelEndUnlock_NextLevel;
  float beginFillAmount = 0;
  float endFillAmount = 0;

  // Called by the fill-faster button once its rewarded video was watched: one level further.
  void FillFasterRewardedVideoWatched();

  void OnSetup() override {}
  void OnPush(const Data*) override;
  void OnPop() override { PopFinished(); }
  void OnFocus() override {}
  void OnFocusLost() override {}

  std::string_view TypeName() const override { return "LevelEndUnlockScreen"; }

 private:
  void FillAnimationPlay();
  void UnlockItem();
  void TurnOffAllButtons();
  void RefreshAllButtons();
  void ShowFill(float fill);
};

}  // namespace rulo
