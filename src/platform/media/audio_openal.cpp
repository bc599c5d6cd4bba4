// The OpenAL output: a pool of sources per player, one buffer per clip; loops loop in the mixer.
//
// A sound started during a frame waits for the frame's end (Update) to start, together with every other
// sound of that frame: what the frame left in its player's pitch and volume is what it starts with, so
// game code that plays a clip and then sets the pitch never lets the mixer sound a few milliseconds of
// it at the old pitch.
//
// Without a device (the loopback extension), the same backend mixes on demand: each frame advances it by
// the frame's time, so what it mixed follows the game's clock and never the wall clock.
#include <AL/al.h>
#include <AL/alc.h>
#if !defined(__EMSCRIPTEN__)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/media/audio.h"
#include "platform/base/log.h"

namespace rulo {
namespace {

// Enough for a burst of overlapping one-shots; beyond it the oldest sound of the player gives way.
constexpr std::size_t kMaxSourcesPerPlayer = 16;

class OpenAlAudio : public AudioBackend {
 public:
  OpenAlAudio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
  using RenderSamples = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
  // A loopback device: Advance mixes into `out` through `render`.
  OpenAlAudio(ALCdevice* device, ALCcontext* context, RenderSamples render, std::shared_ptr<MixedSound> out)
      : device_(device), context_(context), render_(render), mixed_(std::move(out)) {}

  ~OpenAlAudio() override {
    MakeCurrent();
    for (auto& [id, player] : players_) DeleteSources(player);
    for (auto& [clip, cached] : buffers_) alDeleteBuffers(1, &cached.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  void Play(std::uint64_t playerId, const std::shared_ptr<AudioClip>& clip, float volumeScale) override {
    Start(playerId, clip, volumeScale, false);
  }

  void PlayLooping(std::uint64_t playerId, const std::shared_ptr<AudioClip>& clip, float volumeScale) override {
    // OpenAL wraps a looping source's read position inside the mixer: the seam is sample-exact.
    Start(playerId, clip, volumeScale, true);
  }

  void SetPitch(std::uint64_t playerId, float pitch) override {
    MakeCurrent();
    Player& player = players_[playerId];
    // OpenAL refuses pitch 0 and below; a frozen player is the nearest sound behaviour.
    player.pitch = std::max(pitch, 0.0001f);
    for (ALuint source : player.sources) alSourcef(source, AL_PITCH, player.pitch);
  }

  void SetVolume(std::uint64_t playerId, float volume) override {
    MakeCurrent();
    Player& player = players_[playerId];
    player.volume = std::max(volume, 0.0f);
    for (ALuint source : player.sources) alSourcef(source, AL_GAIN, player.volume * player.scales[source]);
  }

  void Release(std::uint64_t playerId) override {
    auto it = players_.find(playerId);
    if (it == players_.end()) return;
    MakeCurrent();
    DeleteSources(it->second);
    players_.erase(it);
  }

  int PlayingCount(std::uint64_t playerId) const override {
    auto it = players_.find(playerId);
    if (it == players_.end()) return 0;
    MakeCurrent();
    return static_cast<int>(std::count_if(it->second.sources.begin(), it->second.sources.end(),
                                          [this](ALuint source) { return IsBusy(source); }));
  }

  void Update() override {
    if (pending_.empty()) return;
    MakeCurrent();
#if defined(__EMSCRIPTEN__)
    // The browser build's OpenAL (emscripten 3.1.6) hands alSourcePlayv's ids where it wants sources and
    // throws; one alSourcePlay each within the same call starts them at the same WebAudio time all the same.
    for (const ALuint source : pending_) alSourcePlay(source);
#else
    alSourcePlayv(static_cast<ALsizei>(pending_.size()), pending_.data());
#endif
    pending_.clear();
  }

  void Advance(double seconds) override {
    if (!render_) return;
    // Counted from the total, so rounding never drifts: after T seconds the sound holds round(T * rate) samples.
    mixedSeconds_ += seconds;
    const auto target = static_cast<std::size_t>(std::llround(mixedSeconds_ * mixed_->rate));
    std::vector<float>& samples = mixed_->samples;
    if (target <= samples.size()) return;
    const std::size_t from = samples.size();
    samples.resize(target);
    MakeCurrent();
    render_(device_, samples.data() + from, static_cast<ALCsizei>(target - from));
  }

 private:
  struct Player {
    float volume = 1;
    float pitch = 1;
    std::vector<ALuint> sources;
    std::map<ALuint, float> scales;
    std::map<ALuint, std::uint64_t> startOrder;
  };
  struct CachedBuffer {
    std::shared_ptr<AudioClip> clip;  // keeps the address from being reused by another clip
    ALuint buffer = 0;
  };

  void Start(std::uint64_t playerId, const std::shared_ptr<AudioClip>& clip, float volumeScale, bool looping) {
    if (clip->samples.empty()) return;  // its file has not arrived yet: silent, and no empty buffer kept
    MakeCurrent();
    const ALuint buffer = BufferFor(clip);
    if (buffer == 0) return;
    Player& player = players_[playerId];
    const ALuint source = FreeSource(player);
    if (source == 0) return;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, player.pitch);
    alSourcef(source, AL_GAIN, player.volume * volumeScale);
    pending_.push_back(source);
    player.scales[source] = volumeScale;
    player.startOrder[source] = ++playCount_;
  }

  static bool IsPlaying(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // Playing, or waiting for the end of the frame to start.
  bool IsBusy(ALuint source) const {
    return IsPlaying(source) || std::find(pending_.begin(), pending_.end(), source) != pending_.end();
  }

  void Unpend(ALuint source) { pending_.erase(std::remove(pending_.begin(), pending_.end(), source), pending_.end()); }

  void MakeCurrent() const {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  }

  ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) return it->second.buffer;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
      LogWarning("audio: cannot load \"" + clip->name + "\" into OpenAL (error " + std::to_string(error) + ")");
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers_[clip.get()] = {clip, buffer};
    return buffer;
  }

