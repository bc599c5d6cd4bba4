/*
 * Checks sound from WAV bytes to mixed output. The loading tests write small files to a temporary
 * directory and read them back, and the content tests load the game's clips through Content. The
 * player tests look at what the recording backend and the trace noted, while the MixedOutput tests
 * let OpenAL mix into memory and measure that sound's length, frequency and strength. In those,
 * time advances through engine.Step, and what a frame plays starts at that frame's end, so a test
 * steps the engine before it measures.
 */
#include "platform/media/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "support/sound_measures.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

// RULO_SOURCE_DIR is supplied by the build, so the tone is found whatever directory the test runs
// in.
const std::string kTone = std::string(RULO_SOURCE_DIR) + "/tests/fixtures/sounds/tone_440.wav";

fs::path TempDir() {
  // The static makes the lambda run once per process. The process id in the name keeps test
  // processes running side by side out of each other's files.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("rulo_audio_test_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Truncating matters because tests write several cases to one name, and a shorter file must not
  // keep the tail of a longer one. The temporary stream closes at the end of the statement, so the
  // bytes are on file before the next call loads them.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lowest byte first, whatever the machine's own byte order: 44100 is 0xAC44 and becomes 44 ac 00
// 00 in four bytes.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A minimal WAV file: one fmt chunk (format 1 PCM or 3 float) and one data chunk.
std::string WavBytes(int formatTag, int channels, int bits, int rate, const std::string& data) {
  std::string out = "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file. What remains is 4 for WAVE, 8 + 16 for
  // the fmt chunk and 8 for the data chunk's header, 36 in all, plus the samples.
  PutLe(out, static_cast<std::uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, static_cast<std::uint32_t>(formatTag), 2);
  PutLe(out, static_cast<std::uint32_t>(channels), 2);
  PutLe(out, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4.
  PutLe(out, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  PutLe(out, static_cast<std::uint32_t>(channels * bits / 8), 2);
  PutLe(out, static_cast<std::uint32_t>(bits), 2);
  out += "data";
  PutLe(out, static_cast<std::uint32_t>(data.size()), 4);
  return out + data;
}

std::string Floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    std::uint32_t bits;
    // Copies the bit pattern, since a cast to an integer would convert the value instead.
    std::memcpy(&bits, &v, 4);
    PutLe(out, bits, 4);
  }
  return out;
}

// --- loading ---

TEST(LoadWav, ReadsTheTestTone) {
  auto clip = LoadWav(kTone);
  EXPECT_EQ(clip->name, "tone_440");
  EXPECT_EQ(clip->sampleRate, 44100);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->FrameCount(), 22050u);
  EXPECT_FLOAT_EQ(clip->Length(), 0.5f);
}

struct FormatCase {
  const char* label;
  std::string bytes;
  int channels;
  // Interleaved, so a stereo case lists left and right in turn.
  std::vector<std::int16_t> samples;
};

TEST(LoadWav, ConvertsEveryFormatTo16Bit) {
  // The byte strings are given with their length because they may hold a zero byte, at which a
  // plain literal would end. 8-bit samples are centred on 128: 0xc0 is 64 above it and becomes 64
  // * 256 = 16384. A float of 1.0 has to stop at 32767, the largest 16-bit value.
  const FormatCase cases[] = {
      {"8-bit unsigned mono", WavBytes(1, 1, 8, 22050, std::string("\x80\xc0\x40", 3)), 1, {0, 16384, -16384}},
      {"float stereo", WavBytes(3, 2, 32, 48000, Floats({0.5f, -0.5f, 0.0f, 1.0f})), 2, {16383, -16384, 0, 32767}},
      {"16-bit stereo", WavBytes(1, 2, 16, 44100, std::string("\x01\x00\xff\xff", 4)), 2, {1, -1}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path path = TempDir() / "format.wav";
    WriteBytes(path, c.bytes);
    auto clip = LoadWav(path.string());
    EXPECT_EQ(clip->channels, c.channels);
    ASSERT_EQ(clip->samples.size(), c.samples.size());
    // The tolerance of 2 accepts either way of scaling and rounding.
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(clip->samples[i], c.samples[i], 2) << i;
  }
}

TEST(LoadWav, SavedClipReadsBackTheSame) {
  AudioClip clip;
  clip.name = "stereo";
  clip.sampleRate = 22050;
  clip.channels = 2;
  // Three stereo frames that include both ends of the 16-bit range. Saving and loading must give
  // the exact values, with no tolerance.
  clip.samples = {0, -32768, 32767, -1, 1234, -4321};
  const fs::path path = TempDir() / "stereo.wav";
  SaveWav(clip, path.string());
  auto back = LoadWav(path.string());
  EXPECT_EQ(back->sampleRate, 22050);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->samples, clip.samples);
}

