// The sound effects, each synthesised from a fixed seed so that a new run writes the same bytes.
#include <memory>

#include "platform/base/engine.h"
#include "synth.h"

namespace sounds {
namespace {

// A soft, round plop: a sine that falls a little in pitch as it dies away.
rulo::AudioClip Pancake(int index, float baseHz) {
  return Normalised("add_pancake_" + std::to_string(index), Sample(0.09f, [=](float t) {
    // Starts half as high again and settles on the base pitch within a few milliseconds.
    const float phase = kTwoPi * baseHz * (t + 0.5f * 0.012f * (1 - std::exp(-t / 0.012f)));
    const float body = std::sin(phase) + 0.2f * std::sin(2 * phase);
    return Attack(t, 0.004f) * std::exp(-t / 0.028f) * body;
  }));
}

// A brighter, woody tock with a short click at the front.
rulo::AudioClip Fruit(int index, float baseHz, std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  return Normalised("add_fruit_" + std::to_string(index), Sample(0.10f, [=](float t) {
    const float tone = std::sin(kTwoPi * baseHz * t) + 0.45f * std::sin(kTwoPi * baseHz * 2.76f * t);
    const float click = (random->Value() * 2 - 1) * std::exp(-t / 0.003f);
    return Attack(t, 0.002f) * (std::exp(-t / 0.022f) * tone + 0.6f * click);
  }));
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
  return Normalised("confetti_" + std::to_string(index), Sample(0.35f, [=](float t) {
    const float noise = random->Value() * 2 - 1;
    *lowpassed += 0.35f * (noise - *lowpassed);
    const float pop = *lowpassed * std::exp(-t / 0.018f);
    float shimmer = 0;
    for (std::size_t i = 0; i < partials.size(); ++i)
      shimmer += std::sin(kTwoPi * partials[i] * t + phases[i]) * (0.6f + 0.4f * std::sin(kTwoPi * flutter[i] * t));
    const float shimmerEnvelope = Attack(t, 0.02f) * std::exp(-t / 0.09f);
    // A quick attack keeps the pop from starting on a click.
    return Attack(t, 0.0015f) * 0.8f * pop + 0.06f * shimmerEnvelope * shimmer;
  }));
}

// A button: a short, soft tick with a little body under it.
rulo::AudioClip ButtonClick() {
  return Normalised("button_click", Sample(0.06f, [](float t) {
    const float phase = kTwoPi * 1320 * (t + 0.35f * 0.006f * (1 - std::exp(-t / 0.006f)));
    const float tick = std::sin(phase) * std::exp(-t / 0.008f);
    const float body = 0.6f * std::sin(kTwoPi * 440 * t) * std::exp(-t / 0.018f);
    return Attack(t, 0.0015f) * (tick + body);
  }));
}

// A refusal: two dull, low knocks, the second lower, under the covering roll's shake.
rulo::AudioClip RuloRefused() {
  const auto knock = [](float t, float hz) {
    if (t < 0) return 0.0f;
    const float tone = std::sin(kTwoPi * hz * t) + 0.3f * std::sin(3 * kTwoPi * hz * t);
    return Attack(t, 0.003f) * std::exp(-t / 0.035f) * tone;
  };
  return Normalised("rulo_refused", Sample(0.22f, [=](float t) { return knock(t, 196) + knock(t - 0.09f, 165); }));
}

// A roll rolling back up: a soft, falling sweep with a breath of air.
rulo::AudioClip RuloClosed(std::uint64_t seed) {
  auto random = std::make_shared<rulo::Random>(seed);
  auto lowpassed = std::make_shared<float>(0.0f);
  return Normalised("rulo_closed", Sample(0.12f, [=](float t) {
    const float phase = kTwoPi * (330 * t - 0.5f * 150 * t * t / 0.12f);  // 330 Hz falling to 180 Hz
    *lowpassed += 0.2f * ((random->Value() * 2 - 1) - *lowpassed);
    const float envelope = Attack(t, 0.01f) * std::exp(-t / 0.04f);
    return envelope * (std::sin(phase) + 0.5f * *lowpassed);
  }));
}

// One coin of a money count-up: a bright, short ting.
rulo::AudioClip CoinTick() {
  return Normalised("coin_tick", Sample(0.08f, [](float t) {
    const float ting = std::sin(kTwoPi * 2093 * t) + 0.5f * std::sin(kTwoPi * 3136 * t) +
                       0.25f * std::sin(kTwoPi * 5274 * t) * std::exp(-t / 0.01f);
    return Attack(t, 0.001f) * std::exp(-t / 0.022f) * ting;
  }));
}

// One step of the unlock fill: a glassy blip; the scene raises its pitch as the picture fills.
rulo::AudioClip UnlockFill() {
  return Normalised("unlock_fill", Sample(0.07f, [](float t) {
    const float glass = std::sin(kTwoPi * 1047 * t) + 0.3f * std::sin(kTwoPi * 2094 * t);
    return Attack(t, 0.003f) * std::exp(-t / 0.02f) * glass;
  }));
}

// A bell-like note: a few inharmonic partials that die away at their own rates.
float Bell(float t, float hz) {
  if (t < 0) return 0;
  const float partials = std::sin(kTwoPi * hz * t) * std::exp(-t / 0.5f) +
                         0.35f * std::sin(kTwoPi * hz * 2.01f * t) * std::exp(-t / 0.25f) +
                         0.15f * std::sin(kTwoPi * hz * 3.98f * t) * std::exp(-t / 0.08f);
  return Attack(t, 0.003f) * partials;
}

// The unlock burst: a quick sparkle of four bells over a soft high chord.
rulo::AudioClip Unlocked() {
  const int notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
  return Normalised("unlocked", Sample(0.9f, [=](float t) {
    float v = 0;
    for (int i = 0; i < 4; ++i) v += Bell(t - 0.045f * static_cast<float>(i), NoteHz(notes[i]));
    return v * (1 - t / 0.9f);
  }));
}

// The level is won: a rising arpeggio that rings out on the top note.
rulo::AudioClip LevelComplete() {
  const int notes[] = {67, 72, 76, 79, 84};  // G4 C5 E5 G5 C6
  return Normalised("level_complete", Sample(1.2f, [=](float t) {
    float v = 0;
    for (int i = 0; i < 5; ++i) v += Bell(t - 0.085f * static_cast<float>(i), NoteHz(notes[i])) * (i == 4 ? 1.3f : 1);
    return v * std::min(1.0f, (1.2f - t) / 0.3f);
  }));
}

}  // namespace

std::vector<rulo::AudioClip> EffectClips() {
  std::vector<rulo::AudioClip> clips;
  const float pancakeHz[] = {196, 233, 262, 294};
  for (int i = 0; i < 4; ++i) clips.push_back(Pancake(i, pancakeHz[i]));
  clips.push_back(Fruit(0, 523, 11));
  clips.push_back(Fruit(1, 659, 12));
  clips.push_back(Confetti(0, 3100, 21));
  clips.push_back(Confetti(1, 3700, 22));
  clips.push_back(ButtonClick());
  clips.push_back(RuloRefused());
  clips.push_back(RuloClosed(31));
  clips.push_back(CoinTick());
  clips.push_back(UnlockFill());
  clips.push_back(Unlocked());
  clips.push_back(LevelComplete());
  return clips;
}

}  // namespace sounds
