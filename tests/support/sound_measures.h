// The measures the sound tests take of what the game's mixer made (platform/media's mixer without a
// device, which holds exactly the samples of the played game time).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/media/audio.h"

namespace rulo::testing {

constexpr int kWaveRate = 44100;

// Index of the first sample louder than the threshold at or after `from`, or the size when none is.
inline std::size_t FirstLouder(const std::vector<float>& s, float threshold, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (std::abs(s[i]) > threshold) return i;
  return s.size();
}

inline float Peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
  float peak = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(s[i]));
  return peak;
}

inline double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  to = std::min(to, s.size());
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// A clip's first channel as floats, played `speed` times faster (linear interpolation) and brought to
// the given output rate.
inline std::vector<float> Resampled(const AudioClip& clip, double speed, int rate = kWaveRate) {
  const double step = speed * clip.sampleRate / rate;
  const std::size_t frames = clip.FrameCount();
  std::vector<float> out;
  for (double at = 0; at + 1 < static_cast<double>(frames); at += step) {
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    const double a = clip.samples[i * static_cast<std::size_t>(clip.channels)] / 32768.0;
    const double b = clip.samples[(i + 1) * static_cast<std::size_t>(clip.channels)] / 32768.0;
    out.push_back(static_cast<float>(a + (b - a) * f));
  }
  return out;
}

struct Match {
  double correlation = 0;  // normalised, -1 to 1
  std::size_t at = 0;      // where in the recording the pattern starts
};

// The best normalised correlation of the pattern's first `length` samples with the recording, for
// starts within `reach` samples of `around`.
inline Match BestMatch(const std::vector<float>& recording, const std::vector<float>& pattern, std::size_t length,
                       std::size_t around, std::size_t reach) {
  length = std::min(length, pattern.size());
  double patternEnergy = 0;
  for (std::size_t i = 0; i < length; ++i) patternEnergy += static_cast<double>(pattern[i]) * pattern[i];
  Match best;
  const std::size_t first = around > reach ? around - reach : 0;
  for (std::size_t at = first; at <= around + reach && at + length <= recording.size(); ++at) {
    double dot = 0, energy = 0;
    for (std::size_t i = 0; i < length; ++i) {
      dot += static_cast<double>(recording[at + i]) * pattern[i];
      energy += static_cast<double>(recording[at + i]) * recording[at + i];
    }
    const double r = energy > 0 && patternEnergy > 0 ? dot / std::sqrt(energy * patternEnergy) : 0;
    if (r > best.correlation) best = {r, at};
  }
  return best;
}

}  // namespace rulo::testing
