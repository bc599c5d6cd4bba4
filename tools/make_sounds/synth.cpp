/*
 * Samples a wave function into floats, and scales a float signal by its measured peak into a mono
 * 16-bit clip.
 */
#include "synth.h"

#include <algorithm>

namespace sounds {

std::vector<float> Sample(float seconds, const std::function<float(float)>& wave, int rate) {
  const int count = static_cast<int>(seconds * static_cast<float>(rate));
  const int fade = rate / 200;
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float v = wave(static_cast<float>(i) / static_cast<float>(rate));
    // At 44100 Hz fade is 220, so the factor falls from 219/220 to 1/220 on the last sample.
    if (count - i < fade) v *= static_cast<float>(count - i) / static_cast<float>(fade);
    out.push_back(v);
  }
  return out;
}

rulo::AudioClip Normalised(const std::string& name, const std::vector<float>& signal, int rate, float extraGain) {
  float peak = 0;
  for (float v : signal) peak = std::max(peak, std::abs(v));
  // An empty or silent signal has peak 0 and takes gain 0, avoiding a division by zero.
  const float gain = peak > 0 ? kPeak / peak * extraGain : 0.0f;
  rulo::AudioClip clip;
  clip.name = name;
  clip.sampleRate = rate;
  clip.channels = 1;
  clip.samples.reserve(signal.size());
  // The clamp bites once extraGain passes about 1.41 (1 / kPeak), keeping the product within 16
  // bits.
  for (float v : signal)
    clip.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767)));
  return clip;
}

}  // namespace sounds
