// Writes the game's sound clips (16-bit mono WAV: effects at 44.1 kHz, the music loop at 22.05 kHz)
// and the test tone, and prints each file's length, size, peak and loudness. The clips are synthesised
// from fixed seeds, so running it again gives the same files.
//
//   make_sounds [--content DIR] [--fixtures DIR]
//
// Defaults: this checkout's content/ and tests/fixtures/.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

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

void Write(const rulo::AudioClip& clip, const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / (clip.name + ".wav");
  rulo::SaveWav(clip, path.string());
  const sounds::Levels levels = sounds::Measure(clip);
  std::printf("%s: %.3f s, %zu bytes, peak %.1f dBFS, rms %.1f dBFS, loudness %.1f LUFS\n", path.string().c_str(),
              static_cast<double>(clip.Length()), static_cast<std::size_t>(std::filesystem::file_size(path)),
              levels.peakDb, levels.rmsDb, levels.loudnessLufs);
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
    Write(sounds::MusicLoop(), soundDir);
    Write(Tone440(), testSounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
