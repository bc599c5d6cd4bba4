/*
 * Measures 16-bit clips, scaled to -1..1, with second-order filters that are fed one sample at a
 * time. Peak and RMS come from the plain samples; loudness comes from a copy passed through the
 * two K-weighting stages, then averaged over gated blocks. The share above a frequency compares
 * energy before and after a high pass. Filters remember past samples, so each measurement builds
 * its own and feeds them in clip order.
 */
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sounds {
namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // The history shifts oldest first; storing x before x1 has moved to x2 would lose a sample.
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Dividing by a0 lets Step leave that coefficient out; the history fields keep their zeros, as if
// silence came before the clip.
Biquad Normalise(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The two stages of the loudness standard's K-weighting, made for any sample rate: a high shelf of
// +4 dB above about 1.5 kHz (the head) and a high pass at 38 Hz.
Biquad HeadShelf(double rate) {
  const double gainDb = 3.99984385397, q = 0.7071752369554193, f0 = 1681.974450955533;
  // Divided by 40, not 20, because the shelf's full gain is a squared: about 1.259 squared is
  // 1.585, or 4 dB.
  const double a = std::pow(10.0, gainDb / 40), w0 = 2 * std::numbers::pi * f0 / rate;
  const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0), s = 2 * std::sqrt(a) * alpha;
  return Normalise(a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                   (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
}

Biquad LowCut(double rate) {
  const double q = 0.5003270373253953, f0 = 38.13547087613982;
  const double w0 = 2 * std::numbers::pi * f0 / rate, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  return Normalise((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// The floor keeps silence off log of zero: it reads about -120.7.
double ToLufs(double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-12)); }

double GatedLoudness(const std::vector<double>& weighted, int rate) {
  // At 22050 Hz a block is 8820 samples and the hop 2205. Samples after the last whole block are
  // not counted.
  const std::size_t block = static_cast<std::size_t>(rate) * 4 / 10;
  const std::size_t hop = block / 4;
  std::vector<double> blocks;
  if (weighted.size() < block) {
    double sum = 0;
    for (double v : weighted) sum += v * v;
    return ToLufs(sum / static_cast<double>(std::max<std::size_t>(weighted.size(), 1)));
  }
  for (std::size_t at = 0; at + block <= weighted.size(); at += hop) {
    double sum = 0;
    for (std::size_t i = at; i < at + block; ++i) sum += weighted[i] * weighted[i];
    blocks.push_back(sum / static_cast<double>(block));
  }
  // Averages energies, not decibels, and gives 0 when no block passes. Blocks at -20 and -40 LUFS
  // average about -23, which puts the relative gate near -33; the quieter one drops out and the
  // result is -20.
  const auto gatedMean = [&](double gateLufs) {
    double sum = 0;
    int count = 0;
    for (double b : blocks)
      if (ToLufs(b) > gateLufs) {
        sum += b;
        ++count;
      }
    return count ? sum / count : 0.0;
  };
  const double ungated = gatedMean(-70);
  return ToLufs(gatedMean(ToLufs(ungated) - 10));
}

Biquad HighPass(double rate, double hz, double q) {
  const double w0 = 2 * std::numbers::pi * hz / rate, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  return Normalise((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

}  // namespace

double ShareAbove(const rulo::AudioClip& clip, double hz) {
  // Two second-order stages with the Q of a fourth-order Butterworth filter.
  Biquad first = HighPass(clip.sampleRate, hz, 0.5411961), second = HighPass(clip.sampleRate, hz, 1.3065630);
  double all = 0, high = 0;
  for (std::int16_t s : clip.samples) {
    const double v = s / 32768.0, h = second.Step(first.Step(v));
    all += v * v;
    high += h * h;
  }
  // The scale of the samples cancels out in the ratio; a silent or empty clip gives 0 instead of
  // dividing by zero.
  return all > 0 ? high / all : 0;
}

Levels Measure(const rulo::AudioClip& clip) {
  double peak = 0, sum = 0;
  Biquad shelf = HeadShelf(clip.sampleRate), lowCut = LowCut(clip.sampleRate);
  std::vector<double> weighted;
  weighted.reserve(clip.samples.size());
  for (std::int16_t s : clip.samples) {
    const double v = s / 32768.0;
    peak = std::max(peak, std::abs(v));
    sum += v * v;
    weighted.push_back(lowCut.Step(shelf.Step(v)));
  }
  const double meanSquare = sum / static_cast<double>(std::max<std::size_t>(clip.samples.size(), 1));
  // Peak is an amplitude (20 log) and the mean square a power (10 log), so the two floors agree:
  // silence reads -180 dB in both.
  return {20 * std::log10(std::max(peak, 1e-9)), 10 * std::log10(std::max(meanSquare, 1e-18)),
          GatedLoudness(weighted, clip.sampleRate)};
}

}  // namespace sounds
