/*
 * Game code asks an AudioSource to play; the source checks that it may sound, brings the backend
 * up to date on its volume and pitch, and hands the clip over under its player number. The Audio
 * service gives out those numbers and, once a frame, pushes changed values and lets the backend
 * run. A source keeps no backend pointer but asks the service at each use, so the backend can be
 * swapped, or be null, between calls.
 */
#include "platform/media/audio.h"

#include <cstdio>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<AudioSource> kRegistration("AudioSource", [](FieldTable<AudioSource>& f) {
  f.Add("volume", &AudioSource::volume);
  f.Add("pitch", &AudioSource::pitch);
});

// Scene data names clips as {"asset": "sounds/x.wav"}; their samples count against the folder's sound budget.
const AssetLoaderRegistration<AudioClip> kWavLoader("wav", [](Content& content, const std::string& file) {
  std::shared_ptr<AudioClip> clip = LoadWav(file);
  // Charged in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400 bytes.
  content.Charge(kSoundSamplesBudget, clip->samples.size() * sizeof(std::int16_t), file);
  return clip;
});

// A sound whose file comes later is silent until it arrives (backends skip a clip without samples).
const LateAssetLoaderRegistration<AudioClip> kLateWavLoader(
    "wav", {[](Content&, const std::string& file, const LateFile&) -> std::shared_ptr<void> {
              auto clip = std::make_shared<AudioClip>();
              clip->name = std::filesystem::path(file).stem().string();
              return clip;
            },
            [](Content& content, const std::string& file, const LateFile&, void* standIn) {
              std::shared_ptr<AudioClip> loaded = LoadWav(file);
              content.Charge(kSoundSamplesBudget, loaded->samples.size() * sizeof(std::int16_t), file);
              // Filled in place, so whoever already holds the silent clip gets the sound at its
              // next play. The charge above reads the size before the move below takes the samples
              // away.
              AudioClip& clip = *static_cast<AudioClip*>(standIn);
              clip.sampleRate = loaded->sampleRate;
              clip.channels = loaded->channels;
              clip.samples = std::move(loaded->samples);
            }});

}  // namespace

float AudioClip::Length() const {
  // 88200 samples in 2 channels are 44100 frames, which at 44100 Hz last 1 second.
  return sampleRate > 0 ? static_cast<float>(FrameCount()) / static_cast<float>(sampleRate) : 0.0f;
}

// --- recording backend ---

void RecordingAudio::Play(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  // A player not seen before is created here with volume 1 and pitch 1. The gain is fixed now:
  // volume 0.5 with scale 0.5 is recorded as 0.25, and a later SetVolume leaves that entry alone.
  const Player& p = players_[player];
  sounds_.push_back({player, clip->name, p.volume * volumeScale, p.pitch});
}

void RecordingAudio::PlayLooping(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  Player& p = players_[player];
  p.looping = true;
  sounds_.push_back({player, clip->name, p.volume * volumeScale, p.pitch, true});
}

void RecordingAudio::SetPitch(std::uint64_t player, float pitch) { players_[player].pitch = pitch; }

void RecordingAudio::SetVolume(std::uint64_t player, float volume) { players_[player].volume = volume; }

// The loop flag goes with the player; the sounds already listed stay.
void RecordingAudio::Release(std::uint64_t player) { players_.erase(player); }

float RecordingAudio::Pitch(std::uint64_t player) const {
  auto it = players_.find(player);
  return it == players_.end() ? 1.0f : it->second.pitch;
}

float RecordingAudio::Volume(std::uint64_t player) const {
  auto it = players_.find(player);
  return it == players_.end() ? 1.0f : it->second.volume;
}

bool RecordingAudio::Looping(std::uint64_t player) const {
  auto it = players_.find(player);
  return it != players_.end() && it->second.looping;
}

// --- service ---

Audio::Audio(Engine& engine) : engine_(engine), backend_(std::make_shared<RecordingAudio>()) {
  // After updates, routines and tweens: whatever the frame set a player's pitch to is what it sounds at.
  hook_ = engine_.AddFrameHook(FramePhase::Render, -100, [this] {
    // Values go out before Update, because a backend may hold the frame's new sounds until then.
    // Advance comes last, so those sounds are part of the time it mixes.
    SyncPlayers();
    if (!backend_) return;
    backend_->Update();
    backend_->Advance(engine_.Time().unscaledDeltaTime);
  });
}

Audio::~Audio() {
  engine_.RemoveFrameHook(hook_);
  for (auto& [id, source] : players_)
    if (backend_) backend_->Release(id);
}

