// The game's sounds as the scene binds them, heard through the recording backend: which clip answers
// each moment, the sound switch that gates them, the cues' pitch and spacing, and the music's switch,
// fades and duck.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/game_fixture.h"
#include "core/m_observer.h"
#include "core/settings.h"
#include "economy/feedback_moments.h"
#include "economy/m_audio.h"
#include "economy/music_track.h"
#include "economy/sound_cue.h"
#include "platform/data/prefs.h"
#include "platform/media/audio.h"
#include "puzzle/rulo_board.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::GameTest;

// The clip is silent; what counts is its name, which the recording backend hands back as the
// sound's clip and the tests compare against.
std::shared_ptr<AudioClip> NamedClip(const std::string& name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->samples.assign(441, 0);
  return clip;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// --- the game scene's bindings ---

class SceneSoundsTest : public ::testing::Test {
 protected:
  // The trace sink and flag are not part of the fixture, so they are put back here or they would
  // carry over into the next test.
  ~SceneSoundsTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    std::filesystem::remove_all(dir);
  }
  // Boots the real content with the sound switch stored as given and runs until play starts.
  void Boot(int soundSwitch) {
    // The switch is stored before the session exists, in the same directory the session is then
    // given, so the game boots with it already set.
    Prefs::Open(dir.string())->SetInt("IsSoundFxActive", soundSwitch);
    // This flag is static and may still be true from an earlier test, which would end the loop
    // below before it ran a frame.
    M_Observer::IsGameStart = false;
    options.headless = true;
    options.dataDir = dir.string();
    options.contentDir = std::string(RULO_SOURCE_DIR) + "/content";
    session = std::make_unique<app::Session>(options);
    ASSERT_TRUE(session->Boot());
    // At most 5000 frames of 1/60 s, about 83 s of game time, so a boot that never reaches play
    // fails the assertion below instead of hanging. An exit code ends the wait early.
    for (int i = 0; i < 5000 && !session->ExitCode() && !M_Observer::IsGameStart; ++i) session->Frame(1.0f / 60.0f);
    ASSERT_TRUE(M_Observer::IsGameStart);
    // Whatever sounded on the way to play is dropped, so the tests hear only what they raise
    // themselves.
    Recording().Clear();
  }
  RecordingAudio& Recording() { return *session->GetEngine().Service<Audio>().Recording(); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) session->Frame(1.0f / 60.0f);
  }

  std::filesystem::path dir = testing::UniqueTempDir("rulo-scene-sounds");
  app::Options options;
  std::unique_ptr<app::Session> session;
};

