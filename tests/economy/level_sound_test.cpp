// The first level played by autoplay, in-process, with OpenAL mixing what a player would hear: the
// add-part sounds at their climbing pitches and the confetti with sound effects on, silence with them
// off, and the music while its switch is on.
//
// The mixer has no device: each frame mixes exactly its 1/60 s, so the recording holds the samples the
// played game time made, whatever the machine's load, and a sound a frame starts begins at the sample
// where that frame's time begins.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/autoplay.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "economy/m_audio.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/media/audio.h"
#include "puzzle/level.h"
#include "puzzle/rulo_control.h"
#include "support/sound_measures.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using testing::kWaveRate;

const std::string kContent = std::string(RULO_SOURCE_DIR) + "/content";

std::shared_ptr<AudioClip> ContentClip(const std::string& name) { return LoadWav(kContent + "/sounds/" + name + ".wav"); }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::size_t Index(double seconds) { return static_cast<std::size_t>(seconds * kWaveRate); }

// One sound the game started: its clip, the pitch it was heard at and when, in seconds of the recording.
struct Heard {
  std::string clip;
  float pitch = 1;
  double at = 0;
};

struct Listened {
  std::vector<Heard> sounds;
  std::map<std::string, double> loops;  // "loop <clip> start" / "... stop" lines and when they came
  std::size_t rolls = 0;                // of the level played
  int frames = 0;                       // played with the mixer
  MixedSound recording;
};

class LevelSoundTest : public ::testing::Test {
 protected:
  LevelSoundTest() {
    SetLogToStderr(false);
    SetTraceSink([this](std::string_view line) { traced.emplace_back(line.substr(line.find(' ', 8) + 1)); });
  }
  ~LevelSoundTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    SetLogToStderr(true);
    fs::remove_all(dir);
  }

  // Plays the first level with the two switches stored as given; afterwards runs `seconds` more of game
  // time with the music switch turned off after `musicOffAfter` of them, and on until the last sound rang out.
  Listened Play(int soundSwitch, int musicSwitch, bool untilLevelEnds, double seconds, double musicOffAfter = 1e9) {
    auto store = Prefs::Open(dir.string());
    store->SetInt("IsSoundFxActive", soundSwitch);
    store->SetInt("IsMusicActive", musicSwitch);
    store.reset();
    M_Observer::IsGameStart = false;
    app::Options options;
    options.headless = true;
    options.trace = true;
    options.dataDir = dir.string();
    options.contentDir = kContent;
    app::Session session(options);
    EXPECT_TRUE(session.Boot());
    Audio& audio = session.GetEngine().Service<Audio>();
    auto mixed = std::make_shared<MixedSound>();
    mixed->rate = kWaveRate;
    auto mixer = OpenOpenAlMixer(mixed);
    EXPECT_NE(mixer, nullptr);
    audio.SetBackend(mixer);

    Listened run;
    app::Autoplay autoplay(app::AutoplayPlan{});
    double extra = 0;
    bool musicOff = false;
    for (int frame = 0; frame < 20000 && !session.ExitCode(); ++frame) {
      const double frameStarts = static_cast<double>(mixed->samples.size()) / kWaveRate;
      if (untilLevelEnds && !autoplay.Finished()) {
        autoplay.BeforeFrame(session.GetEngine());
      } else {
        if (extra >= seconds && frameStarts >= ringsUntil_) break;
        if (!musicOff && extra >= musicOffAfter) {
          M_Audio::I()->IsMusicActive(false);
          musicOff = true;
        }
        extra += 1.0 / 60;
      }
      session.Frame(1.0f / 60.0f);
      ++run.frames;
      Collect(run, frameStarts);
    }
    if (const Level* level = M_Level::I()->CurrentLevel.Get())
      if (const RuloControl* control = level->RuloControl.Get()) run.rolls = control->AllRulo.size();
    audio.SetBackend(nullptr);
    run.recording = *mixed;
    return run;
  }

  // Turns this frame's trace lines into heard sounds. The mixer starts a frame's sounds where the frame's
  // time begins, at the pitch the frame left (M_Audio sets its player's pitch after it plays a clip).
  void Collect(Listened& run, double frameStarts) {
    for (const std::string& line : traced) {
      if (StartsWith(line, "loop ")) run.loops[line] = frameStarts;
      if (!StartsWith(line, "sound ")) continue;
      const std::string clip = line.substr(6, line.find(' ', 6) - 6);
      float pitch = std::stof(line.substr(line.rfind(' ') + 1));
      if (StartsWith(clip, "add_") || StartsWith(clip, "confetti_")) pitch = M_Audio::I()->SoundSource->pitch;
      run.sounds.push_back({clip, pitch, frameStarts});
      ringsUntil_ = std::max(ringsUntil_, frameStarts + ContentClip(clip)->Length() / pitch + 0.15);
    }
    traced.clear();
  }

  fs::path dir = testing::UniqueTempDir("rulo-level-sound");
  std::vector<std::string> traced;  // this frame's trace lines

 private:
  double ringsUntil_ = 0;  // seconds of the recording by which every sound started has ended
};

