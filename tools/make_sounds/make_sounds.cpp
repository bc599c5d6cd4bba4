// Writes the game's sound clips (mono WAV: effects as 16-bit PCM at 44.1 kHz, the music as IMA ADPCM at
// 22.05 kHz, at the loudness of the four-bar loop it replaced) and the test tone, and prints each file's
// length, size, peak and loudness. The clips are synthesised from fixed seeds, so running it again gives the
// same files.
//
//   make_sounds [--content DIR] [--fixtures DIR]
//
// Defaults: this checkout's content/ and tests/fixtures/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "adpcm.h"
#include "measure.h"
#include "platform/base/engine.h"
#include "synth.h"

namespace {

rulo::AudioClip Tone440() {
  rulo::AudioClip clip;
  clip.name = "tone_440";
  for (float v : sounds::Sample(0.5f, [](float t) { return 0.5f * std::sin(sounds::kTwoPi * 440 * t); }))
    clip.samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
  return clip;
}

void Print(const std::string& what, const rulo::AudioClip& clip, std::size_t bytes) {
  const sounds::Levels levels = sounds::Measure(clip);
  std::printf("%s: %.3f s, %zu bytes, peak %.1f dBFS, rms %.1f dBFS, loudness %.1f LUFS, %.2f %% above 4 kHz\n",
              what.c_str(), static_cast<double>(clip.Length()), bytes, levels.peakDb, levels.rmsDb,
              levels.loudnessLufs, 100 * sounds::ShareAbove(clip, 4000));
}

void Write(const rulo::AudioClip& clip, const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / (clip.name + ".wav");
  rulo::SaveWav(clip, path.string());
  Print(path.string(), clip, static_cast<std::size_t>(std::filesystem::file_size(path)));
}

// The track at the loudness of the loop it replaced, so the music switch sounds as loud as before; measured
// as the game reads the file back.
void WriteMusic(const std::filesystem::path& dir) {
  const rulo::AudioClip reference = sounds::FourBarLoop();
  Print("reference (the four-bar loop it replaced)", reference, 0);
  const std::vector<float> track = sounds::MusicTrack();
  const rulo::AudioClip peaked = sounds::Normalised("music_loop", track, sounds::MusicRate());
  const double gain = std::pow(10.0, (sounds::Measure(reference).loudnessLufs - sounds::Measure(peaked).loudnessLufs) / 20);
  if (gain > 1.3) throw std::runtime_error("the track would clip at the reference loudness");
  const rulo::AudioClip clip = sounds::Normalised("music_loop", track, sounds::MusicRate(), static_cast<float>(gain));
  const std::filesystem::path path = dir / "music_loop.wav";
  sounds::SaveImaAdpcmWav(clip, path.string());
  Print(path.string() + " (as written, before ADPCM)", clip, 0);
  const std::shared_ptr<rulo::AudioClip> heard = rulo::LoadWav(path.string());
  Print(path.string(), *heard, static_cast<std::size_t>(std::filesystem::file_size(path)));
  // What the 4-bit coding costs: the signal against the difference between what was written and what is read.
  double signal = 0, error = 0;
  for (std::size_t i = 0; i < clip.samples.size() && i < heard->samples.size(); ++i) {
    const double d = static_cast<double>(clip.samples[i]) - heard->samples[i];
    signal += static_cast<double>(clip.samples[i]) * clip.samples[i];
    error += d * d;
  }
  std::printf("%s: ADPCM signal to error %.1f dB\n", path.string().c_str(), 10 * std::log10(signal / std::max(error, 1.0)));
}

int Usage() {
  std::fprintf(stderr, "usage: make_sounds [--content DIR] [--fixtures DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content = RULO_DEFAULT_CONTENT_DIR;
  std::filesystem::path fixtures = content.parent_path() / "tests" / "fixtures";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--content" || a == "--fixtures") && i + 1 < argc) {
      (a == "--content" ? content : fixtures) = argv[++i];
    } else {
      return Usage();
    }
  }
  try {
    const std::filesystem::path soundDir = content / "sounds";
    const std::filesystem::path testSounds = fixtures / "sounds";
    std::filesystem::create_directories(soundDir);
    std::filesystem::create_directories(testSounds);
    for (const rulo::AudioClip& clip : sounds::EffectClips()) Write(clip, soundDir);
    WriteMusic(soundDir);
    Write(Tone440(), testSounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