  ALuint FreeSource(Player& player) {
    for (ALuint source : player.sources)
      if (!IsBusy(source)) return source;
    if (player.sources.size() < kMaxSourcesPerPlayer) {
      alGetError();
      ALuint source = 0;
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) {
        if (!warnedSources_) LogWarning("audio: OpenAL has no more sources; some sounds are dropped");
        warnedSources_ = true;
        return 0;
      }
      // Sounds of the game are not placed in space: at the listener, whatever it does.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0, 0, 0);
      player.sources.push_back(source);
      return source;
    }
    const ALuint oldest = *std::min_element(player.sources.begin(), player.sources.end(), [&](ALuint a, ALuint b) {
      return player.startOrder[a] < player.startOrder[b];
    });
    alSourceStop(oldest);
    Unpend(oldest);
    return oldest;
  }

  void DeleteSources(Player& player) {
    for (ALuint source : player.sources) {
      Unpend(source);
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    if (!player.sources.empty()) alDeleteSources(static_cast<ALsizei>(player.sources.size()), player.sources.data());
    player.sources.clear();
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::map<std::uint64_t, Player> players_;
  std::map<const AudioClip*, CachedBuffer> buffers_;
  std::vector<ALuint> pending_;  // started this frame; they play from the frame's end
  std::uint64_t playCount_ = 0;
  bool warnedSources_ = false;
  RenderSamples render_ = nullptr;
  std::shared_ptr<MixedSound> mixed_;
  double mixedSeconds_ = 0;
};

}  // namespace

std::shared_ptr<AudioBackend> OpenOpenAlAudio(const std::string& deviceName) {
  const std::string shownName = deviceName.empty() ? "the default device" : "\"" + deviceName + "\"";
  ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!device) {
    LogWarning("audio: cannot open " + shownName + "; sound is off for this run");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    LogWarning("audio: cannot start OpenAL on " + shownName + "; sound is off for this run");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_shared<OpenAlAudio>(device, context);
}

std::shared_ptr<AudioBackend> OpenOpenAlMixer(std::shared_ptr<MixedSound> out) {
#if defined(__EMSCRIPTEN__)
  (void)out;
  LogWarning("audio: this build's OpenAL cannot mix without a device; sound is off for this run");
  return nullptr;
#else
  const auto cannot = [](const std::string& why) {
    LogWarning("audio: cannot mix without a device (" + why + "); sound is off for this run");
    return std::shared_ptr<AudioBackend>();
  };
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return cannot("OpenAL has no loopback devices");
  const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  const auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  const auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !render) return cannot("OpenAL has no loopback devices");
  ALCdevice* device = open(nullptr);
  if (!device) return cannot("no loopback device opened");
  if (!supported(device, out->rate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
    alcCloseDevice(device);
    return cannot("mono float samples at " + std::to_string(out->rate) + " Hz are not supported");
  }
  // Mono floats at the asked rate; no limiter, so the mix is the plain sum of the sounds at their gains.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, out->rate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return cannot("no context on the loopback device");
  }
  return std::make_shared<OpenAlAudio>(device, context, render, std::move(out));
#endif
}

}  // namespace rulo
