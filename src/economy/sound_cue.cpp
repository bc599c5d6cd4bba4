/*
 * Plays a randomly picked clip at a pitch that follows the caller's progress. A call is dropped
 * silently without a player or clips, with sound effects off, or too soon after the last sound.
 */
#include "economy/sound_cue.h"

#include <algorithm>

#include "core/manager_lookup.h"
#include "economy/m_audio.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"

namespace rulo {
namespace {

const ComponentRegistration<SoundCue> kRegistration("SoundCue", [](FieldTable<SoundCue>& f) {
  f.Add("source", &SoundCue::source);
  f.Add("clips", &SoundCue::clips);
  f.Add("volume", &SoundCue::volume);
  f.Add("pitch", &SoundCue::pitch);
  f.Add("pitchRise", &SoundCue::pitchRise);
  f.Add("minInterval", &SoundCue::minInterval);
});

const UiActionRegistration<SoundCue> kPlay("SoundCue.Play", [](SoundCue& cue, float progress) { cue.Play(progress); });

// A missing audio manager counts as effects off.
bool SoundEffectsOn() {
  const M_Audio* audio = LookUpManager(M_Audio::II, "M_Audio", WhenMissing::ReturnNothing);
  return audio && audio->IsSoundFxActive();
}

}  // namespace

void SoundCue::OnCreated() {
  if (!source) source = Handle<AudioSource>(GetComponent<AudioSource>());
}

void SoundCue::Play(float progress) {
  AudioSource* player = source.Get();
  if (!player || clips.empty() || !SoundEffectsOn()) return;
  const float now = GetEngine().Time().unscaledTime;
  if (now - lastPlayed_ < minInterval) return;
  // Dropped calls do not move the mark, so a steady stream of them still sounds once per interval.
  lastPlayed_ = now;
  // Pitch 1 with a rise of 0.5 gives 1.25 at progress 0.5.
  player->pitch = pitch + pitchRise * std::clamp(progress, 0.0f, 1.0f);
  const auto& clip = clips[static_cast<std::size_t>(random_.Range(0, static_cast<int>(clips.size())))];
  player->PlayOneShot(clip, volume);
}

}  // namespace rulo