void Audio::SetBackend(std::shared_ptr<AudioBackend> backend) {
  // The old backend drops its players first. The generation then moves on before the sync, so each
  // live source sees a new number and sends its volume and pitch again.
  if (backend_)
    for (auto& [id, source] : players_) backend_->Release(id);
  backend_ = std::move(backend);
  ++backendGeneration_;
  SyncPlayers();
}

bool Audio::OpenDevice(const std::string& deviceName) {
  std::shared_ptr<AudioBackend> device = OpenOpenAlAudio(deviceName);
  // Read before the move, which leaves device null. A failed open still reaches SetBackend, so
  // silence replaces the previous backend.
  const bool opened = device != nullptr;
  SetBackend(std::move(device));
  return opened;
}

std::uint64_t Audio::AddPlayer(AudioSource& source) {
  // Numbers start at 1 and are not reused, which leaves 0 to mean "no player" in AudioSource.
  const std::uint64_t id = nextPlayer_++;
  players_[id] = Handle<AudioSource>(&source);
  return id;
}

void Audio::ReleasePlayer(std::uint64_t player) {
  players_.erase(player);
  if (backend_) backend_->Release(player);
}

void Audio::SyncPlayers() {
  for (auto it = players_.begin(); it != players_.end();) {
    if (AudioSource* source = it->second.Get()) {
      source->SyncToBackend();
      ++it;
    } else {
      // The source is gone without releasing its player, so that is done here; erase returns the
      // next entry to visit.
      if (backend_) backend_->Release(it->first);
      it = players_.erase(it);
    }
  }
}

// --- player ---

Audio* AudioSource::Service() const { return &GetEngine().Service<Audio>(); }

void AudioSource::OnCreated() { player_ = Service()->AddPlayer(*this); }

void AudioSource::OnHidden() { Stop(); }

void AudioSource::OnDestroyed() {
  if (player_ == 0) return;
  Service()->ReleasePlayer(player_);
  player_ = 0;
}

void AudioSource::SyncToBackend() {
  AudioBackend* backend = player_ ? Service()->Backend() : nullptr;
  if (!backend) return;
  // A new backend knows nothing of this player yet.
  const std::uint64_t generation = Service()->BackendGeneration();
  // Generations count from 1 and syncedGeneration_ starts at 0, so the first sync lands here too.
  // -1 marks both values as unsent.
  if (generation != syncedGeneration_) {
    syncedGeneration_ = generation;
    syncedVolume_ = syncedPitch_ = -1;
  }
  if (volume != syncedVolume_) backend->SetVolume(player_, syncedVolume_ = volume);
  if (pitch != syncedPitch_) backend->SetPitch(player_, syncedPitch_ = pitch);
}

AudioBackend* AudioSource::ReadyToPlay(const std::shared_ptr<AudioClip>& clip, bool looping) {
  if (!clip) {
    LogWarning(std::string("audio: ") + (looping ? "PlayLooping" : "PlayOneShot") + " on \"" + Object().Name() +
               "\" without a clip");
    return nullptr;
  }
  // Tested after the clip, so a missing clip is warned about even on a hidden player.
  if (player_ == 0 || !IsActiveAndEnabled()) return nullptr;
  if (looping) {
    if (TraceEnabled()) Trace("loop " + clip->name + " start");
    loopClip_ = clip->name;
  } else if (TraceEnabled()) {
    char text[32];
    std::snprintf(text, sizeof text, " pitch %.2f", static_cast<double>(pitch));
    Trace("sound " + clip->name + text);
  }
  // Volume or pitch may have changed since the last frame's sync; sent now, they are what the
  // sound starts with.
  SyncToBackend();
  return Service()->Backend();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (AudioBackend* backend = ReadyToPlay(clip, false)) backend->Play(player_, clip, volumeScale);
}

void AudioSource::PlayLooping(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (AudioBackend* backend = ReadyToPlay(clip, true)) backend->PlayLooping(player_, clip, volumeScale);
}

int AudioSource::PlayingCount() const {
  AudioBackend* backend = player_ ? Service()->Backend() : nullptr;
  return backend ? backend->PlayingCount(player_) : 0;
}

void AudioSource::Stop() {
  // Only a loop leaves a name here, so stopping one-shots, or stopping twice, traces nothing.
  if (!loopClip_.empty()) {
    if (TraceEnabled()) Trace("loop " + loopClip_ + " stop");
    loopClip_.clear();
  }
  AudioBackend* backend = player_ ? Service()->Backend() : nullptr;
  if (!backend) return;
  // Release forgets the player; the next sync tells the backend its volume and pitch again.
  backend->Release(player_);
  // 0 matches no generation, so the resend happens although the backend is the same.
  syncedGeneration_ = 0;
}

}  // namespace rulo
