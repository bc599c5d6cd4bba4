/*
 * Plays effects as one-shots on a single AudioSource and passes the sound and music switches
 * through to Settings. Pancake and fruit parts share one timer and one pitch index, so a mixed run
 * climbs as one. AddPartPlay does its work within the call, while ConfettiPlay starts a routine
 * that spreads its bursts over time. Both set the pitch of the same source, so the last one to
 * play decides it.
 */
#include "economy/m_audio.h"

#include "core/manager_lookup.h"
#include "core/settings.h"
#include "economy/m_haptic.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"

namespace rulo {
namespace {

constexpr float kAddPartSpacing = 0.025f;
constexpr float kConfettiSpacing = 0.4f;
constexpr int kConfettiBursts = 2;

const ComponentRegistration<M_Audio> kRegistration("M_Audio", [](FieldTable<M_Audio>& f) {
  f.Add("SoundSource", &M_Audio::SoundSource);
  f.Add("AddPartPancakeAC", &M_Audio::AddPartPancakeAC);
  f.Add("AddPartPancakeVolume", &M_Audio::AddPartPancakeVolume);
  f.Add("AddPartFruitAC", &M_Audio::AddPartFruitAC);
  f.Add("AddPartFruitVolume", &M_Audio::AddPartFruitVolume);
  f.Add("ConfettiAC", &M_Audio::ConfettiAC);
  f.Add("ConfettiVolume", &M_Audio::ConfettiVolume);
  f.Add("ConfettiPitch", &M_Audio::ConfettiPitch);
});

// The scene binds moments to these: {"target": {"ref": "M_Audio"}, "call": "M_Audio.AddPartPlay"}.
const UiActionRegistration<M_Audio> kAddPart("M_Audio.AddPartPlay", [](M_Audio& audio, float) { audio.AddPartPlay(false); });
const UiActionRegistration<M_Audio> kAddPartFruit("M_Audio.AddPartPlayFruit",
                                                  [](M_Audio& audio, float) { audio.AddPartPlay(true); });
const UiActionRegistration<M_Audio> kConfetti("M_Audio.ConfettiPlay", [](M_Audio& audio, float) { audio.ConfettiPlay(); });

}  // namespace

M_Audio* M_Audio::I() { return LookUpManager(II, "M_Audio", WhenMissing::SetupError); }

bool M_Audio::IsSoundFxActive() const { return Settings::SoundFx.IsOn(); }
void M_Audio::IsSoundFxActive(bool on) { Settings::SoundFx.Set(on); }
bool M_Audio::IsMusicActive() const { return Settings::Music.IsOn(); }
void M_Audio::IsMusicActive(bool on) { Settings::Music.Set(on); }

void M_Audio::OnCreated() {
  II = Handle<M_Audio>(this);
  // Both keys exist from the first run on and hold only 0 or 1.
  Settings::SoundFx.StoreAsRead();
  Settings::Music.StoreAsRead();
}

// The list must not be empty, since the result is a reference into it; both callers check that
// first.
const std::shared_ptr<AudioClip>& M_Audio::PickClip(const std::vector<std::shared_ptr<AudioClip>>& clips) {
  return clips[static_cast<std::size_t>(GetEngine().Rand().Range(0, static_cast<int>(clips.size())))];
}

void M_Audio::AddPartPlay(bool isFruit) {
  if (!IsSoundFxActive()) return;
  const float now = GetEngine().Time().time;
  // timeCountAddPart is the end of the last sound's spacing, not its start: after a sound at 10.0
  // it holds 10.025, so the climb starts over once the time is past 11.025.
  if (timeCountAddPart + addPartPitchResetTime < now) indexAddPart = 0;
  // Parts landing together make one sound: with 10.025 stored, a call at 10.02 is dropped and does
  // not move the pitch on.
  if (timeCountAddPart >= now) return;
  timeCountAddPart = now + kAddPartSpacing;

  const auto& clips = isFruit ? AddPartFruitAC : AddPartPancakeAC;
  const float volume = isFruit ? AddPartFruitVolume : AddPartPancakeVolume;
  AudioSource* source = SoundSource.Get();
  if (clips.empty() || !source) return;
  source->PlayOneShot(PickClip(clips), volume);

  // The pitch climbs in steps of 1/N; without pancake clips there are no steps to climb.
  const int steps = static_cast<int>(AddPartPancakeAC.size());
  // With four pancake clips a quick run gives 1, 1.25, 1.5 and 1.75 and then stays at 1.75, as the
  // index stops at steps - 1. Fruit sounds use the same pancake count.
  source->pitch = steps > 0 ? 1 + static_cast<float>(indexAddPart) / static_cast<float>(steps) : 1;
  if (indexAddPart < steps - 1) ++indexAddPart;
}

void M_Audio::ConfettiPlay() {
  // The setting is read only here, so switching sound off between the bursts does not silence the
  // second one.
  if (IsSoundFxActive()) StartRoutine(PlayConfetti());
}

Routine M_Audio::PlayConfetti() {
  for (int burst = 0; burst < kConfettiBursts; ++burst) {
    // Looked up again for each burst, because the source may be gone after the wait.
    AudioSource* source = SoundSource.Get();
    if (source && !ConfettiAC.empty()) {
      source->PlayOneShot(PickClip(ConfettiAC), ConfettiVolume);
      source->pitch = ConfettiPitch;
    }
    M_Haptic::I()->ButtonClick();
    co_await Seconds(kConfettiSpacing);
  }
}

}  // namespace rulo
