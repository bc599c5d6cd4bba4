// The player's stored on/off settings, each owned here: its key in the settings store, its value when absent,
// the event raised when it is switched, and who follows it. Read and write a setting only through its owner.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/event.h"

namespace rulo {

// One setting stored as an integer: on when the stored value is 1, off for anything else, `defaultOn` when absent.
class OnOffSetting {
 public:
  OnOffSetting(std::string_view key, bool defaultOn, std::string_view followedBy)
      : key_(key), defaultOn_(defaultOn), followedBy_(followedBy) {}
  OnOffSetting(const OnOffSetting&) = delete;
  OnOffSetting& operator=(const OnOffSetting&) = delete;

  std::string_view Key() const { return key_; }
  bool DefaultOn() const { return defaultOn_; }
  std::string_view FollowedBy() const { return followedBy_; }

  // Read from the store each time: nothing is cached.
  bool IsOn() const;
  // Stores 1 or 0 at once; raises Changed when the setting reads otherwise than before.
  void Set(bool on);
  void Toggle() { Set(!IsOn()); }
  // Stores what the setting reads (1 or 0), so the key exists and holds nothing else.
  void StoreAsRead() { Set(IsOn()); }

  // Raised with the new value after a switch, wherever it came from (a slider, a toggle, code).
  Event<bool> Changed;

 private:
  std::string_view key_;
  bool defaultOn_;
  std::string_view followedBy_;
};

// Every stored on/off setting of the game; a new one is a line here and in All().
struct Settings {
  static inline OnOffSetting SoundFx{"IsSoundFxActive", false, "M_Audio's sounds and the scene's sound cues"};
  static inline OnOffSetting Music{"IsMusicActive", false, "MusicTrack, which plays the loop while it is on"};
  static inline OnOffSetting Haptic{"IsHapticActive", false, "M_Haptic's one-shot and continuous haptics"};

  static std::vector<OnOffSetting*> All() { return {&SoundFx, &Music, &Haptic}; }
};

}  // namespace rulo
