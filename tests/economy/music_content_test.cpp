// The game's music as the loader reads it: a track of over a minute in sections, as loud as the loop it replaced,
// that runs from its end into its start with no click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio.h"

namespace rulo {
namespace {

std::shared_ptr<AudioClip> Music() { return LoadWav(std::string(RULO_SOURCE_DIR) + "/content/sounds/music_loop.wav"); }

// How much the seam stands out from its neighbourhood: its step and its bend (first and second difference)
// against the largest of the 20 ms either side. Above 1, the wave jumps or kinks where the loop starts again.
double SeamStandsOut(const std::vector<std::int16_t>& s, int rate) {
  const std::size_t n = s.size(), near = static_cast<std::size_t>(rate / 50);
  const auto at = [&](std::size_t i) { return static_cast<double>(s[i % n]); };
  const auto step = [&](std::size_t i) { return std::abs(at(i) - at(i - 1)); };
  const auto bend = [&](std::size_t i) { return std::abs(at(i + 1) - 2 * at(i) + at(i - 1)); };
  double steps = 0, bends = 0;
  for (std::size_t i = n - near; i < n + near; ++i) {
    if (i + 1 >= n && i <= n + 1) continue;  // the pairs across the seam
    steps = std::max(steps, step(i));
    bends = std::max(bends, bend(i));
  }
  return std::max({step(n) / steps, bend(n - 1) / bends, bend(n) / bends});
}

double RmsDb(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
  return 10 * std::log10(sum / static_cast<double>(count));
}

double Correlation(const std::vector<std::int16_t>& s, std::size_t a, std::size_t b, std::size_t count) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = s[a + i], y = s[b + i];
    ab += x * y, aa += x * x, bb += y * y;
  }
  return ab / std::sqrt(aa * bb);
}

TEST(MusicContent, OverAMinuteOfSectionsAsLoudAsTheOldLoop) {
  const auto music = Music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->channels, 1);
  EXPECT_GE(music->Length(), 60.0f);
  // The four-bar loop it replaced: -15.7 dBFS RMS, -16.9 LUFS (tools/make_sounds matches the loudness).
  EXPECT_NEAR(RmsDb(music->samples, 0, music->samples.size()), -15.7, 1.0);
  // Sections: four bars of the verse, the chorus, the bridge and the last verse each sound unlike the others.
  const std::size_t fourBars = static_cast<std::size_t>(9.6 * music->sampleRate);
  const std::size_t starts[] = {0, 2 * fourBars, 4 * fourBars, 5 * fourBars};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = i + 1; j < 4; ++j)
      EXPECT_LT(Correlation(music->samples, starts[i], starts[j], fourBars), 0.9) << "sections " << i << " and " << j;
}

TEST(MusicContent, TheLoopsEndMeetsItsStartWithoutAClick) {
  const auto music = Music();
  ASSERT_NE(music, nullptr);
  const double seam = SeamStandsOut(music->samples, music->sampleRate);
  EXPECT_LE(seam, 1.0);
  // The measure hears a seam that jumps: the same track cut a third of a beat short clicks.
  std::vector<std::int16_t> cut(music->samples.begin(), music->samples.end() - music->sampleRate / 5);
  const double cutSeam = SeamStandsOut(cut, music->sampleRate);
  EXPECT_GT(cutSeam, 2.0);
  std::printf("seam against its neighbourhood: %.2f (cut short: %.2f)\n", seam, cutSeam);
}

}  // namespace
}  // namespace rulo
