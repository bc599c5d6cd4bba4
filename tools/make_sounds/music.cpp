// The music: a 62.4 s track of 26 bars in four sections (verse, a brighter chorus with a lead, a quiet bridge
// of bells, the verse again turning back to the start), and the four-bar loop it replaces, kept to match the
// new track's loudness to it.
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


// A bright, bell-like lead: harmonics up to the fourth, the upper ones dying first, so it sings over the pad.
void Lead(Ring& ring, float at, float held, float hz) {
  ring.Add(at, held + 0.4f, [=](float t) {
    const float body = std::exp(-t / (held + 0.15f));
    const float tone = std::sin(kTwoPi * hz * t) + 0.45f * std::sin(2 * kTwoPi * hz * t) * std::exp(-t / 0.25f) +
                       0.25f * std::sin(3 * kTwoPi * hz * t) * std::exp(-t / 0.12f) +
                       0.12f * std::sin(4 * kTwoPi * hz * t) * std::exp(-t / 0.06f);
    const float release = t > held ? std::exp(-(t - held) / 0.08f) : 1.0f;
    return 0.11f * Attack(t, 0.008f) * body * release * tone;
  });
}

// A glassy bell with an inharmonic partial, for the bridge.
void Bell(Ring& ring, float at, float hz) {
  ring.Add(at, 1.6f, [=](float t) {
    const float tone = std::sin(kTwoPi * hz * t) + 0.35f * std::sin(2.76f * kTwoPi * hz * t) * std::exp(-t / 0.3f) +
                       0.2f * std::sin(5.4f * kTwoPi * hz * t) * std::exp(-t / 0.1f);
    return 0.12f * Attack(t, 0.003f) * std::exp(-t / 0.5f) * tone;
  });
}

// A short, airy tick on the off-beats: the track's top end.
void Hat(Ring& ring, float at, std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  auto last = std::make_shared<float>(0.0f);
  auto before = std::make_shared<float>(0.0f);
  ring.Add(at, 0.05f, [=](float t) {
    const float noise = random->Value() * 2 - 1;
    const float bright = noise - 2 * *last + *before;  // a second difference: only the hiss is left
    *before = *last;
    *last = noise;
    return 0.07f * Attack(t, 0.002f) * std::exp(-t / 0.015f) * bright;
  });
}

struct Chord {
  int bass;
  int pad[3];
  int arpeggio[4];
};

// MIDI note numbers.
constexpr Chord kC{36, {60, 64, 67}, {72, 76, 79, 76}};
constexpr Chord kG{43, {59, 62, 67}, {71, 74, 79, 74}};
constexpr Chord kAm{45, {60, 64, 69}, {72, 76, 81, 76}};
constexpr Chord kF{41, {60, 65, 69}, {72, 77, 81, 77}};
constexpr Chord kDm{38, {62, 65, 69}, {74, 77, 81, 77}};
constexpr Chord kEm{40, {59, 64, 67}, {71, 76, 79, 76}};

constexpr float kBar = kBeat * kBeatsPerBar;

// What plays over a bar; a section is a run of bars with the same parts.
struct Parts {
  bool pluck = false, shaker = false, hats = false, lead = false, bells = false;
  bool walkingBass = true;  // three bass notes a bar; else one held note
};

void Bar(Ring& ring, int index, const Chord& chord, const Parts& parts, std::uint64_t& seed) {
  const float start = kBar * static_cast<float>(index);
  for (int note : chord.pad) Pad(ring, start, kBar, NoteHz(note));
  Bass(ring, start, NoteHz(chord.bass));
  if (parts.walkingBass) {
    Bass(ring, start + 2 * kBeat, NoteHz(chord.bass));
    Bass(ring, start + 3.5f * kBeat, NoteHz(chord.bass + 12));
  }
  if (parts.pluck) {
    // Eighths of the bar that the pluck plays, and the arpeggio note each plays.
    const int eighths[] = {0, 1, 2, 3, 4, 6};
    const int notes[] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
      Pluck(ring, start + static_cast<float>(eighths[i]) * kBeat / 2, NoteHz(chord.arpeggio[notes[i]]));
  }
  if (parts.shaker)
    for (int beat = 0; beat < kBeatsPerBar; ++beat) Shaker(ring, start + (static_cast<float>(beat) + 0.5f) * kBeat, seed++);
  if (parts.hats)
    for (int eighth = 1; eighth < 8; eighth += 2) Hat(ring, start + static_cast<float>(eighth) * kBeat / 2, seed++);
  if (parts.lead) {
    // A motif over the chord a step above the arpeggio: long, short, short, long.
    const float beats[] = {0, 1.5f, 2, 3};
    const float lengths[] = {1.3f, 0.4f, 0.9f, 0.8f};
    const int notes[] = {2, 1, 0, index % 2 ? 3 : 1};
    for (int i = 0; i < 4; ++i)
      Lead(ring, start + beats[i] * kBeat, lengths[i] * kBeat, NoteHz(chord.arpeggio[notes[i]] + 12));
  }
  if (parts.bells) {
    Bell(ring, start, NoteHz(chord.arpeggio[2] + 12));
    Bell(ring, start + 2 * kBeat, NoteHz(chord.arpeggio[1] + 12));
  }
}

}  // namespace

rulo::AudioClip FourBarLoop() {
  Ring ring(kBar * 4);
  std::uint64_t seed = 41;
  const Chord chords[] = {kC, kG, kAm, kF};
  for (int b = 0; b < 4; ++b) Bar(ring, b, chords[b], {.pluck = true, .shaker = true}, seed);
  return Normalised("music_loop", ring.Samples(), kMusicRate);
}

std::vector<float> MusicTrack() {
  struct Section {
    std::vector<Chord> chords;
    Parts parts;
  };
  const Section sections[] = {
      {{kC, kG, kAm, kF, kC, kG, kAm, kF}, {.pluck = true, .shaker = true}},                           // verse
      {{kAm, kF, kC, kG, kAm, kF, kDm, kG}, {.pluck = true, .shaker = true, .hats = true, .lead = true}},  // chorus
      {{kF, kG, kEm, kAm}, {.bells = true, .walkingBass = false}},                                     // bridge
      {{kC, kG, kAm, kF, kDm, kG}, {.shaker = true, .hats = true, .lead = true, .bells = true}},        // verse, home
  };
  int bars = 0;
  for (const Section& section : sections) bars += static_cast<int>(section.chords.size());
  Ring ring(kBar * static_cast<float>(bars));
  std::uint64_t seed = 41;
  int index = 0;
  for (const Section& section : sections)
    for (const Chord& chord : section.chords) Bar(ring, index++, chord, section.parts, seed);
  return ring.Samples();
}

int MusicRate() { return kMusicRate; }

}  // namespace sounds
