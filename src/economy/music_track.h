// The game's music: one looping track on a player of its own, playing while the music switch
// ("IsMusicActive") is on. It fades in when the switch turns on, fades out and stops when it turns off,
// and ducks under the level-complete sound (bound in the scene as "MusicTrack.Duck"). All of it runs
// on unscaled time, so a paused game (the rewarded-video panel) keeps its music.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/engine.h"
#include "platform/media/audio.h"

namespace rulo {

class MusicTrack : public Component {
 public:
  Handle<AudioSource> source;  // the player of the same object when unset
  std::shared_ptr<AudioClip> clip;
  float volume = 0.4f;
  float fadeInSeconds = 0.5f;
  float fadeOutSeconds = 1;
  float duckVolume = 0.3f;    // share of the volume left while ducked
  float duckSeconds = 1.5f;   // how long a duck holds
  float duckAttack = 0.08f;   // seconds to go down
  float duckRelease = 0.6f;   // seconds to come back

  // Lowers the music for duckSeconds, then brings it back.
  void Duck();
  bool IsPlaying() const { return playing_; }
  // What the player's volume is made of: the fade and the duck, 0 to 1 each.
  float Fade() const { return fade_; }
  float DuckLevel() const { return duck_; }

  std::string_view TypeName() const override { return "MusicTrack"; }

 protected:
  void OnCreated() override;
  void OnShown() override;
  void OnUpdate() override;
  void OnHidden() override;

 private:
  void MusicSwitched(bool on);
  void Start(AudioSource& player);
  void Stop(AudioSource& player);
  static float StepTowards(float value, float target, float seconds, float dt);

  bool wanted_ = false;  // the music setting, followed through its Changed event
  bool playing_ = false;
  float fade_ = 0;
  float duck_ = 1;
  float duckHold_ = 0;
  std::uint64_t backendGeneration_ = 0;  // the backend the loop was started on
  bool silentStart_ = false;             // started before its file arrived
};

}  // namespace rulo