// The first difference: a plain high-pass.
std::vector<float> Changes(const std::vector<float>& s) {
  std::vector<float> out(s.size(), 0.0f);
  for (std::size_t i = 1; i < s.size(); ++i) out[i] = s[i] - s[i - 1];
  return out;
}

TEST_F(LevelSoundTest, WithSoundOnTheLevelClimbsInPitchAndEndsInConfetti) {
  const Listened run = Play(1, 0, true, 0);
  std::vector<Heard> addParts, confetti;
  for (const Heard& h : run.sounds) {
    if (StartsWith(h.clip, "add_pancake_")) addParts.push_back(h);
    if (StartsWith(h.clip, "confetti_")) confetti.push_back(h);
  }
  // Every roll opened in quick succession, each a step higher in the climb; the reveal's two bursts.
  ASSERT_GE(run.rolls, 2u);
  ASSERT_EQ(addParts.size(), run.rolls);
  ASSERT_EQ(confetti.size(), 2u);
  for (std::size_t k = 0; k < addParts.size(); ++k)
    EXPECT_FLOAT_EQ(addParts[k].pitch, 1 + 0.25f * static_cast<float>(std::min<std::size_t>(k, 3))) << k;

  const std::vector<float>& recorded = run.recording.samples;
  // Nothing sounds before the first roll opens, and then at once.
  const std::size_t firstOnset = testing::FirstLouder(recorded, 0.01f);
  ASSERT_LT(firstOnset, recorded.size()) << "the recording is silent";
  EXPECT_NEAR(static_cast<double>(firstOnset), static_cast<double>(Index(addParts[0].at)), Index(0.005));
  const auto expectedAt = [&](const Heard& h) { return Index(h.at); };

  for (std::size_t k = 0; k < addParts.size(); ++k) {
    SCOPED_TRACE("add-part sound " + std::to_string(k) + ", " + addParts[k].clip);
    const auto clip = ContentClip(addParts[k].clip);
    const float heard = addParts[k].pitch;
    // Found at its own step of the climb; there, every other step matches worse.
    const testing::Match found =
        testing::BestMatch(recorded, testing::Resampled(*clip, heard), Index(0.04), expectedAt(addParts[k]), Index(0.005));
    EXPECT_GT(found.correlation, 0.9);
    for (float other : {1.0f, 1.25f, 1.5f, 1.75f}) {
      if (other == heard) continue;
      const double correlation =
          testing::BestMatch(recorded, testing::Resampled(*clip, other), Index(0.04), found.at, Index(0.002)).correlation;
      EXPECT_LT(correlation, found.correlation - 0.1) << "at pitch " << other;
    }
  }
  for (const Heard& burst : confetti) {
    SCOPED_TRACE(burst.clip);
    // Compared by their changes from sample to sample: the burst's hiss and shimmer stand out of the
    // level-complete chime that rings under it, whose bells lie far lower.
    const testing::Match match =
        testing::BestMatch(Changes(recorded), Changes(testing::Resampled(*ContentClip(burst.clip), burst.pitch)),
                           Index(0.1), expectedAt(burst), Index(0.005));
    EXPECT_GT(match.correlation, 0.8);
  }
}

