/*
 * Checks what haptic calls send to a backend and to the trace, through the Haptics service of a
 * real engine. Most tests read the entries kept by the recording backend; one removes the backend
 * and one plugs in the SDL controller rumble. One-shots are passed on as they come, while a
 * continuous haptic is a running state with a duration, ended by a stop call or by engine steps
 * that use up its time. Updates and stops made while nothing runs leave no entry.
 */
#include "platform/media/haptics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/desktop/sdl_rumble.h"
#include "platform/base/log.h"

namespace rulo {
namespace {

using Kind = RecordingHaptics::Entry::Kind;

class HapticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTraceEnabled(true);
    // The sink writes into the fixture, so TearDown has to remove it before the list is destroyed.
    SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
    SetLogToStderr(false);
  }
  void TearDown() override {
    SetTraceEnabled(false);
    SetTraceSink(nullptr);
    SetLogToStderr(true);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(1 / 60.0f);
  }
  // Not to be called once the backend is gone, as Recording() is null then.
  const std::vector<RecordingHaptics::Entry>& Entries() { return haptics.Recording()->Entries(); }

  Engine engine;
  // Refers to a service of the engine above, so it must stay declared after it: members are
  // initialised in that order.
  Haptics& haptics = engine.Service<Haptics>();
  std::vector<std::string> traces;
};

TEST_F(HapticsTest, OneShotsAreRecordedAndTracedByTypeName) {
  // The names are written out here instead of being taken from HapticTypeName, so a renamed type
  // shows up as a changed trace.
  const std::pair<HapticType, const char*> cases[] = {
      {HapticType::Selection, "Selection"},       {HapticType::Success, "Success"},
      {HapticType::Warning, "Warning"},           {HapticType::Failure, "Failure"},
      {HapticType::LightImpact, "LightImpact"},   {HapticType::MediumImpact, "MediumImpact"},
      {HapticType::HeavyImpact, "HeavyImpact"},   {HapticType::RigidImpact, "RigidImpact"},
      {HapticType::SoftImpact, "SoftImpact"},
  };
  std::vector<HapticType> played;
  std::vector<std::string> expectedTraces;
  for (const auto& [type, name] : cases) {
    haptics.Play(type);
    played.push_back(type);
    expectedTraces.push_back(std::string("[trace] 0 haptic ") + name);
  }
  ASSERT_NE(haptics.Recording(), nullptr);
  EXPECT_EQ(haptics.Recording()->OneShots(), played);
  EXPECT_EQ(traces, expectedTraces);
}

TEST_F(HapticsTest, ContinuousStartUpdateStop) {
  haptics.UpdateContinuous(0.5f, 0.5f);  // nothing runs: dropped
  haptics.StopContinuous();              // nothing runs: dropped
  EXPECT_TRUE(Entries().empty());

  haptics.StartContinuous(1, 1, 30);
  Frames(1);
  haptics.UpdateContinuous(0.75f, 0.65f);
  haptics.UpdateContinuous(2.0f, -1.0f);  // out of range: held to 0..1
  haptics.StopContinuous();
  haptics.StopContinuous();

  // One start, two updates and one stop. The calls before the start and the second stop have added
  // nothing.
  ASSERT_EQ(Entries().size(), 4u);
  EXPECT_EQ(Entries()[0].kind, Kind::ContinuousStart);
  EXPECT_FLOAT_EQ(Entries()[0].duration, 30);
  EXPECT_EQ(Entries()[1].kind, Kind::ContinuousUpdate);
  EXPECT_FLOAT_EQ(Entries()[1].intensity, 0.75f);
  EXPECT_FLOAT_EQ(Entries()[1].sharpness, 0.65f);
  EXPECT_FLOAT_EQ(Entries()[2].intensity, 1.0f);
  EXPECT_FLOAT_EQ(Entries()[2].sharpness, 0.0f);
  EXPECT_EQ(Entries()[3].kind, Kind::ContinuousStop);
  EXPECT_FALSE(haptics.ContinuousActive());
  // Updates come every frame and are not traced.
  EXPECT_EQ(traces, (std::vector<std::string>{"[trace] 0 haptic continuous start", "[trace] 1 haptic continuous stop"}));
}

