// The rewarded-video door: no ad network, our own panel (RewardedAdsContainer) shown while the
// game's time stands still, answered by its two buttons. A video becomes available RWreloadedTime
// seconds of game time after the start and after each watched one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/event.h"

namespace rulo {

// The pending answer: the caller's callback, then M_Ads's own handler. A caller that is gone by
// the answer (its screen was popped) is skipped.
class RewardedReturnEvent {
 public:
  using Handler = Callback<bool>;
  // Holds exactly this handler afterwards.
  void Set(Handler handler);
  void Add(const void* owner, Handler handler);
  // Takes out the last handler added by this owner.
  void Remove(const void* owner);
  bool HasHandlers() const { return !handlers_.empty(); }
  std::size_t Count() const { return handlers_.size(); }
  void Raise(bool watched) const;
  void Clear() { handlers_.clear(); }

 private:
  struct Entry {
    const void* owner;
    Handler handler;
  };
  std::vector<Entry> handlers_;
};

class M_Ads : public Component {
 public:
  static inline RewardedReturnEvent OnRewardedReturn;
  static inline Event<> OnRewardedAvaileableChanged;

  Handle<GameObject> RewardedAdsContainer;
  bool IsRewardedAvaileable = true;
  int RWreloadedTime = 5;

  static inline Handle<M_Ads> II;
  // Searched on every call until found; nothing when the scene has no "M_Ads".
  static M_Ads* I();

  // Shows the panel and stops time when a video is available; otherwise nothing, and no answer.
  void ShowRewardedVideo(Callback<bool> _rewardedOnCallBack);
  void Rewarded_OnCallBack(bool isWatched);
  void Close();

  bool IsShowing() const;

  std::string_view TypeName() const override { return "M_Ads"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void SetAvailable(bool available);
  Routine Reload();
};

}  // namespace rulo