TEST(LoadWav, RefusesBrokenFilesNamingFileAndCause) {
  const std::string tone = ReadBytes(kTone);
  const struct {
    const char* label;
    std::string bytes;
    const char* cause;
  } cases[] = {
      {"empty", "", "empty file"},
      {"garbage", std::string(300, '\x5a'), "not a readable WAV file"},
      {"not a WAV", "\x89PNG\r\n\x1a\n" + std::string(100, '\0'), "not a readable WAV file"},
      {"truncated data", tone.substr(0, tone.size() / 2), "not a readable WAV file"},
      {"cut inside the header", tone.substr(0, 30), "not a readable WAV file"},
      {"no samples", WavBytes(1, 1, 16, 44100, ""), "no samples"},
      // Found by the WAV fuzzer: less than a frame once mixed down, copied from nothing.
      {"less than a frame", ReadBytes(fs::path(RULO_SOURCE_DIR) / "tests/fixtures/sounds/five_channels_one_sample.wav"),
       "no samples"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path path = TempDir() / "broken.wav";
    WriteBytes(path, c.bytes);
    try {
      LoadWav(path.string());
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      const std::string message = e.what();
      // rfind with position 0 tests that the message begins with the path.
      EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
  }
  EXPECT_THROW(LoadWav((TempDir() / "missing.wav").string()), ContentError);
}

// --- content ---

// Short, clean and normalised: every effect peaks at -3 dBFS (so it never clips), starts and ends at
// silence (no click), and lasts well under a second.
TEST(AudioContent, GameClipsAreShortCleanAndNormalised) {
  Engine engine;
  Content& content = engine.Service<Content>();
  content.SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
  for (const char* name : {"add_pancake_0", "add_pancake_1", "add_pancake_2", "add_pancake_3", "add_fruit_0",
                           "add_fruit_1", "confetti_0", "confetti_1", "button_click", "rulo_refused", "rulo_closed",
                           "coin_tick", "unlock_fill", "unlocked", "level_complete"}) {
    SCOPED_TRACE(name);
    auto clip = content.Load<AudioClip>(std::string("sounds/") + name + ".wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, name);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GT(clip->Length(), 0.02f);
    EXPECT_LT(clip->Length(), 1.5f);
    int peak = 0;
    for (std::int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // -3 dBFS is a peak of about 23198 out of 32768; 0.05 dB either way is roughly 134 steps.
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -3.0, 0.05);
    EXPECT_LT(std::abs(clip->samples.front()), 330);  // under 1 % of full scale
    EXPECT_LT(std::abs(clip->samples.back()), 330);
  }
  auto music = content.Load<AudioClip>("sounds/music_loop.wav");
  EXPECT_EQ(music->channels, 1);
  EXPECT_GT(music->Length(), 4.0f);
}

TEST(AudioContent, PlayerFieldsComeFromSceneDataAndBadClipsNameTheirFile) {
  const fs::path root = TempDir() / "content";
  fs::create_directories(root / "sounds");
  // Starts like a WAV file but has no valid chunks, so it passes a glance at the first four bytes
  // and must fail in the loader.
  WriteBytes(root / "sounds" / "bad.wav", "RIFF....garbage");
  WriteBytes(root / "player.json",
             R"({"name": "M_Audio", "components": [{"type": "AudioSource", "volume": 0.25, "pitch": 1.5}]})");
  Engine engine;
  Content& content = engine.Service<Content>();
  content.SetRoot(root.string());

  GameObject* object = Instantiate(engine, *content.LoadTemplate("player.json"));
  auto* source = object->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->volume, 0.25f);
  EXPECT_FLOAT_EQ(source->pitch, 1.5f);

  try {
    content.Load<AudioClip>("sounds/bad.wav");
    ADD_FAILURE() << "loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.wav: "), std::string::npos) << e.what();
  }
}

