// WAV files: reading through SDL (converted to 16-bit), writing 16-bit PCM.
#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/media/audio.h"
#include "platform/data/resources.h"

namespace rulo {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw ContentError(path + ": " + what); }

// SDL's default quietly drops a truncated tail; a cut file is a broken file here.
class StrictTruncation {
 public:
  // The hint is global to SDL, so its earlier value has to come back afterwards. The text is
  // copied because the pointer SDL hands out may not survive the SDL_SetHint call below.
  StrictTruncation() {
    const char* old = SDL_GetHint(SDL_HINT_WAVE_TRUNCATION);
    if (old) old_ = old, hadOld_ = true;
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  }
  // Passing nullptr puts back the unset state; hadOld_ keeps that apart from a hint that did hold
  // text.
  ~StrictTruncation() { SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, hadOld_ ? old_.c_str() : nullptr); }

 private:
  std::string old_;
  bool hadOld_ = false;
};

// Owns the sample block SDL allocates, so that each Fail after loading still frees it. SDL_FreeWAV
// accepts the nullptr left by a failed load.
struct SdlWav {
  Uint8* data = nullptr;
  ~SdlWav() { SDL_FreeWAV(data); }
};

// Appends the lowest bytes of value, least significant first, whatever the byte order of the
// machine: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::shared_ptr<AudioClip> LoadWav(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a file system error counts as "no such file" and reaches the
  // caller as a ContentError, not as a filesystem_error.
  if (!std::filesystem::is_regular_file(path, ec)) Fail(path, "no such file");
  return DecodeWav(ReadBoundedFile(path, kMaxAssetBytes, "a WAV file"), path);
}

// The path is not opened here; it only labels errors and names the clip. SDL reads straight from
// bytes, which must stay alive for the whole call.
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& path) {
  if (bytes.empty()) Fail(path, "empty file");
  SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!file) Fail(path, std::string("cannot open: ") + SDL_GetError());
  SDL_AudioSpec spec{};
  SdlWav wav;
  Uint32 length = 0;
  {
    // The block limits the strict hint to this one load, and a throw restores it too. The argument
    // 1 makes SDL close the stream even when loading fails, so there is nothing to close here.
    StrictTruncation strict;
    if (!SDL_LoadWAV_RW(file, 1, &spec, &wav.data, &length))
      Fail(path, std::string("not a readable WAV file: ") + SDL_GetError());
  }
  if (length == 0 || !wav.data) Fail(path, "no samples");
  if (spec.channels < 1) Fail(path, "no channels");
  if (spec.freq <= 0) Fail(path, "sample rate " + std::to_string(spec.freq));

  // Mono and stereo stay as they are, more channels are mixed down to two. The same rate goes in
  // on both sides below, so nothing is resampled.
  const Uint8 channels = spec.channels > 2 ? 2 : spec.channels;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, channels, spec.freq) < 0)
    Fail(path, std::string("unsupported sample format: ") + SDL_GetError());
  // SDL converts in place and may need len_mult times the source size on the way: 1000 bytes with
  // a len_mult of 4 take a buffer of 4000. The product is formed in 64 bits because it could wrap
  // in 32, and SDL counts these lengths in int.
  if (static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(cvt.len_mult) >
      std::numeric_limits<int>::max())
    Fail(path, "too long");
  std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(buffer.data(), wav.data, length);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
    Fail(path, std::string("cannot convert to 16-bit: ") + SDL_GetError());
  // len_cvt is only filled in by a conversion. Sound that already has the wanted format skips it,
  // and the copied bytes are the result as they stand.
  const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  // Less than one frame after the mix-down (found by fuzzing: five channels, one sample).
  if (converted < sizeof(std::int16_t) * channels) Fail(path, "no samples");

  auto clip = std::make_shared<AudioClip>();
  clip->name = std::filesystem::path(path).stem().string();
  clip->sampleRate = spec.freq;
  clip->channels = channels;
  clip->samples.resize(converted / sizeof(std::int16_t));
  std::memcpy(clip->samples.data(), buffer.data(), clip->samples.size() * sizeof(std::int16_t));
  if (clip->FrameCount() == 0) Fail(path, "no samples");
  return clip;
}

void SaveWav(const AudioClip& clip, const std::string& path) {
  if (clip.channels < 1 || clip.channels > 2) Fail(path, std::to_string(clip.channels) + " channels");
  if (clip.sampleRate <= 0) Fail(path, "sample rate " + std::to_string(clip.sampleRate));
  // The RIFF size field has 32 bits and counts everything after itself: 36 bytes of headers plus
  // the samples. That is why the limit lies 36 below the largest value.
  const std::uint64_t dataBytes = clip.samples.size() * sizeof(std::int16_t);
  if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 36) Fail(path, "too long for a WAV file");
  const auto channels = static_cast<std::uint32_t>(clip.channels);
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate);

  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  PutLe(out, static_cast<std::uint32_t>(36 + dataBytes), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, channels, 2);
  PutLe(out, rate, 4);
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  PutLe(out, rate * channels * 2, 4);
  PutLe(out, channels * 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, static_cast<std::uint32_t>(dataBytes), 4);
  // The cast keeps the two's complement bits, so -2 is written as FE FF.
  for (std::int16_t s : clip.samples) PutLe(out, static_cast<std::uint16_t>(s), 2);

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) Fail(path, "cannot open for writing");
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Flushing here brings out errors of buffered writes, which the stream's destructor would
  // swallow.
  if (!file.flush()) Fail(path, "write failed");
}

}  // namespace rulo