TEST_F(HapticsTest, ContinuousEndsByItselfAfterItsDurationInRealTime) {
  engine.Time().timeScale = 0;  // a paused game must not stretch the device's haptic
  // 0.11 s is 6.6 frames: after five steps about 0.027 s is left, and the seventh step ends it.
  haptics.StartContinuous(1, 1, 0.11f);
  Frames(5);
  EXPECT_TRUE(haptics.ContinuousActive());
  EXPECT_NEAR(haptics.ContinuousRemaining(), 0.11f - 5 / 60.0f, 1e-4f);
  Frames(2);
  EXPECT_FALSE(haptics.ContinuousActive());
  haptics.UpdateContinuous(0.5f, 0.5f);  // after the end: dropped
  haptics.StopContinuous();              // already stopped: nothing more

  ASSERT_EQ(Entries().size(), 2u);
  // The service itself sent this stop when the time ran out; the explicit one afterwards came too
  // late to add another.
  EXPECT_EQ(Entries()[1].kind, Kind::ContinuousStop);
  EXPECT_EQ(traces.back(), "[trace] 7 haptic continuous stop");
}

TEST_F(HapticsTest, RestartRenewsTheDurationAndBadDurationsAreRefused) {
  haptics.StartContinuous(1, 1, 0.1f);
  Frames(5);
  // 0.1 s lasts six frames. Without the renewal, the first start would end one step later; with
  // it, five more steps still leave a frame.
  haptics.StartContinuous(0.5f, 0.5f, 0.1f);
  Frames(5);
  EXPECT_TRUE(haptics.ContinuousActive());
  haptics.StopContinuous();

  haptics.StartContinuous(1, 1, 0);
  haptics.StartContinuous(1, 1, -3);
  EXPECT_FALSE(haptics.ContinuousActive());
  // Two starts and one stop. A restart sends no stop in between, and durations of zero or less
  // send nothing.
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(HapticsTest, NoBackendDropsEverything) {
  haptics.SetBackend(nullptr);
  haptics.Play(HapticType::HeavyImpact);
  haptics.StartContinuous(1, 1, 1);
  haptics.UpdateContinuous(1, 1);
  Frames(2);
  haptics.StopContinuous();
  EXPECT_EQ(haptics.Recording(), nullptr);
  // The one-shot, the start and the stop are still traced, so the trace and the running state do
  // not depend on a backend.
  EXPECT_EQ(traces.size(), 3u);
}

TEST(SdlRumble, EveryTypeRumblesWithinReasonAndNoControllerIsNoFault) {
  // Relies on SoftImpact being the last value and on the values running from 0 without gaps; a
  // type added after it would not be covered.
  for (int t = 0; t <= static_cast<int>(HapticType::SoftImpact); ++t) {
    const auto type = static_cast<HapticType>(t);
    SCOPED_TRACE(std::string(HapticTypeName(type)));
    const app::RumblePattern p = app::RumblePatternFor(type);
    // At least one of the two motors has to run, or the type could not be felt.
    EXPECT_GT(p.lowFrequency + p.highFrequency, 0.0f);
    EXPECT_LE(std::max(p.lowFrequency, p.highFrequency), 1.0f);
    EXPECT_GT(p.milliseconds, 0u);
    EXPECT_LE(p.milliseconds, 250u);  // a one-shot must not outlast the moment it marks
  }
  const app::RumblePattern rigid = app::RumblePatternFor(HapticType::RigidImpact);
  const app::RumblePattern heavy = app::RumblePatternFor(HapticType::HeavyImpact);
  EXPECT_LT(rigid.milliseconds, heavy.milliseconds);
  EXPECT_FLOAT_EQ(rigid.lowFrequency, 1.0f);

  // Test machines have no controller: every call must still be safe.
  Engine engine;
  Haptics& haptics = engine.Service<Haptics>();
  haptics.SetBackend(app::MakeSdlRumble());
  haptics.Play(HapticType::RigidImpact);
  // 0.05 s is three frames, so the four steps below also take the SDL backend through the
  // automatic end.
  haptics.StartContinuous(1, 1, 0.05f);
  haptics.UpdateContinuous(0.4f, 0.4f);
  for (int i = 0; i < 4; ++i) engine.Step(1 / 60.0f);
  EXPECT_FALSE(haptics.ContinuousActive());
}

}  // namespace
}  // namespace rulo