// --- players with the recording backend ---

class LogCapture {
 public:
  // The sinks keep a pointer to this object, so it has to outlive whatever logs. The tests declare
  // it before the Engine, which is then destroyed first and can still write its last lines here.
  LogCapture() {
    SetLogToStderr(false);
    SetLogSink([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    SetTraceEnabled(true);
    SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  ~LogCapture() {
    // Runs before the vectors are destroyed, so no sink is left pointing at them.
    SetLogSink(nullptr);
    SetLogToStderr(true);
    SetTraceEnabled(false);
    SetTraceSink(nullptr);
  }
  std::vector<std::string> warnings;
  std::vector<std::string> traces;
};

TEST(AudioSource, PlaysThroughTheRecordingBackendWithGainPitchAndTrace) {
  LogCapture capture;
  Engine engine;
  auto clip = LoadWav(kTone);
  auto* source = engine.CreateObject("M_Audio")->AddComponent<AudioSource>();
  source->volume = 0.8f;
  // The recorded gain is the player's volume times the factor given here: 0.8 * 0.5 = 0.4. The
  // second call gives no factor and is recorded at 0.8.
  source->PlayOneShot(clip, 0.5f);
  // Changed between two sounds of one frame: the record of the first keeps pitch 1, the second
  // gets 1.25.
  source->pitch = 1.25f;
  source->PlayOneShot(clip);
  engine.Step(1 / 60.0f);

  RecordingAudio* recording = engine.Service<Audio>().Recording();
  ASSERT_NE(recording, nullptr);
  ASSERT_EQ(recording->Sounds().size(), 2u);
  EXPECT_EQ(recording->Sounds()[0].clip, "tone_440");
  EXPECT_FLOAT_EQ(recording->Sounds()[0].gain, 0.4f);
  EXPECT_FLOAT_EQ(recording->Sounds()[0].pitch, 1.0f);
  EXPECT_FLOAT_EQ(recording->Sounds()[1].gain, 0.8f);
  EXPECT_FLOAT_EQ(recording->Sounds()[1].pitch, 1.25f);
  // The number after the tag is the frame. Both sounds were played before the first step ended,
  // hence 0 twice.
  EXPECT_EQ(capture.traces, (std::vector<std::string>{"[trace] 0 sound tone_440 pitch 1.00",
                                                      "[trace] 0 sound tone_440 pitch 1.25"}));

  // A pitch set after the last sound still reaches the player by the end of the frame.
  source->pitch = 0.5f;
  engine.Step(1 / 60.0f);
  // Asks for the player's current pitch, which is separate from the pitch noted with the sound
  // when it was played.
  EXPECT_FLOAT_EQ(recording->Pitch(recording->Sounds()[0].player), 0.5f);
}

TEST(AudioSource, HiddenPlayerOrMissingClipPlaysNothing) {
  LogCapture capture;
  Engine engine;
  auto clip = LoadWav(kTone);
  GameObject* object = engine.CreateObject("Player");
  auto* source = object->AddComponent<AudioSource>();
  object->SetActive(false);
  source->PlayOneShot(clip);
  // Shown again before the null clip is tried, so that the missing clip is the sole reason nothing
  // plays. The two refusals may give one warning between them.
  object->SetActive(true);
  source->PlayOneShot(nullptr);
  EXPECT_TRUE(engine.Service<Audio>().Recording()->Sounds().empty());
  EXPECT_TRUE(capture.traces.empty());
  EXPECT_EQ(capture.warnings.size(), 1u);
}

TEST(AudioSource, ALoopIsRecordedAndTracedUntilItsPlayerStops) {
  LogCapture capture;
  Engine engine;
  auto clip = LoadWav(kTone);
  GameObject* object = engine.CreateObject("Music");
  auto* source = object->AddComponent<AudioSource>();
  source->volume = 0.5f;
  source->PlayLooping(clip);
  RecordingAudio* recording = engine.Service<Audio>().Recording();
  ASSERT_EQ(recording->Sounds().size(), 1u);
  // A copy, so it still describes the start of the loop after the player has stopped.
  const RecordingAudio::Sound sound = recording->Sounds()[0];
  EXPECT_TRUE(sound.looping);
  EXPECT_FLOAT_EQ(sound.gain, 0.5f);
  EXPECT_TRUE(recording->Looping(sound.player));
  EXPECT_TRUE(source->IsLooping());
  // Moves the frame count to 1, which is why the stop is traced with 1 and the start with 0.
  engine.Step(1 / 60.0f);
  EXPECT_TRUE(recording->Looping(sound.player));

  object->SetActive(false);  // hiding stops it, as Stop() does
  EXPECT_FALSE(recording->Looping(sound.player));
  EXPECT_FALSE(source->IsLooping());
  EXPECT_EQ(capture.traces, (std::vector<std::string>{"[trace] 0 loop tone_440 start", "[trace] 1 loop tone_440 stop"}));
}

// --- OpenAL, mixed on demand ---

// Indices of the first and last sample louder than the threshold.
std::pair<std::size_t, std::size_t> Audible(const std::vector<float>& s, float threshold = 0.05f) {
  // If nothing is loud enough the result is the size and 0. Callers assert first < last, which
  // catches this before they index with it.
  std::size_t first = s.size(), last = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > threshold) {
      first = std::min(first, i);
      last = i;
    }
  return {first, last};
}

// Frequency from interpolated upward zero crossings.
double ZeroCrossingHz(const std::vector<float>& s, std::size_t from, std::size_t to, int rate) {
  double firstCross = -1, lastCross = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      // The straight line between the two samples gives the crossing to a fraction of a sample:
      // -0.1 followed by 0.3 crosses 0.25 of the way on.
      const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (firstCross < 0) firstCross = t;
      lastCross = t;
      ++crossings;
    }
  // One crossing spans no period, and dividing by the distance would be a division by zero.
  if (crossings < 2) return 0;
  // Crossings enclose one period fewer than their number: 45 of them over 4410 samples at 44100 Hz
  // mean 44 periods in 0.1 s, or 440 Hz.
  return (crossings - 1) * rate / (lastCross - firstCross);
}

// Strength of one frequency in a window (Goertzel), normalised to the amplitude of a sine.
double Magnitude(const std::vector<float>& s, std::size_t from, std::size_t to, double hz, int rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    re += s[i] * std::cos(w * static_cast<double>(i));
    im += s[i] * std::sin(w * static_cast<double>(i));
  }
  // Combining the sine and cosine sums removes the phase, so it does not matter when the tone
  // began. A sine of amplitude A sums to about A * n / 2 over n samples, which the factor 2 / n
  // turns back into A.
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

// One engine with one player on OpenAL's mixer without a device: every frame mixes its 1/60 s, so the
// sound holds exactly what the frames played, however busy the machine.
class MixedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    source = engine.CreateObject("Player")->AddComponent<AudioSource>();
    tone = LoadWav(kTone);
    Open();
  }
  // Starts a new, empty sound with its own mixer. A test that goes on after Finish has to call
  // this again, because Finish takes the backend away.
  void Open() {
    out = std::make_shared<MixedSound>();
    auto mixer = OpenOpenAlMixer(out);
    ASSERT_NE(mixer, nullptr);
    engine.Service<Audio>().SetBackend(mixer);
  }
  void TearDown() override { SetLogToStderr(true); }
  // Frames of game time: the first one starts what the test played before it.
  void Play(double seconds) {
    // Rounded to whole frames of 44100 / 60 = 735 samples.
    for (int frame = 0; frame < static_cast<int>(std::lround(seconds * 60)); ++frame) engine.Step(1 / 60.0f);
  }
  const MixedSound& Finish() {
    // Drops the engine's hold on the mixer before the sound is read. The samples stay valid, as
    // the fixture shares ownership of them.
    engine.Service<Audio>().SetBackend(nullptr);
    return *out;
  }

  Engine engine;
  AudioSource* source = nullptr;
  std::shared_ptr<AudioClip> tone;
  std::shared_ptr<MixedSound> out;
};

