/*
 * Puts a rewarded-video offer over a paused game and passes its answer on. ShowRewardedVideo fills
 * the static OnRewardedReturn with the caller's callback and then the component's own, opens the
 * panel and sets the time scale to 0. Raising the answer runs them in that order, so the caller
 * hears it while the panel is still up; Rewarded_OnCallBack then closes the panel and lets time
 * run.
 */
#include "economy/m_ads.h"

#include "core/manager_lookup.h"
#include "economy/m_haptic.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Ads> kRegistration("M_Ads", [](FieldTable<M_Ads>& f) {
  f.Add("RewardedAdsContainer", &M_Ads::RewardedAdsContainer);
  f.Add("RWreloadedTime", &M_Ads::RWreloadedTime);
});

}  // namespace

void RewardedReturnEvent::Set(Handler handler) { handlers_.assign(1, Entry{nullptr, std::move(handler)}); }

void RewardedReturnEvent::Add(const void* owner, Handler handler) { handlers_.push_back({owner, std::move(handler)}); }

void RewardedReturnEvent::Remove(const void* owner) {
  for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
    if (it->owner == owner) {
      // The base of a reverse iterator lies one element further on, hence the extra step: for the
      // last of three entries, base is the end and the stepped base is index 2, the match itself.
      handlers_.erase(std::next(it).base());
      return;
    }
  }
}

void RewardedReturnEvent::Raise(bool watched) const {
  // Close removes the component's entry while the answer is being raised; looping over a copy
  // keeps that erase from invalidating the loop.
  const std::vector<Entry> snapshot = handlers_;
  for (const Entry& entry : snapshot) entry.handler(watched);
}

M_Ads* M_Ads::I() { return LookUpManager(II, "M_Ads", WhenMissing::ReturnNothing); }

void M_Ads::OnCreated() { SetAvailable(false); }

void M_Ads::OnFirstFrame() { StartRoutine(Reload()); }

void M_Ads::OnDestroyed() {
  // The event is static and outlives the component, so its entry has to go with it.
  OnRewardedReturn.Remove(this);
  // A scene left while the panel is up must not leave the game paused.
  if (IsShowing()) GetEngine().Time().timeScale = 1;
}

void M_Ads::SetAvailable(bool available) {
  IsRewardedAvaileable = available;
  OnRewardedAvaileableChanged.Raise();
}

Routine M_Ads::Reload() {
  co_await Seconds(static_cast<float>(RWreloadedTime));
  SetAvailable(true);
}

void M_Ads::ShowRewardedVideo(Callback<bool> _rewardedOnCallBack) {
  if (!IsRewardedAvaileable) return;
  OnRewardedReturn.Set(std::move(_rewardedOnCallBack));
  Handle<M_Ads> self(this);
  OnRewardedReturn.Add(this, Callback<bool>(Token(), [self](bool watched) {
                         if (M_Ads* ads = self.Get()) ads->Rewarded_OnCallBack(watched);
                       }));
  if (GameObject* panel = RewardedAdsContainer.Get()) panel->SetActive(true);
  GetEngine().Time().timeScale = 0;
  // The paused game holds no vibration: the roll that drove it stands still until the answer, and a
  // device would go on for the haptic's whole duration.
  if (M_Haptic* haptic = LookUpManager(M_Haptic::II, "M_Haptic", WhenMissing::ReturnNothing)) haptic->ContinuousHapticsStop();
}

void M_Ads::Rewarded_OnCallBack(bool isWatched) {
  // An unwatched video leaves the offer available, so it can be opened again without a wait.
  if (isWatched) {
    SetAvailable(false);
    StartRoutine(Reload());
  }
  Close();
}

void M_Ads::Close() {
  OnRewardedReturn.Remove(this);
  if (GameObject* panel = RewardedAdsContainer.Get()) panel->SetActive(false);
  GetEngine().Time().timeScale = 1;
}

bool M_Ads::IsShowing() const {
  const GameObject* panel = RewardedAdsContainer.Get();
  return panel && panel->ActiveSelf();
}

}  // namespace rulo