TEST_F(SceneSoundsTest, EveryMomentPlaysItsOwnClipWhileSoundEffectsAreOn) {
  Boot(1);
  // The last character matters: entries ending in an underscore stand for names that go on after
  // it, so the check is on the start of the name and not on the whole.
  const struct {
    Moment moment;
    const char* clipPrefix;
  } cases[] = {
      {Moment::RuloOpened, "add_pancake_"},   {Moment::RuloClosed, "rulo_closed"},
      {Moment::RuloRefused, "rulo_refused"},  {Moment::ButtonPressed, "button_click"},
      {Moment::LevelComplete, "level_complete"}, {Moment::RevealBurst, "confetti_"},
      {Moment::MoneyCount, "coin_tick"},      {Moment::UnlockFill, "unlock_fill"},
      {Moment::Unlocked, "unlocked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clipPrefix);
    Recording().Clear();
    // A progress of 0.5 is given to every moment alike; the pitch it leads to is not checked here,
    // only the clip and an audible gain.
    RaiseMoment(c.moment, 0.5f);
    Frames(1);
    ASSERT_EQ(Recording().Sounds().size(), 1u);
    EXPECT_TRUE(StartsWith(Recording().Sounds()[0].clip, c.clipPrefix)) << Recording().Sounds()[0].clip;
    EXPECT_GT(Recording().Sounds()[0].gain, 0.1f);
    Frames(60);  // past every cue's spacing and the confetti's second burst
  }
}

// Goes through the full list of moment names instead of a table of its own, so a newly named
// moment is covered without touching this test.
TEST_F(SceneSoundsTest, WithSoundEffectsOffNoMomentIsHeard) {
  Boot(0);
  for (const auto& [name, moment] : MomentNames()) RaiseMoment(moment, 1);
  Frames(60);
  EXPECT_TRUE(Recording().Sounds().empty());
}

// --- where the moments come from ---

// Writes down every moment raised while it lives.
class MomentLog {
 public:
  // Subscribes on construction and unsubscribes the same object and method on destruction. The
  // event is static and outlives the log, so a subscription left behind would call into a dead
  // object.
  MomentLog() { FeedbackMoments::Raised.Add(this, &MomentLog::MomentRaised); }
  ~MomentLog() { FeedbackMoments::Raised.Remove(this, &MomentLog::MomentRaised); }
  std::vector<Moment> moments;

 private:
  // Only the kind of moment is kept; the progress that comes with it is ignored.
  void MomentRaised(Moment moment, float) { moments.push_back(moment); }
};

// A lies along the board's up, B across it; C apart.
const std::vector<testing::StripPlacement> kCross = {{"A", {0, 0}, 0}, {"B", {0, 0.8f}, 90}, {"C", {2.6f, -1.6f}, 0, 2}};

// Plays the crossed layout above with real taps. Roll(0) is A and Roll(1) is B, which lies over A
// once both are open.
class RollMomentsTest : public testing::RuloBoardTest {
 protected:
  void SetUp() override {
    MakeLevel(kCross);
    BuildRolls();
    StartPlay();
  }
};

TEST_F(RollMomentsTest, OpeningClosingAndARefusedTouchAreEachAMoment) {
  MomentLog log;
  // A has to be opened before B, because B would otherwise cover it and the tap on A would be
  // refused, as the next step shows.
  Tap(*Roll(0));
  Tap(*Roll(1));
  EXPECT_EQ(log.moments, (std::vector<Moment>{Moment::RuloOpened, Moment::RuloOpened}));
  log.moments.clear();

  Tap(*Roll(0));  // covered by B: refused, B shakes
  EXPECT_EQ(log.moments, std::vector<Moment>{Moment::RuloRefused});
  log.moments.clear();

  Tap(*Roll(1));  // nothing lies on B: it rolls back up
  EXPECT_EQ(log.moments, std::vector<Moment>{Moment::RuloClosed});
}

// Runs the game on a fresh data directory and reads its trace. The clicks and the click sounds are
// kept in one list, so the comparison also proves that each sound follows its own click.
TEST(ButtonSounds, APressAndASwitchFlipAreHeardOnceSoundEffectsAreOn) {
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-button-sounds");
  const testing::GameRun run = testing::RunGame("--headless --trace --frames 120 --data-dir " + dir.string() +
                                                " --autoplay --before-play Button_Settings,SliderToogleSoundFX,Button_BackScreen");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> heard;
  // The frame number starts at column 8 of a trace line, so the first space from there on ends it.
  // Cutting after that space leaves only the event text, independent of the frame it happened in.
  for (const std::string& line : run.lines)
    if (line.find(" click ") != std::string::npos || line.find(" sound button_click") != std::string::npos)
      heard.push_back(line.substr(line.find(' ', 8) + 1));
  // The settings button sounds nothing while the switch is off; the flip that turns it on is heard.
  EXPECT_EQ(heard, (std::vector<std::string>{"click Button_Settings", "click SliderToogleSoundFX",
                                             "sound button_click pitch 1.00", "click Button_BackScreen",
                                             "sound button_click pitch 1.00"}));
}

// The debug button puts money in the level, autoplay wins it and claims it with a watched video: the
// claim's count-up ticks, spaced out and climbing in pitch as each count runs.
TEST(CountUpSounds, AClaimedMultiplierTicksAsTheMoneyCountsUp) {
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-count-up-sounds");
  // Sound effects are switched on in the stored preferences before the run starts, since this run
  // never visits the settings screen.
  Prefs::Open(dir.string())->SetInt("IsSoundFxActive", 1);
  const testing::GameRun run = testing::RunGame(
      "--headless --debug --trace --frames 1500 --data-dir " + dir.string() +
      " --autoplay --before-play Button_DebugAddMoney"
      " --level-end Button_LevelEndMultiplyCollectedMoney_Claim,Button_RewardedWatched");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.status, 0);
  std::vector<int> frames;
  std::vector<float> pitches;
  for (const std::string& line : run.lines) {
    const std::size_t at = line.find(" sound coin_tick pitch ");
    if (at == std::string::npos) continue;
    // The frame number fills the line from column 8 up to the marker, and the pitch is the last
    // word of the line.
    frames.push_back(std::stoi(line.substr(8, at - 8)));
    pitches.push_back(std::stof(line.substr(line.rfind(' ') + 1)));
  }
  // A 0.75 s label count and a 1.5 s total count, at most one tick per 0.06 s.
  ASSERT_GE(frames.size(), 20u);
  // 0.75 s and 1.5 s at one tick per 0.06 s give about 12 and 25 ticks, 37 in all, so 40 leaves a
  // little room above.
  EXPECT_LE(frames.size(), 40u);
  // At 60 frames a second 0.06 s is 3.6 frames, so the next tick can come after 4 whole frames at
  // the soonest.
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i] - frames[i - 1], 4) << i;
  EXPECT_NEAR(pitches.front(), 1, 0.1);
  // The top is only checked to pass 1.4, because the spacing can swallow the tick at the very end
  // of a count. The bound of 1.5 below is strict.
  EXPECT_GT(*std::max_element(pitches.begin(), pitches.end()), 1.4f);
  for (float pitch : pitches) EXPECT_LE(pitch, 1.5f);
}

