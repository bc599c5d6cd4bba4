// The music: four bars of a calm I-V-vi-IV loop (pad, bass, a plucked arpeggio, a soft shaker).
//
// Every note is written into a ring as long as the loop, so a tail that runs past the end goes on at
// the start: the last sample leads into the first like any other pair, and the loop has no seam to hear.
#include <memory>

#include "platform/base/engine.h"
#include "synth.h"

namespace sounds {
namespace {

constexpr int kMusicRate = 22050;  // calm, low material: half the effects' rate halves the file
constexpr float kBeat = 0.6f;      // 100 beats a minute
constexpr int kBars = 4;
constexpr int kBeatsPerBar = 4;

class Ring {
 public:
  explicit Ring(float seconds) : samples_(static_cast<std::size_t>(std::lround(seconds * kMusicRate)), 0.0f) {}

  // Adds a sound that starts at `at` seconds and lasts `seconds`, wrapping past the end.
  void Add(float at, float seconds, const std::function<float(float)>& wave) {
    const auto start = static_cast<std::size_t>(std::lround(at * kMusicRate));
    const auto count = static_cast<std::size_t>(std::lround(seconds * kMusicRate));
    for (std::size_t i = 0; i < count; ++i)
      samples_[(start + i) % samples_.size()] += wave(static_cast<float>(i) / kMusicRate);
  }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  std::vector<float> samples_;
};

// A soft, warm chord tone that swells in and lets go after its bar.
void Pad(Ring& ring, float at, float held, float hz) {
  const float release = 0.5f;
  ring.Add(at, held + release, [=](float t) {
    const float level = t < held ? Attack(t, 0.3f) : std::exp(-(t - held) / (release / 4));
    const float tone = std::sin(kTwoPi * hz * t) + 0.15f * std::sin(2 * kTwoPi * hz * t) +
                       0.5f * std::sin(kTwoPi * hz * 1.003f * t);  // a slight chorus
    return 0.08f * level * tone;
  });
}

void Bass(Ring& ring, float at, float hz) {
  ring.Add(at, 0.9f, [=](float t) {
    const float tone = std::sin(kTwoPi * hz * t) + 0.25f * std::sin(2 * kTwoPi * hz * t);
    return 0.3f * Attack(t, 0.006f) * std::exp(-t / 0.35f) * tone;
  });
}

// A marimba-like pluck.
void Pluck(Ring& ring, float at, float hz) {
  ring.Add(at, 0.6f, [=](float t) {
    const float tone = std::sin(kTwoPi * hz * t) + 0.2f * std::sin(3.93f * kTwoPi * hz * t) * std::exp(-t / 0.03f);
    return 0.16f * Attack(t, 0.004f) * std::exp(-t / 0.18f) * tone;
  });
}

void Shaker(Ring& ring, float at, std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  auto last = std::make_shared<float>(0.0f);
  ring.Add(at, 0.08f, [=](float t) {
    const float noise = random->Value() * 2 - 1;
    const float bright = noise - *last;  // the difference keeps the hiss and drops the rumble
    *last = noise;
    return 0.025f * Attack(t, 0.004f) * std::exp(-t / 0.018f) * bright;
  });
}

}  // namespace

rulo::AudioClip MusicLoop() {
  const float bar = kBeat * kBeatsPerBar;
  Ring ring(bar * kBars);
  struct Chord {
    int bass;
    int pad[3];
    int arpeggio[4];
  };
  // C, G, Am, F (MIDI note numbers).
  const Chord chords[kBars] = {
      {36, {60, 64, 67}, {72, 76, 79, 76}},
      {43, {59, 62, 67}, {71, 74, 79, 74}},
      {45, {60, 64, 69}, {72, 76, 81, 76}},
      {41, {60, 65, 69}, {72, 77, 81, 77}},
  };
  // Eighths of a bar that the pluck plays, and the arpeggio note each plays.
  const int pluckEighths[] = {0, 1, 2, 3, 4, 6};
  const int pluckNotes[] = {0, 1, 2, 3, 2, 1};
  std::uint64_t seed = 41;
  for (int b = 0; b < kBars; ++b) {
    const float start = bar * static_cast<float>(b);
    const Chord& chord = chords[b];
    for (int note : chord.pad) Pad(ring, start, bar, NoteHz(note));
    Bass(ring, start, NoteHz(chord.bass));
    Bass(ring, start + 2 * kBeat, NoteHz(chord.bass));
    Bass(ring, start + 3.5f * kBeat, NoteHz(chord.bass + 12));
    for (int i = 0; i < 6; ++i)
      Pluck(ring, start + static_cast<float>(pluckEighths[i]) * kBeat / 2, NoteHz(chord.arpeggio[pluckNotes[i]]));
    for (int beat = 0; beat < kBeatsPerBar; ++beat) Shaker(ring, start + (static_cast<float>(beat) + 0.5f) * kBeat, seed++);
  }
  return Normalised("music_loop", ring.Samples(), kMusicRate);
}

}  // namespace sounds
