/*
 * Keeps one looping clip in step with the music setting. MusicSwitched and Duck only record what
 * is wanted; OnUpdate does the work each frame, starting the loop, moving the fade and duck
 * factors and writing their product with the base volume to the player. Switching music off
 * therefore fades the loop out before it stops.
 */
#include "economy/music_track.h"

#include <algorithm>

#include "core/settings.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"

namespace rulo {
namespace {

const ComponentRegistration<MusicTrack> kRegistration("MusicTrack", [](FieldTable<MusicTrack>& f) {
  f.Add("source", &MusicTrack::source);
  f.Add("clip", &MusicTrack::clip);
  f.Add("volume", &MusicTrack::volume);
  f.Add("fadeInSeconds", &MusicTrack::fadeInSeconds);
  f.Add("fadeOutSeconds", &MusicTrack::fadeOutSeconds);
  f.Add("duckVolume", &MusicTrack::duckVolume);
  f.Add("duckSeconds", &MusicTrack::duckSeconds);
  f.Add("duckAttack", &MusicTrack::duckAttack);
  f.Add("duckRelease", &MusicTrack::duckRelease);
});

const UiActionRegistration<MusicTrack> kDuck("MusicTrack.Duck", [](MusicTrack& music, float) { music.Duck(); });

}  // namespace

void MusicTrack::OnCreated() {
  if (!source) source = Handle<AudioSource>(GetComponent<AudioSource>());
}

void MusicTrack::OnShown() {
  // Read here because the Changed event reports only later switches.
  wanted_ = Settings::Music.IsOn();
  Settings::Music.Changed.Add(this, &MusicTrack::MusicSwitched);
}

void MusicTrack::MusicSwitched(bool on) { wanted_ = on; }

// Sets the hold afresh instead of adding to it, so repeated calls keep the music low without
// piling up time.
void MusicTrack::Duck() { duckHold_ = duckSeconds; }

// The duration is for a full sweep from 0 to 1: with 2 seconds and a dt of 0.5 the step is 0.25,
// and a move from 1 to 0.4 takes 1.2 seconds. The min and max keep a long frame from overshooting.
float MusicTrack::StepTowards(float value, float target, float seconds, float dt) {
  if (seconds <= 0) return target;
  const float step = dt / seconds;
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

void MusicTrack::OnUpdate() {
  AudioSource* player = source.Get();
  if (!player || !clip) return;
  // Unscaled time keeps fades and ducking moving while the game's time scale is 0.
  const float dt = GetEngine().Time().unscaledDeltaTime;
  const bool wanted = wanted_;

  if (wanted && !playing_) Start(*player);
  // A loop whose file came after it started (the browser's later downloads) starts again with its samples.
  if (playing_ && silentStart_ && !clip->samples.empty()) Start(*player);
  // A new output device (or none) knows nothing of the loop: start it there again.
  if (playing_ && backendGeneration_ != GetEngine().Service<Audio>().BackendGeneration()) Start(*player);

  fade_ = StepTowards(fade_, wanted ? 1.0f : 0.0f, wanted ? fadeInSeconds : fadeOutSeconds, dt);
  if (duckHold_ > 0) {
    duckHold_ -= dt;
    duck_ = StepTowards(duck_, duckVolume, duckAttack, dt);
  } else {
    duck_ = StepTowards(duck_, 1, duckRelease, dt);
  }
  player->volume = volume * fade_ * duck_;
  // Waits for the fade to reach 0; music switched back on before that just rises again from where
  // it was, without a restart.
  if (playing_ && !wanted && fade_ <= 0) Stop(*player);
}

void MusicTrack::OnHidden() {
  Settings::Music.Changed.Remove(this, &MusicTrack::MusicSwitched);
  playing_ = false;
  // The next showing then begins a new loop from silence.
  fade_ = 0;
}

void MusicTrack::Start(AudioSource& player) {
  // From silence: the fade brings it in without a click.
  if (!playing_) fade_ = 0;
  // Set before playing, so the loop does not begin at the player's earlier volume. A restart while
  // playing keeps its fade and comes back at the same level.
  player.volume = volume * fade_ * duck_;
  player.Stop();
  player.PlayLooping(clip);
  playing_ = true;
  silentStart_ = clip->samples.empty();
  // Asks for the missing samples; silentStart_ makes OnUpdate start the loop again once they are
  // there.
  if (silentStart_) GetEngine().Service<Content>().Want(clip.get());
  backendGeneration_ = GetEngine().Service<Audio>().BackendGeneration();
}

void MusicTrack::Stop(AudioSource& player) {
  player.Stop();
  playing_ = false;
}

}  // namespace rulo