// --- one cue ---

class SoundCueTest : public GameTest {
 protected:
  // The cue is built on a detached object so that its clips, rise and spacing are set before
  // Attach runs its callbacks. It shares the object with the AudioSource it plays through.
  SoundCueTest() {
    Make<M_Audio>("M_Audio");
    auto root = engine->CreateDetached("Cue");
    root->AddComponent<AudioSource>();
    cue = root->AddComponent<SoundCue>();
    cue->clips = {NamedClip("tick")};
    cue->pitchRise = 0.5f;
    cue->minInterval = 0.06f;
    engine->Attach(root, nullptr);
    prefs->SetInt("IsSoundFxActive", 1);
    Frames(1);
  }
  const std::vector<RecordingAudio::Sound>& Sounds() { return engine->Service<Audio>().Recording()->Sounds(); }

  SoundCue* cue = nullptr;
};

TEST_F(SoundCueTest, PitchClimbsWithProgressAndCallsTooCloseTogetherPlayOnce) {
  cue->Play(0);
  cue->Play(1);  // within the spacing
  Advance(0.07f);
  cue->Play(1);
  Advance(0.07f);
  cue->Play(7);  // held to 1
  Advance(0.07f);
  cue->Play(-1);
  ASSERT_EQ(Sounds().size(), 4u);
  EXPECT_FLOAT_EQ(Sounds()[0].pitch, 1);
  EXPECT_FLOAT_EQ(Sounds()[1].pitch, 1.5f);
  EXPECT_FLOAT_EQ(Sounds()[2].pitch, 1.5f);
  EXPECT_FLOAT_EQ(Sounds()[3].pitch, 1);
}

TEST_F(SoundCueTest, SpacingRunsOnUnscaledTimeSoAPausedGameStillTicks) {
  // Scaled time stands still from here on. A spacing measured on it would never run out, and the
  // second call would be dropped.
  engine->Time().timeScale = 0;
  cue->Play(0);
  Frames(5);
  cue->Play(0);
  EXPECT_EQ(Sounds().size(), 2u);
}

// --- the music ---

class MusicTest : public GameTest {
 protected:
  MusicTest() {
    SetTraceEnabled(true);
    // Drops the frame number as above and copies the rest into a string of its own, since the view
    // is only lent for the call.
    SetTraceSink([this](std::string_view line) { traces.emplace_back(line.substr(line.find(' ', 8) + 1)); });
    audio = Make<M_Audio>("M_Audio");
    auto root = engine->CreateDetached("M_Music");
    player = root->AddComponent<AudioSource>();
    music = root->AddComponent<MusicTrack>();
    // All settings go in before Attach. The fades run between 0 and 0.4: 0.8 per second on the way
    // up, 0.4 per second on the way down.
    music->clip = NamedClip("loop");
    music->volume = 0.4f;
    music->fadeInSeconds = 0.5f;
    music->fadeOutSeconds = 1;
    engine->Attach(root, nullptr);
  }
  // The sink captures this fixture, so it must be taken out before `traces` is destroyed.
  ~MusicTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
  }
  RecordingAudio& Recording() { return *engine->Service<Audio>().Recording(); }
  // Asks about the player of the newest sound. The empty check comes first because back() on an
  // empty list is undefined.
  bool LoopPlaying() {
    const auto& sounds = Recording().Sounds();
    return !sounds.empty() && Recording().Looping(sounds.back().player);
  }

  M_Audio* audio = nullptr;
  AudioSource* player = nullptr;
  MusicTrack* music = nullptr;
  std::vector<std::string> traces;
};

// After 0.25 s of the fade in the volume is 0.25 * 0.8 = 0.2, and after 0.55 s it rests at 0.4.
// Fading out, 0.5 s leads back to 0.2. The loop must keep playing until silence is reached and
// stop only then.
TEST_F(MusicTest, TheLoopFollowsTheSwitchFadingInAndOut) {
  Advance(0.5f);
  EXPECT_TRUE(Recording().Sounds().empty());  // off on a fresh install

  audio->IsMusicActive(true);
  Frames(1);
  ASSERT_EQ(Recording().Sounds().size(), 1u);
  EXPECT_TRUE(Recording().Sounds()[0].looping);
  EXPECT_TRUE(LoopPlaying());
  EXPECT_LT(player->volume, 0.05f);  // from silence
  Advance(0.25f);
  EXPECT_NEAR(player->volume, 0.2f, 0.02f);
  Advance(0.3f);
  EXPECT_FLOAT_EQ(player->volume, 0.4f);

  audio->IsMusicActive(false);
  Advance(0.5f);
  EXPECT_NEAR(player->volume, 0.2f, 0.02f);
  EXPECT_TRUE(LoopPlaying());
  Advance(0.55f);
  EXPECT_FLOAT_EQ(player->volume, 0);
  EXPECT_FALSE(LoopPlaying());
  EXPECT_EQ(traces, (std::vector<std::string>{"loop loop start", "loop loop stop"}));
}

