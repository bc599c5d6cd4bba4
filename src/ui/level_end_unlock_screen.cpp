/*
 * Animates one level's share of an unlock item's picture and then shows the buttons that fit. A
 * push or a watched video enters FillAnimationPlay, which clears what an earlier run left,
 * computes the share and starts the tween; each tween step goes through ShowFill. At the end the
 * run goes either straight to RefreshAllButtons or through UnlockItem, which gets there after its
 * burst. beginFillAmount and endFillAmount carry the share from the start of a run to those last
 * steps.
 */
#include "ui/level_end_unlock_screen.h"

#include <vector>

#include "core/m_data.h"
#include "core/m_level.h"
#include "economy/feedback_moments.h"
#include "economy/m_ads.h"
#include "platform/data/scene_data.h"
#include "ui/level_end_unlock_rules.h"
#include "ui/screen_registration.h"

namespace rulo {
namespace {

using S = LevelEndUnlockScreen;
const ComponentRegistration<S> kRegistration("LevelEndUnlockScreen", [](FieldTable<S>& f) {
  DescribeScreen(f);
  f.Add("GodLight", &S::GodLight);
  f.Add("PercentText", &S::PercentText);
  f.Add("UnlockImageStroke", &S::UnlockImageStroke);
  f.Add("UnlockImageColourful", &S::UnlockImageColourful);
  f.Add("fillAnimationDuration", &S::fillAnimationDuration);
  f.Add("Button_LevelEndUnlock_FillFaster", &S::Button_LevelEndUnlock_FillFaster);
  f.Add("Button_LevelEndUnlock_NoThanks", &S::Button_LevelEndUnlock_NoThanks);
  f.Add("Button_LevelEndUnlock_NextLevel", &S::Button_LevelEndUnlock_NextLevel);
});

void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

// The push is reported before the animation starts, so the report does not wait for the fill.
void LevelEndUnlockScreen::OnPush(const Data*) {
  PushFinished();
  FillAnimationPlay();
}

// The level number has to rise first, because FillAnimationPlay computes the new share from it.
void LevelEndUnlockScreen::FillFasterRewardedVideoWatched() {
  M_Level::I()->LevelNumberIncrease();
  FillAnimationPlay();
}

void LevelEndUnlockScreen::FillAnimationPlay() {
  if (GameObject* light = GodLight.Get()) {
    // UnlockItem leaves the light spinning in an unending loop, so a new run has to stop that
    // tween as well as hide the light.
    Tween::KillAll(light);
    light->SetActive(false);
  }
  if (UnlockImageStroke) {
    Tween::KillAll(&UnlockImageStroke->Object());
    // UnlockItem leaves the outline at 1.3; without this reset the next burst would have no growth
    // to show.
    UnlockImageStroke->Object().SetLocalScale({1, 1, 1});
  }
  // The buttons stay hidden until RefreshAllButtons, so a video cannot be asked for while the fill
  // still runs.
  TurnOffAllButtons();

  const UnlockSystemData* data = M_Data::I()->UnlockSystemData.get();
  // The loader refuses an empty list; a scene that names no data at all is a setup fault.
  if (!data || data->UnlockAssets.empty()) throw SetupError("M_Data has no UnlockSystemData for the unlock screen");
  const std::vector<UnlockAssets>& items = data->UnlockAssets;
  std::vector<int> counts;
  for (const UnlockAssets& item : items) counts.push_back(item.UnlockLevelCount);
  const level_end::UnlockShare share = level_end::ComputeUnlockShare(counts, M_Level::LevelNumber());
  beginFillAmount = share.beginFill;
  endFillAmount = share.endFill;
  // share.item is a valid index here: the list is not empty, and ComputeUnlockShare returns either
  // an index it visited or 0.
  if (UnlockImageStroke) UnlockImageStroke->sprite = items[share.item].UnlockStrokeSprite;
  if (UnlockImageColourful) UnlockImageColourful->sprite = items[share.item].UnlockColourfulSprite;

  // The callbacks use this, hence the link to the screen's own object. For an item of 5 levels, a
  // run from 0.2 to 0.4 ends with the buttons, one from 0.8 to 1 with the unlock.
  Tween::Value(beginFillAmount, endFillAmount, fillAnimationDuration, [this](float fill) { ShowFill(fill); })
      .LinkTo(&Object())
      .OnComplete([this] {
        if (level_end::CompletesItem(endFillAmount))
          UnlockItem();
        else
          RefreshAllButtons();
      });
}

void LevelEndUnlockScreen::ShowFill(float fill) {
  if (!UnlockImageColourful) return;
  UnlockImageColourful->SetFillAmount(fill);
  // The amount is read back from the image, so the moment and the label follow what the picture
  // holds rather than the raw tween value.
  RaiseMoment(Moment::UnlockFill, UnlockImageColourful->FillAmount());
  if (PercentText) PercentText->SetText(level_end::PercentCompletedText(UnlockImageColourful->FillAmount()));
}

void LevelEndUnlockScreen::UnlockItem() {
  RaiseMoment(Moment::Unlocked);
  if (GameObject* light = GodLight.Get()) {
    light->SetActive(true);
    light->SetLocalScale({0, 0, 0});
    Tween::Scale(light, 1, 0.1f).SetEase(Ease::OutFlash);
    Tween::LocalRotate(light, {0, 0, 360}, 6, RotateMode::FastBeyond360).SetEase(Ease::Linear).SetLoops(-1);
  }
  // Without an outline there is no tween whose end could bring the buttons back, so they are
  // refreshed at once.
  if (!UnlockImageStroke) {
    RefreshAllButtons();
    return;
  }
  Tween::Scale(&UnlockImageStroke->Object(), 1.3f, 1).SetEase(Ease::OutElastic).OnComplete([this] {
    RefreshAllButtons();
  });
}

void LevelEndUnlockScreen::TurnOffAllButtons() {
  SetShown(Button_LevelEndUnlock_FillFaster, false);
  SetShown(Button_LevelEndUnlock_NoThanks, false);
  SetShown(Button_LevelEndUnlock_NextLevel, false);
}

void LevelEndUnlockScreen::RefreshAllButtons() {
  const M_Ads* ads = M_Ads::I();
  // Without a picture to read, the end of the share stands for the fill reached.
  const float fill = UnlockImageColourful ? UnlockImageColourful->FillAmount() : endFillAmount;
  const bool offer =
      level_end::OffersFillFaster(ads && ads->IsRewardedAvaileable, fill, beginFillAmount, endFillAmount);
  // Exactly one set is asked for: the video offer with its refusal, or the next-level button. A
  // missing M_Ads counts as no video.
  SetShown(Button_LevelEndUnlock_FillFaster, offer);
  SetShown(Button_LevelEndUnlock_NoThanks, offer);
  SetShown(Button_LevelEndUnlock_NextLevel, !offer);
}

}  // namespace rulo
