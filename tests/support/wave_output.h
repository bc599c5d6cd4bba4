// OpenAL's wave writer as a test microphone: a configuration that sends every device's output to one
// WAV file, the reader of that file, and the measures the sound tests take of what it holds.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/audio.h"

namespace rulo::testing {

namespace wave_detail {

inline std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace wave_detail

constexpr int kWaveRate = 44100;

// OpenAL reads its configuration once, at its first use in the process: call this before anything opens
// a device (a static initialiser of the test file does). Mono int16 at 44.1 kHz, written in short periods
// so that a sound lands within a few milliseconds of when it was started. Returns the file it writes.
inline std::filesystem::path WaveOutputFile() {
  static const std::filesystem::path out = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rulo_wave_output_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "out.wav";
    const std::filesystem::path conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
                        << kWaveRate << "\nperiod_size = 256\n[wave]\nfile = " << file.string() << "\n";
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    return file;
  }();
  return out;
}

struct Recorded {
  int rate = 0;
  std::vector<float> samples;  // first channel, -1 to 1
};

// Reads what OpenAL's wave writer produced: PCM or float, plain or extensible header.
inline Recorded ReadWaveOutput(const std::filesystem::path& path) {
  using wave_detail::Le;
  std::ifstream in(path, std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), {}};
  Recorded out;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return out;
  int format = 0, channels = 1, bits = 16;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    std::size_t size = Le(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      format = static_cast<int>(Le(b, body, 2));
      channels = static_cast<int>(Le(b, body + 2, 2));
      out.rate = static_cast<int>(Le(b, body + 4, 4));
      bits = static_cast<int>(Le(b, body + 14, 2));
      if (format == 0xFFFE) format = static_cast<int>(Le(b, body + 24, 2));
    } else if (id == "data") {
      if (size == 0 || body + size > b.size()) size = b.size() - body;
      const std::size_t frameBytes = static_cast<std::size_t>(channels * bits / 8);
      for (std::size_t f = body; f + frameBytes <= body + size; f += frameBytes) {
        if (format == 3 && bits == 32) {
          float v;
          const std::uint32_t raw = Le(b, f, 4);
          std::memcpy(&v, &raw, 4);
          out.samples.push_back(v);
        } else if (bits == 16) {
          out.samples.push_back(static_cast<float>(static_cast<std::int16_t>(Le(b, f, 2))) / 32768.0f);
        }
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return out;
}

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