TEST_F(MixedOutput, HoldsExactlyTheSamplesOfThePlayedFrames) {
  Play(1.0);
  // 60 frames of 735 samples; the next 30 bring it to 66150. With nothing played they must be
  // silent.
  EXPECT_EQ(out->samples.size(), 44100u);
  Play(0.5);
  EXPECT_EQ(Finish().samples.size(), 66150u);
  EXPECT_LT(testing::Peak(out->samples, 0, out->samples.size()), 1e-6f);
}

TEST_F(MixedOutput, ToneFrequencyFollowsPitch) {
  for (float pitch : {1.0f, 1.5f}) {
    SCOPED_TRACE(pitch);
    if (pitch != 1.0f) Open();
    source->pitch = pitch;
    source->PlayOneShot(tone);
    engine.Step(1 / 60.0f);
    // The extra quarter second lets the sound end inside the recording; otherwise its measured
    // length would be cut short.
    Play(0.5 / pitch + 0.25);
    const MixedSound& out = Finish();
    ASSERT_EQ(out.rate, 44100);
    const auto [first, last] = Audible(out.samples);
    ASSERT_LT(first, last) << "nothing audible in " << out.samples.size() << " samples";
    // Pitch changes speed and length together: at 1.5 the half second shrinks to 0.333 s and 440
    // Hz rises to 660 Hz.
    EXPECT_NEAR(static_cast<double>(last - first) / out.rate, 0.5 / pitch, 0.02);
    EXPECT_NEAR(ZeroCrossingHz(out.samples, first, last, out.rate), 440.0 * pitch, 440.0 * pitch * 0.02);
  }
}

