// Sound: clips loaded from WAV files, audio players (AudioSource) with one-shot and looping playback
// and pitch, and the Audio engine service that hands their sounds to a backend (OpenAL, or a recording one).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"

namespace rulo {

class AudioSource;

// Decoded sound: 16-bit signed samples, interleaved when there are two channels.
struct AudioClip {
  std::string name;  // the file name without folder and extension ("add_pancake_0")
  int sampleRate = 44100;
  int channels = 1;  // 1 or 2
  std::vector<std::int16_t> samples;

  std::size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  // Seconds.
  float Length() const;
};

// Reads a WAV file (any PCM or float format SDL understands, mono or stereo; more channels are mixed
// down to stereo) and converts it to 16-bit. Throws ContentError("<path>: <what is wrong>").
std::shared_ptr<AudioClip> LoadWav(const std::string& path);
// The same from a WAV file's bytes; path names it in messages and gives the clip its name.
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& path);
// Writes a clip as a 16-bit PCM WAV file. Throws ContentError("<path>: <what is wrong>") when it cannot.
void SaveWav(const AudioClip& clip, const std::string& path);

// Where the sounds of the players go. Players are numbered by the Audio service.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts one sound of a player; it overlaps the player's sounds already playing.
  // Its gain is the player's volume times volumeScale.
  virtual void Play(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) = 0;
  // The same, repeated without a gap until the player is released: the clip's last sample runs on into
  // its first.
  virtual void PlayLooping(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) = 0;
  // Apply to the player's sounds already playing and to the ones it starts later.
  virtual void SetPitch(std::uint64_t player, float pitch) = 0;
  virtual void SetVolume(std::uint64_t player, float volume) = 0;
  // Stops the player's sounds and forgets the player.
  virtual void Release(std::uint64_t player) = 0;
  // Sounds of the player still playing (a recording backend cannot tell and says 0).
  virtual int PlayingCount(std::uint64_t player) const = 0;
  // Once a frame: reclaim what finished.
  virtual void Update() {}
  // Once a frame, after Update, with the frame's unscaled seconds: a device plays by its own clock and
  // ignores them; a mixer without a device mixes exactly that much sound.
  virtual void Advance(double /*seconds*/) {}
};

// Keeps a list of what was played: the default backend, and the one the headless frontend and tests use.
class RecordingAudio : public AudioBackend {
 public:
  struct Sound {
    std::uint64_t player;
    std::string clip;
    float gain;   // volume times volume scale, when it started
    float pitch;  // when it started
    bool looping = false;
  };
  void Play(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) override;
  void PlayLooping(std::uint64_t player, const std::shared_ptr<AudioClip>& clip, float volumeScale) override;
  void SetPitch(std::uint64_t player, float pitch) override;
  void SetVolume(std::uint64_t player, float volume) override;
  void Release(std::uint64_t player) override;
  int PlayingCount(std::uint64_t) const override { return 0; }

  const std::vector<Sound>& Sounds() const { return sounds_; }
  // The player's current pitch (1 for a player never seen).
  float Pitch(std::uint64_t player) const;
  // The player's current volume (1 for a player never seen).
  float Volume(std::uint64_t player) const;
  // Whether a loop started on the player still plays (it stops when the player is released).
  bool Looping(std::uint64_t player) const;
  void Clear() { sounds_.clear(); }

 private:
  struct Player {
    float volume = 1;
    float pitch = 1;
    bool looping = false;
  };
  std::vector<Sound> sounds_;
  std::map<std::uint64_t, Player> players_;
};

// Opens an OpenAL output device ("" for the default one). Returns nullptr, after one warning line,
// when there is no device; callers then stay silent.
std::shared_ptr<AudioBackend> OpenOpenAlAudio(const std::string& deviceName = "");

// What a mixer without a device made: mono samples, -1 to 1, as many as the game's time asked for.
struct MixedSound {
  int rate = 44100;
  std::vector<float> samples;
};

// An OpenAL mixer with no device behind it: it mixes only when the frame clock advances it, appending
// to `out` exactly the samples of the played time, however fast or busy the machine (tests and offline
// recordings). Returns nullptr, after one warning line, when OpenAL cannot mix without a device.
std::shared_ptr<AudioBackend> OpenOpenAlMixer(std::shared_ptr<MixedSound> out);

// The engine service through which every AudioSource plays: engine.Service<Audio>().
class Audio {
 public:
  explicit Audio(Engine& engine);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Default: a recording backend. nullptr means silence.
  void SetBackend(std::shared_ptr<AudioBackend> backend);
  // Switches to an OpenAL device; with no device the run goes on silent (one warning). True when opened.
  bool OpenDevice(const std::string& deviceName = "");
  AudioBackend* Backend() const { return backend_.get(); }
  // Counts backend changes: a new backend may sit at a freed one's address, so players compare this.
  std::uint64_t BackendGeneration() const { return backendGeneration_; }
  // The recording backend, when that is the one in use.
  RecordingAudio* Recording() const { return dynamic_cast<RecordingAudio*>(backend_.get()); }

  // Used by AudioSource.
  std::uint64_t AddPlayer(AudioSource& source);
  void ReleasePlayer(std::uint64_t player);

 private:
  Engine& engine_;
  void SyncPlayers();

  std::shared_ptr<AudioBackend> backend_;
  std::uint64_t backendGeneration_ = 1;
  std::map<std::uint64_t, Handle<AudioSource>> players_;
  std::uint64_t nextPlayer_ = 1;
  int hook_ = 0;
};

// An audio player on a scene object (registered for scene data as "AudioSource": volume, pitch).
class AudioSource : public Component {
 public:
  float volume = 1;
  float pitch = 1;  // applies to every sound of this player, also ones already playing

  // Plays the clip once at volume * volumeScale, overlapping earlier one-shots. A hidden or
  // disabled player, or a missing clip, plays nothing.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  // Plays the clip over and over at volume * volumeScale until Stop() (or hiding the player). The same
  // rules as a one-shot: a hidden or disabled player, or a missing clip, plays nothing. Traced as
  // "loop <clip> start" and, at the stop, "loop <clip> stop".
  void PlayLooping(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  // Sounds of this player still playing (0 with the recording backend).
  int PlayingCount() const;
  // Stops every sound of this player.
  void Stop();
  bool IsLooping() const { return !loopClip_.empty(); }

  std::string_view TypeName() const override { return "AudioSource"; }
  // Sends volume and pitch to the backend when they changed (the Audio service calls it every frame).
  void SyncToBackend();

 protected:
  void OnCreated() override;
  void OnHidden() override;
  void OnDestroyed() override;

 private:
  Audio* Service() const;
  // The backend when this player may sound now; nullptr otherwise (with a warning for a missing clip).
  AudioBackend* ReadyToPlay(const std::shared_ptr<AudioClip>& clip, bool looping);
  std::uint64_t player_ = 0;
  std::string loopClip_;  // the clip of the loop playing, for the trace of its stop
  std::uint64_t syncedGeneration_ = 0;  // the backend generation this player last told its volume and pitch
  float syncedVolume_ = -1;
  float syncedPitch_ = -1;
};

}  // namespace rulo
