// A sound effect of its own for one kind of moment, on a player of its own (so that its pitch never
// touches the add-part climb of M_Audio's player). Gated by the sound-effects switch.
//
// Bound in the scene as "SoundCue.Play"; the call's value (a moment's progress, 0 to 1) raises the pitch
// by pitchRise at 1, so a count-up or a fill climbs as it goes.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/engine.h"
#include "platform/media/audio.h"

namespace rulo {

class SoundCue : public Component {
 public:
  Handle<AudioSource> source;  // the player of the same object when unset
  std::vector<std::shared_ptr<AudioClip>> clips;  // one is picked at random for each sound
  float volume = 1;
  float pitch = 1;
  float pitchRise = 0;
  float minInterval = 0;  // seconds of unscaled time: calls closer than this to the last sound play nothing

  // Plays one of the clips, if sound effects are on; progress is held to 0..1.
  void Play(float progress = 0);

  std::string_view TypeName() const override { return "SoundCue"; }

 protected:
  void OnCreated() override;

 private:
  Random random_{1};  // its own sequence: the game's random numbers stay the same with sound on or off
  float lastPlayed_ = -1e9f;
};

}  // namespace rulo