TEST_F(MixedOutput, PitchChangeReachesTheSoundAlreadyPlaying) {
  source->PlayOneShot(tone);
  engine.Step(1 / 60.0f);
  Play(0.2);
  source->pitch = 1.5f;
  engine.Step(1 / 60.0f);
  Play(0.4);
  const MixedSound& out = Finish();
  const auto [first, last] = Audible(out.samples);
  ASSERT_LT(first, last);
  // About 0.22 s have played when the pitch changes, and the remaining 0.28 s of the clip take
  // 0.19 s at 1.5. A tenth of a second at either end therefore lies wholly on one side of the
  // change.
  const std::size_t tenth = static_cast<std::size_t>(out.rate / 10);
  EXPECT_NEAR(ZeroCrossingHz(out.samples, first, first + tenth, out.rate), 440, 9);
  EXPECT_NEAR(ZeroCrossingHz(out.samples, last - tenth, last, out.rate), 660, 13);
}

// Game code may play a clip and then set the pitch (the add-part climb); however long the rest of the
// frame takes, the sound starts at the end of the frame, at the pitch the frame left.
TEST_F(MixedOutput, ASoundStartsWithThePitchItsFrameEndsWith) {
  source->PlayOneShot(tone);
  engine.Service<Audio>().Backend()->Advance(0.05);  // a slow frame: a device's mixer goes on meanwhile
  source->pitch = 1.5f;
  engine.Step(1 / 60.0f);
  Play(0.5);
  const MixedSound& out = Finish();
  const auto [first, last] = Audible(out.samples);
  ASSERT_LT(first, last);
  EXPECT_NEAR(static_cast<double>(last - first) / out.rate, 0.5 / 1.5, 0.02);
  // 882 samples, or 20 ms. Had the sound begun when it was played, the 50 ms mixed before the
  // frame's end would have been at 440 Hz and this window would show it; the length alone would
  // differ by less than its tolerance.
  const std::size_t twentieth = static_cast<std::size_t>(out.rate / 50);
  EXPECT_NEAR(ZeroCrossingHz(out.samples, first, first + twentieth, out.rate), 660, 13);
}

TEST_F(MixedOutput, OneShotsOverlap) {
  auto high = std::make_shared<AudioClip>();
  high->name = "tone_660";
  // Half a second at 44100 Hz. Rate and channel count are not set here, so the clip relies on
  // AudioClip's defaults for both.
  for (int i = 0; i < 22050; ++i)
    high->samples.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 660 * i / 44100))));
  source->PlayOneShot(tone);
  engine.Step(1 / 60.0f);
  Play(0.1);
  source->PlayOneShot(high);
  EXPECT_EQ(source->PlayingCount(), 2);  // the second waits for the frame's end, and counts
  engine.Step(1 / 60.0f);
  Play(0.7);
  EXPECT_EQ(source->PlayingCount(), 0);
  const MixedSound& out = Finish();
  const auto [first, last] = Audible(out.samples);
  ASSERT_LT(first, last);
  // Both tones sound between 0.15 s and 0.45 s after the first began; the sum holds each at full strength.
  const std::size_t from = first + static_cast<std::size_t>(out.rate * 0.15);
  // The window of 0.3 s holds whole numbers of cycles, 132 at 440 Hz, 198 at 660 and 165 at 550,
  // so one tone does not leak into the measurement of another. No tone was played at 550 Hz, so
  // hardly anything may be found there.
  const std::size_t to = first + static_cast<std::size_t>(out.rate * 0.45);
  EXPECT_NEAR(Magnitude(out.samples, from, to, 440, out.rate), 0.5, 0.05);
  EXPECT_NEAR(Magnitude(out.samples, from, to, 660, out.rate), 12000 / 32768.0, 0.05);
  EXPECT_LT(Magnitude(out.samples, from, to, 550, out.rate), 0.02);
}

