/*
 * Checks the haptics and sounds that M_Haptic and M_Audio request, using services that record
 * requests so the tests can compare them. Both managers obey switches kept in prefs, where only a
 * stored 1 means on. The fixture creates M_Haptic at once, but a test stores its sound switch
 * first and then calls MakeAudio, because creating M_Audio rewrites that switch. Time moves only
 * through Frames and Advance, and the pitch climb, the repeat guard, the haptic ticks and the
 * second confetti burst depend on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "economy/m_audio.h"
#include "economy/m_haptic.h"
#include "platform/media/audio.h"
#include "platform/media/haptics.h"

namespace rulo {
namespace {

using testing::GameTest;
using Kind = RecordingHaptics::Entry::Kind;

class FeedbackTest : public GameTest {
 protected:
  FeedbackTest() { haptic = engine->CreateObject("M_Haptic")->AddComponent<M_Haptic>(); }

  // Builds the object detached and attaches it last, so the source and the clip lists are filled
  // in before the component joins the running engine.
  M_Audio* MakeAudio() {
    auto root = engine->CreateDetached("M_Audio");
    AudioSource* source = root->AddComponent<AudioSource>();
    M_Audio* audio = root->AddComponent<M_Audio>();
    audio->SoundSource = Handle<AudioSource>(source);
    audio->AddPartPancakeAC = Clips("add_pancake_", 4);
    audio->AddPartFruitAC = Clips("add_fruit_", 2);
    audio->ConfettiAC = Clips("confetti_", 2);
    engine->Attach(root, nullptr);
    return audio;
  }
  // The clips get nothing but a name, the prefix plus an index from 0, which lets a test tell from
  // a recorded sound which list it was picked from.
  static std::vector<std::shared_ptr<AudioClip>> Clips(const std::string& prefix, int count) {
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < count; ++i) {
      auto clip = std::make_shared<AudioClip>();
      clip->name = prefix + std::to_string(i);
      clips.push_back(clip);
    }
    return clips;
  }
  RecordingHaptics& Haptic() { return *engine->Service<Haptics>().Recording(); }
  const std::vector<RecordingAudio::Sound>& Sounds() { return engine->Service<Audio>().Recording()->Sounds(); }

  M_Haptic* haptic = nullptr;
};

TEST_F(FeedbackTest, OneShotHapticsPlayOnlyWhenVibrationIsStoredAsOne) {
  // An absent key, 0 and 7 must all behave as off; the last case, 1, is the one that lets the
  // haptics through.
  for (std::optional<int> stored : {std::optional<int>(), std::optional<int>(0), std::optional<int>(7),
                                    std::optional<int>(1)}) {
    if (stored)
      prefs->SetInt("IsHapticActive", *stored);
    else
      prefs->DeleteKey("IsHapticActive");
    Haptic().Clear();
    haptic->HapticTrueRuloDown();
    haptic->HapticWrongRuloDown();
    haptic->HapticRuloOpened();
    haptic->HapticRuloClosed();
    haptic->HapticLevelComplete_00();
    haptic->ButtonClick();
    haptic->ConfetiHit();
    haptic->ImpactFeedbackLight();
    // The eight calls above leave just these five one-shots, compared in order, so a call that
    // starts or stops sending one breaks the list.
    const std::vector<HapticType> all{HapticType::RigidImpact, HapticType::Failure, HapticType::MediumImpact,
                                      HapticType::HeavyImpact, HapticType::Success};
    // An empty optional never equals 1, so the absent key expects an empty list too; the failure
    // message shows it as -1.
    EXPECT_EQ(Haptic().OneShots(), stored == 1 ? all : std::vector<HapticType>{})
        << stored.value_or(-1);
  }
}

TEST_F(FeedbackTest, TheToggleFlipsOneToZeroAndAnythingElseToOne) {
  // The toggle tests for exactly 1, not for nonzero: 7 counts as off, so flipping it turns
  // vibration on.
  for (auto [before, after] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{7, 1}}) {
    prefs->SetInt("IsHapticActive", before);
    haptic->HapticToogle();
    EXPECT_EQ(prefs->GetInt("IsHapticActive"), after) << before;
  }
  haptic->IsHapticActive(true);
  EXPECT_EQ(prefs->GetInt("IsHapticActive"), 1);
}

TEST_F(FeedbackTest, TheContinuousHapticStartsOnceAndStopsOnceWithVibrationOn) {
  prefs->SetInt("IsHapticActive", 1);
  haptic->ContinuousHapticsStart();
  // A start while one is running is ignored, and so is the second stop below, when nothing is left
  // to stop.
  haptic->ContinuousHapticsStart();
  haptic->ContinuousHapticsStop();
  haptic->ContinuousHapticsStop();
  const auto& entries = Haptic().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, Kind::ContinuousStart);
  EXPECT_FLOAT_EQ(entries[0].intensity, 1);
  EXPECT_FLOAT_EQ(entries[0].sharpness, 1);
  EXPECT_FLOAT_EQ(entries[0].duration, 30);
  EXPECT_EQ(entries[1].kind, Kind::ContinuousStop);
}

// A player who switched vibration off feels nothing, the rolling roll's ticks included.
TEST_F(FeedbackTest, VibrationOffStopsTheContinuousHapticToo) {
  Frames(1);
  for (std::optional<int> stored : {std::optional<int>(), std::optional<int>(0), std::optional<int>(7)}) {
    if (stored)
      prefs->SetInt("IsHapticActive", *stored);
    else
      prefs->DeleteKey("IsHapticActive");
    Haptic().Clear();
    haptic->ContinuousHapticsStart();
    haptic->RuloContinuousHapticsUpdate(1.0f);
    haptic->ContinuousHapticsStop();
    EXPECT_TRUE(Haptic().Entries().empty()) << stored.value_or(-1);
  }
  // Switched off while a roll moves: the running one stops at the next step.
  prefs->SetInt("IsHapticActive", 1);
  haptic->ContinuousHapticsStart();
  haptic->IsHapticActive(false);
  // The switch changed under a running haptic. The first update notices and sends the stop; the
  // second finds nothing running and adds no entry, which leaves two in all.
  haptic->RuloContinuousHapticsUpdate(1.0f);
  haptic->RuloContinuousHapticsUpdate(1.0f);
  const auto& entries = Haptic().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, Kind::ContinuousStart);
  EXPECT_EQ(entries[1].kind, Kind::ContinuousStop);
}

TEST_F(FeedbackTest, AMovingRollTicksAboutSixTimesASecondStrongerWithProgress) {
  Frames(1);  // a frame time of 1/60 s
  prefs->SetInt("IsHapticActive", 1);
  haptic->ContinuousHapticsStart();
  // Drops the start entry, so the loop below can require every entry to be an update.
  Haptic().Clear();
  std::vector<float> intensities;
  std::vector<float> sharpnesses;
  // All twelve calls happen within one frame, so each counts the same 1/60 s. Ten steps reach
  // 0.167 s, short of the tick length, and eleven reach 0.183 s. Only the first call reports
  // progress.
  for (int i = 0; i < 12; ++i) haptic->RuloContinuousHapticsUpdate(i == 0 ? 1.0f : 0.0f);
  for (const auto& e : Haptic().Entries()) {
    ASSERT_EQ(e.kind, Kind::ContinuousUpdate);
    intensities.push_back(e.intensity);
    sharpnesses.push_back(e.sharpness);
  }
  ASSERT_EQ(intensities.size(), 12u);
  // 11 steps of 1/60 s pass 0.175 s, so the 12th update starts the next tick.
  EXPECT_FLOAT_EQ(intensities[0], 0.75f);
  EXPECT_FLOAT_EQ(sharpnesses[0], 0.65f);
  // Between ticks an update is still sent, at intensity 0, which is what separates the pulses.
  for (int i = 1; i < 11; ++i) EXPECT_EQ(intensities[i], 0) << i;
  // Progress 0 still gives a tick of 0.4 in both values, against 0.75 and 0.65 at progress 1.
  EXPECT_FLOAT_EQ(intensities[11], 0.4f);
  EXPECT_FLOAT_EQ(sharpnesses[11], 0.4f);
}

TEST_F(FeedbackTest, TicksAreNotSentWithoutARunningContinuousHaptic) {
  Frames(1);
  haptic->RuloContinuousHapticsUpdate(0.5f);
  EXPECT_TRUE(Haptic().Entries().empty());
}

TEST_F(FeedbackTest, CreationLeavesTheSoundSettingsAsZeroOrOne) {
  prefs->SetInt("IsSoundFxActive", 7);
  M_Audio* audio = MakeAudio();
  // 7 is not 1, so creation stores 0, and the music key, never set here, is written as well. The
  // default of -1 would expose a key left absent.
  EXPECT_EQ(prefs->GetInt("IsSoundFxActive", -1), 0);
  EXPECT_EQ(prefs->GetInt("IsMusicActive", -1), 0);
  EXPECT_FALSE(audio->IsSoundFxActive());
  audio->AddPartPlay(false);
  audio->ConfettiPlay();
  // Long enough for a delayed second confetti burst to show up if the switch were ignored.
  Advance(1);
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(FeedbackTest, AQuickRunOfAddPartSoundsClimbsInPitchAndAPauseStartsAgain) {
  prefs->SetInt("IsSoundFxActive", 1);
  M_Audio* audio = MakeAudio();
  Frames(1);
  std::vector<float> pitches;
  // Pancake and fruit sounds alternate yet share one climb. Each 0.03 s step is just past the
  // 0.025 s repeat guard, and the pitch rises by 0.25 a sound until it stays at 1.75 from the
  // fourth on.
  for (int i = 0; i < 5; ++i) {
    audio->AddPartPlay(i % 2 == 1);
    pitches.push_back(audio->SoundSource->pitch);
    Advance(0.03f);
  }
  EXPECT_EQ(pitches, (std::vector<float>{1, 1.25f, 1.5f, 1.75f, 1.75f}));
  ASSERT_EQ(Sounds().size(), 5u);
  EXPECT_EQ(Sounds()[1].clip.rfind("add_fruit_", 0), 0u);
  EXPECT_EQ(Sounds()[0].clip.rfind("add_pancake_", 0), 0u);
  EXPECT_FLOAT_EQ(Sounds()[0].gain, 0.5f);

  audio->AddPartPlay(false);
  audio->AddPartPlay(false);  // within 0.025 s of the last one
  EXPECT_EQ(Sounds().size(), 6u);
  EXPECT_FLOAT_EQ(audio->SoundSource->pitch, 1.75f);

  // A pause this long ends the run, so the next sound is back at pitch 1.
  Advance(1.1f);
  audio->AddPartPlay(false);
  EXPECT_FLOAT_EQ(audio->SoundSource->pitch, 1);
}

TEST_F(FeedbackTest, TwoCallsInOneMomentPlayOnceAndKeepThePitchStep) {
  prefs->SetInt("IsSoundFxActive", 1);
  M_Audio* audio = MakeAudio();
  Frames(1);
  audio->AddPartPlay(false);
  audio->AddPartPlay(false);
  EXPECT_EQ(Sounds().size(), 1u);
  // The dropped call took no step of the climb: the next sound is at 1.25, not 1.5.
  Advance(0.03f);
  audio->AddPartPlay(false);
  EXPECT_FLOAT_EQ(audio->SoundSource->pitch, 1.25f);
}

TEST_F(FeedbackTest, ConfettiPlaysTwiceFourTenthsApartAtItsPitch) {
  prefs->SetInt("IsSoundFxActive", 1);
  M_Audio* audio = MakeAudio();
  audio->ConfettiPitch = 1.2f;
  audio->SoundSource->pitch = 1.75f;  // left by an add-part climb
  Frames(1);
  audio->ConfettiPlay();
  EXPECT_EQ(Sounds().size(), 1u);
  EXPECT_FLOAT_EQ(audio->SoundSource->pitch, 1.2f);
  // At 0.35 s the second burst is still due; at 0.45 s it has played, and a further second brings
  // no third.
  Advance(0.35f);
  EXPECT_EQ(Sounds().size(), 1u);
  Advance(0.1f);
  ASSERT_EQ(Sounds().size(), 2u);
  for (const auto& s : Sounds()) EXPECT_EQ(s.clip.rfind("confetti_", 0), 0u);
  Advance(1);
  EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(FeedbackTest, EmptyClipListsPlayNothingInsteadOfFailing) {
  prefs->SetInt("IsSoundFxActive", 1);
  M_Audio* audio = MakeAudio();
  audio->AddPartPancakeAC.clear();
  audio->ConfettiAC.clear();
  Frames(1);
  // The empty pancake list plays nothing, but the call still starts the repeat guard, so the fruit
  // call right behind it is dropped. The fruit call 0.03 s later is the one sound counted below.
  audio->AddPartPlay(false);
  audio->AddPartPlay(true);
  Advance(0.03f);
  audio->AddPartPlay(true);
  audio->ConfettiPlay();
  Advance(1);
  EXPECT_FLOAT_EQ(audio->SoundSource->pitch, 1);
  EXPECT_EQ(Sounds().size(), 1u);  // the fruit clips still play
}

}  // namespace
}  // namespace rulo