TEST_F(LevelSoundTest, WithSoundOffTheLevelIsSilent) {
  const Listened run = Play(0, 0, true, 0);
  EXPECT_TRUE(run.sounds.empty());
  // The whole level's game time, sample for sample.
  ASSERT_GT(run.frames, 60);
  EXPECT_NEAR(static_cast<double>(run.recording.samples.size()), run.frames * 735.0, 1.0);
  EXPECT_LT(testing::Peak(run.recording.samples, 0, run.recording.samples.size()), 1e-4f);
}

// How loud the recording holds the track over `length` samples from `at`, as a share of the track's own
// level: the recording's projection onto the aligned track.
double GainAgainst(const std::vector<float>& recorded, const std::vector<float>& track, std::size_t recordedAt,
                   std::size_t trackAt, std::size_t length) {
  double dot = 0, energy = 0;
  for (std::size_t i = 0; i < length && recordedAt + i < recorded.size() && trackAt + i < track.size(); ++i) {
    dot += static_cast<double>(recorded[recordedAt + i]) * track[trackAt + i];
    energy += static_cast<double>(track[trackAt + i]) * track[trackAt + i];
  }
  return energy > 0 ? dot / energy : 0;
}

TEST_F(LevelSoundTest, WithMusicOnTheLoopPlaysAndFadesOutWhenSwitchedOff) {
  const Listened run = Play(0, 1, false, 2.1, 0.8);
  ASSERT_TRUE(run.loops.count("loop music_loop start"));
  ASSERT_TRUE(run.loops.count("loop music_loop stop"));
  const double started = run.loops.at("loop music_loop start");
  const double stopped = run.loops.at("loop music_loop stop");
  EXPECT_NEAR(stopped - started, 1.75, 0.02);  // on for 0.75 s, then a second of fade, to the frame

  // After its half-second fade-in the recording is the track itself.
  const std::vector<float> track = testing::Resampled(*ContentClip("music_loop"), 1);
  const std::vector<float>& recorded = run.recording.samples;
  const std::size_t trackAt = Index(0.6);
  const std::vector<float> from(track.begin() + static_cast<long>(trackAt), track.end());
  const testing::Match match = testing::BestMatch(recorded, from, Index(0.1), Index(started + 0.6), Index(0.1));
  ASSERT_GT(match.correlation, 0.9);

  // At the scene's volume, then down over the second of its fade, then gone.
  const auto gainAt = [&](double trackSeconds) {
    const std::size_t t = Index(trackSeconds);
    return GainAgainst(recorded, track, match.at + t - trackAt, t, Index(0.05));
  };
  const double offAt = (stopped - started) - 1.0;  // seconds into the track
  EXPECT_NEAR(gainAt(0.6), 0.3, 0.03);
  EXPECT_NEAR(gainAt(offAt - 0.05), 0.3, 0.03);
  EXPECT_NEAR(gainAt(offAt + 0.5), 0.15, 0.05);
  EXPECT_LT(gainAt(offAt + 0.8), gainAt(offAt + 0.5));
  EXPECT_LT(testing::Peak(recorded, match.at - trackAt + Index(offAt + 1.1), recorded.size()), 0.002f);
}

// The track's last sample leads into its first as any two neighbours do, in value and in slope.
TEST(MusicLoop, ItsEndRunsOnIntoItsStartWithoutAStep) {
  const auto clip = ContentClip("music_loop");
  const std::vector<std::int16_t>& s = clip->samples;
  ASSERT_GT(s.size(), 1000u);
  EXPECT_GT(clip->Length(), 4.0f);
  const auto at = [&](std::size_t i) { return static_cast<double>(s[i % s.size()]); };
  double largestStep = 0, largestBend = 0;
  for (std::size_t i = 2; i < s.size(); ++i) {
    largestStep = std::max(largestStep, std::abs(at(i) - at(i - 1)));
    largestBend = std::max(largestBend, std::abs(at(i) - 2 * at(i - 1) + at(i - 2)));
  }
  const std::size_t n = s.size();
  EXPECT_LE(std::abs(at(n) - at(n - 1)), largestStep * 0.5);
  EXPECT_LE(std::abs(at(n) - 2 * at(n - 1) + at(n - 2)), largestBend * 0.5);
  EXPECT_LE(std::abs(at(n + 1) - 2 * at(n) + at(n - 1)), largestBend * 0.5);
}

}  // namespace
}  // namespace rulo