// A quarter second of 440 Hz holds exactly 110 cycles, so the loop's end leads into its start as any
// two samples do: a gap or a jump at a seam would show as a quiet stretch or a step no sine makes.
TEST_F(MixedOutput, ALoopRepeatsWithoutAGapOrAStepAtItsSeams) {
  auto loop = std::make_shared<AudioClip>();
  loop->name = "loop_440";
  const double amplitude = 0.4;
  for (int i = 0; i < 11025; ++i)
    loop->samples.push_back(
        static_cast<std::int16_t>(std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * 440 * i / 44100))));
  source->PlayLooping(loop);
  engine.Step(1 / 60.0f);
  Play(1.0);
  // However often the loop has repeated, it counts as one sound.
  EXPECT_EQ(source->PlayingCount(), 1);
  source->Stop();
  Play(0.1);
  const MixedSound& out = Finish();
  const auto [first, last] = Audible(out.samples);
  ASSERT_LT(first, last);
  // At least three seams went by, and it ended when stopped.
  EXPECT_GT(static_cast<double>(last - first) / out.rate, 0.8);
  EXPECT_LT(static_cast<double>(last - first) / out.rate, 1.3);
  // A sine is steepest where it crosses zero. There it moves by 0.0627 * 0.4, about 0.025, per
  // sample, so a larger step points to a jump at a seam.
  const double largestSineStep = 2 * std::numbers::pi * 440 / 44100 * amplitude;
  double largestStep = 0, quietest = 1;
  // 441 samples, or 10 ms, a little over four cycles of the tone.
  const std::size_t window = static_cast<std::size_t>(out.rate / 100);
  // From 20 ms in (the device's own ramp at the start) to 20 ms before the stop.
  for (std::size_t i = first + 2 * window; i + 2 * window < last; ++i) {
    largestStep = std::max(largestStep, static_cast<double>(std::abs(out.samples[i] - out.samples[i - 1])));
    // Measures strength once per window, side by side, so a gap at a seam would pull down at least
    // one of them. A steady sine gives 0.4 / sqrt(2), about 0.283.
    if ((i - first) % window == 0) quietest = std::min(quietest, testing::Rms(out.samples, i, i + window));
  }
  EXPECT_LT(largestStep, largestSineStep * 1.05);
  EXPECT_NEAR(quietest, amplitude / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(ZeroCrossingHz(out.samples, first + window, last - window, out.rate), 440, 2);
}

TEST(AudioDevice, MissingDeviceWarnsOnceAndRunsSilent) {
  LogCapture capture;
  Engine engine;
  Audio& audio = engine.Service<Audio>();
  EXPECT_FALSE(audio.OpenDevice("no such device"));
  EXPECT_EQ(audio.Backend(), nullptr);
  auto* source = engine.CreateObject("Player")->AddComponent<AudioSource>();
  source->PlayOneShot(LoadWav(kTone));
  source->pitch = 2;
  engine.Step(1 / 60.0f);
  EXPECT_EQ(source->PlayingCount(), 0);
  // The failed opening accounts for the one warning; playing and changing the pitch without a
  // backend must add none.
  ASSERT_EQ(capture.warnings.size(), 1u);
  EXPECT_NE(capture.warnings[0].find("\"no such device\""), std::string::npos) << capture.warnings[0];
  // The sound is traced even though nothing can be heard.
  EXPECT_EQ(capture.traces.size(), 1u);
}

}  // namespace
}  // namespace rulo
