// Writes the game's sound clips (16-bit mono WAV, 44.1 kHz) and the test tone. The clips are
// synthesised from fixed seeds, so running it again gives the same files.
//
//   make_sounds [--content DIR] [--fixtures DIR]
//
// Defaults: this checkout's content/ and tests/fixtures/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/audio.h"
#include "platform/base/engine.h"

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A clip as a function of time in seconds, sampled and faded out at the end so it never clicks.
rulo::AudioClip Render(const std::string& name, float seconds, const std::function<float(float)>& wave) {
  rulo::AudioClip clip;
  clip.name = name;
  clip.sampleRate = kRate;
  clip.channels = 1;
  const int count = static_cast<int>(seconds * kRate);
  const int fade = kRate / 200;
  for (int i = 0; i < count; ++i) {
    float v = wave(static_cast<float>(i) / kRate);
    if (count - i < fade) v *= static_cast<float>(count - i) / fade;
    v = std::clamp(v, -1.0f, 1.0f);
    clip.samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
  }
  return clip;
}

float Attack(float t, float seconds) { return t < seconds ? t / seconds : 1.0f; }

// A soft, round plop: a sine that falls a little in pitch as it dies away.
rulo::AudioClip Pancake(int index, float baseHz) {
  return Render("add_pancake_" + std::to_string(index), 0.09f, [=](float t) {
    // Starts half as high again and settles on the base pitch within a few milliseconds.
    const float phase = kTwoPi * baseHz * (t + 0.5f * 0.012f * (1 - std::exp(-t / 0.012f)));
    const float body = std::sin(phase) + 0.2f * std::sin(2 * phase);
    return 0.45f * Attack(t, 0.004f) * std::exp(-t / 0.028f) * body;
  });
}

// A brighter, woody tock with a short click at the front.
rulo::AudioClip Fruit(int index, float baseHz, std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  return Render("add_fruit_" + std::to_string(index), 0.10f, [=](float t) {
    const float tone = std::sin(kTwoPi * baseHz * t) + 0.45f * std::sin(kTwoPi * baseHz * 2.76f * t);
    const float click = (random->Value() * 2 - 1) * std::exp(-t / 0.003f);
    return 0.4f * Attack(t, 0.002f) * (std::exp(-t / 0.022f) * tone + 0.6f * click);
  });
}

// A noisy pop, then a shimmer of high partials that flutter as they fade.
rulo::AudioClip Confetti(int index, float shimmerHz, std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  std::vector<float> partials, phases, flutter;
  for (int i = 0; i < 6; ++i) {
    partials.push_back(shimmerHz * (1 + 0.37f * static_cast<float>(i)) * random->Range(0.97f, 1.03f));
    phases.push_back(random->Range(0.0f, kTwoPi));
    flutter.push_back(random->Range(9.0f, 23.0f));
  }
  auto lowpassed = std::make_shared<float>(0.0f);
  return Render("confetti_" + std::to_string(index), 0.35f, [=](float t) {
    const float noise = random->Value() * 2 - 1;
    *lowpassed += 0.35f * (noise - *lowpassed);
    const float pop = *lowpassed * std::exp(-t / 0.018f);
    float shimmer = 0;
    for (std::size_t i = 0; i < partials.size(); ++i)
      shimmer += std::sin(kTwoPi * partials[i] * t + phases[i]) * (0.6f + 0.4f * std::sin(kTwoPi * flutter[i] * t));
    const float shimmerEnvelope = Attack(t, 0.02f) * std::exp(-t / 0.09f);
    return 0.8f * pop + 0.06f * shimmerEnvelope * shimmer;
  });
}

rulo::AudioClip Tone440() {
  return Render("tone_440", 0.5f, [](float t) { return 0.5f * std::sin(kTwoPi * 440 * t); });
}

void Write(const rulo::AudioClip& clip, const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / (clip.name + ".wav");
  rulo::SaveWav(clip, path.string());
  std::printf("%s: %.3f s, %zu bytes\n", path.string().c_str(), static_cast<double>(clip.Length()),
              static_cast<std::size_t>(std::filesystem::file_size(path)));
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
    const std::filesystem::path sounds = content / "sounds";
    const std::filesystem::path testSounds = fixtures / "sounds";
    std::filesystem::create_directories(sounds);
    std::filesystem::create_directories(testSounds);
    const float pancakeHz[] = {196, 233, 262, 294};
    for (int i = 0; i < 4; ++i) Write(Pancake(i, pancakeHz[i]), sounds);
    Write(Fruit(0, 523, 11), sounds);
    Write(Fruit(1, 659, 12), sounds);
    Write(Confetti(0, 3100, 21), sounds);
    Write(Confetti(1, 3700, 22), sounds);
    Write(Tone440(), testSounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