// The browser fetches the music after the first frame: a loop started before its file is silent (a device skips
// a clip without samples), and starts again once the samples are in, its fade going on.
TEST_F(MusicTest, ALoopStartedBeforeItsFileArrivedStartsAgainWithItsSamples) {
  const std::vector<std::int16_t> samples = std::exchange(music->clip->samples, {});
  audio->IsMusicActive(true);
  Advance(0.25f);
  ASSERT_EQ(Recording().Sounds().size(), 1u);
  const float fadingIn = player->volume;
  EXPECT_GT(fadingIn, 0.1f);
  Advance(0.1f);
  EXPECT_EQ(Recording().Sounds().size(), 1u) << "no new start while the file is still to come";
  music->clip->samples = samples;
  Frames(1);
  ASSERT_EQ(Recording().Sounds().size(), 2u);
  EXPECT_TRUE(LoopPlaying());
  EXPECT_GT(player->volume, fadingIn) << "the fade goes on from where it was";
  Advance(0.5f);
  EXPECT_EQ(Recording().Sounds().size(), 2u) << "started again once";
}

// Halfway through the fade out the volume is 0.2, and climbing back takes 0.25 s. The sound count
// staying at 1 shows that the same loop went on.
TEST_F(MusicTest, SwitchedBackOnWhileFadingOutItComesBackWithoutStartingAgain) {
  audio->IsMusicActive(true);
  Advance(1);
  audio->IsMusicActive(false);
  Advance(0.5f);
  audio->IsMusicActive(true);
  Advance(0.5f);
  EXPECT_FLOAT_EQ(player->volume, 0.4f);
  EXPECT_EQ(Recording().Sounds().size(), 1u);
  EXPECT_TRUE(LoopPlaying());
}

TEST_F(MusicTest, ItFollowsTheSwitchWhereverItIsFlippedAndReadsItAgainWhenShown) {
  Settings::Music.Toggle();  // the setting's owner, not M_Audio
  Advance(1);
  EXPECT_TRUE(LoopPlaying());
  music->Object().SetActive(false);
  audio->IsMusicActive(false);  // while the track is hidden: nothing hears it
  audio->IsMusicActive(true);
  audio->IsMusicActive(false);
  music->Object().SetActive(true);
  Advance(0.5f);
  EXPECT_FALSE(LoopPlaying());
  audio->IsMusicActive(true);
  Frames(1);
  EXPECT_TRUE(LoopPlaying());
  // Hiding stops the player; shown again with the switch off it stays silent until switched on.
  EXPECT_EQ(traces, (std::vector<std::string>{"loop loop start", "loop loop stop", "loop loop start"}));
}

TEST_F(MusicTest, APausedGameKeepsItsMusicAndItsFades) {
  engine->Time().timeScale = 0;
  audio->IsMusicActive(true);
  // The 40 frames must cover the 0.5 s fade in on unscaled time, as scaled time does not move at
  // all.
  Frames(40);
  EXPECT_FLOAT_EQ(player->volume, 0.4f);
}

// The duck multiplies the volume: 0.4 * 0.25 = 0.1. The checks fall 0.2 s, 0.9 s and 1.7 s after
// Duck(), so the first two lie inside the 1 s hold and the last after the way back up.
TEST_F(MusicTest, ItDucksUnderTheLevelCompleteSoundAndComesBack) {
  music->duckVolume = 0.25f;
  music->duckSeconds = 1;
  audio->IsMusicActive(true);
  Advance(1);
  music->Duck();
  Advance(0.2f);
  EXPECT_FLOAT_EQ(player->volume, 0.1f);
  Advance(0.7f);
  EXPECT_FLOAT_EQ(player->volume, 0.1f);  // held while the sound lasts
  Advance(0.8f);
  EXPECT_FLOAT_EQ(player->volume, 0.4f);
  EXPECT_TRUE(LoopPlaying());
}

TEST_F(MusicTest, WithoutAPlayerOrAClipNothingPlaysAndNothingFails) {
  // The clip goes away after the track was attached, so its absence has to be noticed when the
  // switch goes on, not just at creation.
  music->clip = nullptr;
  audio->IsMusicActive(true);
  Advance(0.2f);
  EXPECT_TRUE(Recording().Sounds().empty());
}

}  // namespace
}  // namespace rulo
