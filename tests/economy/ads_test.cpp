#include <gtest/gtest.h>

#include <memory>

#include "economy/economy_fixture.h"
#include "platform/media/haptics.h"

namespace rulo {
namespace {

using testing::EconomyTest;
using Events = std::vector<std::string>;

class AdsTest : public EconomyTest {
 protected:
  AdsTest() {
    // Listening starts before M_Ads is made, so the "available false" it announces at the start is
    // in the log.
    Listen();
    ads = MakeAds();
  }
  // A caller whose answers are written into the event log under its name.
  Callback<bool> Caller(const std::string& name) {
    return Callback<bool>(owner, [this, name](bool watched) {
      // The time scale is read at the moment of the answer: 0 shows that the caller hears it
      // before the game resumes.
      events.push_back(name + (watched ? " watched" : " cancelled") + ", time scale " +
                       std::to_string(static_cast<int>(engine->Time().timeScale)));
    });
  }

  std::shared_ptr<int> owner = std::make_shared<int>(0);
  M_Ads* ads = nullptr;
};

TEST_F(AdsTest, AVideoBecomesAvailableFiveSecondsOfGameTimeAfterTheStart) {
  EXPECT_EQ(events, (Events{"available false"}));
  // Nothing is loaded yet, so the request is dropped, not queued: "early" gets no answer even once
  // the video is available.
  ads->ShowRewardedVideo(Caller("early"));
  EXPECT_FALSE(ads->IsShowing());
  Advance(4.9f);
  EXPECT_FALSE(ads->IsRewardedAvaileable);
  Advance(0.2f);
  EXPECT_TRUE(ads->IsRewardedAvaileable);
  EXPECT_EQ(events, (Events{"available false", "available true"}));
}

TEST_F(AdsTest, TheWatchedAnswerReachesTheCallerWhileTimeStandsStillAndStartsAReload) {
  WaitForVideo();
  events.clear();
  ads->ShowRewardedVideo(Caller("claim"));
  EXPECT_TRUE(panel->ActiveSelf());
  EXPECT_EQ(engine->Time().timeScale, 0);
  // Nothing on game time moves while the panel is up, however long it stays.
  const float before = engine->Time().time;
  // Ten seconds of frames. Advance cannot be used here: it waits for scaled time to move, and at
  // time scale 0 it would loop forever.
  Frames(600);
  EXPECT_EQ(engine->Time().time, before);

  M_Ads::OnRewardedReturn.Raise(true);
  EXPECT_EQ(events, (Events{"claim watched, time scale 0", "available false"}));
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(engine->Time().timeScale, 1);
  EXPECT_EQ(M_Ads::OnRewardedReturn.Count(), 1u);  // the caller stays until the next request replaces it
}

// A roll's continuous vibration would run on for its whole duration (the browser's vibrate(30000)) while
// the panel holds the game still: it stops as the panel opens.
TEST_F(AdsTest, ThePanelsPauseStopsTheContinuousVibration) {
  WaitForVideo();
  M_Haptic& haptic = *M_Haptic::I();
  haptic.IsHapticActive(true);
  haptic.ContinuousHapticsStart();
  Haptics& device = engine->Service<Haptics>();
  ASSERT_TRUE(device.ContinuousActive());
  ads->ShowRewardedVideo(Caller("claim"));
  EXPECT_FALSE(device.ContinuousActive());
  ASSERT_FALSE(device.Recording()->Entries().empty());
  EXPECT_EQ(device.Recording()->Entries().back().kind, RecordingHaptics::Entry::Kind::ContinuousStop);
  // The roll's updates while paused start nothing again.
  haptic.RuloContinuousHapticsUpdate(0.5f);
  Frames(60);
  EXPECT_FALSE(device.ContinuousActive());
}

TEST_F(AdsTest, ASecondVideoWithinFiveSecondsOfAWatchedOneIsIgnored) {
  WaitForVideo();
  ads->ShowRewardedVideo(Caller("first"));
  M_Ads::OnRewardedReturn.Raise(true);
  Advance(2);
  events.clear();
  ads->ShowRewardedVideo(Caller("second"));
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(engine->Time().timeScale, 1);
  // Together with the 2 seconds above this makes 5.1, just past the reload. The log holds the new
  // availability and nothing from "second", so the ignored request is not kept for later.
  Advance(3.1f);
  EXPECT_EQ(events, (Events{"available true"}));
}

TEST_F(AdsTest, ACancelledAnswerKeepsTheVideoAvailableAndStartsNoReload) {
  WaitForVideo();
  events.clear();
  ads->ShowRewardedVideo(Caller("continue"));
  M_Ads::OnRewardedReturn.Raise(false);
  EXPECT_EQ(events, (Events{"continue cancelled, time scale 0"}));
  EXPECT_TRUE(ads->IsRewardedAvaileable);
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(engine->Time().timeScale, 1);
  // Longer than a reload would take, so a load started by mistake would add an event.
  Advance(6);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(AdsTest, ANewRequestReplacesTheCallerThatWaitedOrWasAnswered) {
  WaitForVideo();
  ads->ShowRewardedVideo(Caller("A"));
  M_Ads::OnRewardedReturn.Raise(false);
  ads->ShowRewardedVideo(Caller("B"));  // after an answer
  // C takes B's place while B is still waiting, so B gets no answer at all, and A is not called a
  // second time.
  ads->ShowRewardedVideo(Caller("C"));  // while B's panel is still up
  events.clear();
  M_Ads::OnRewardedReturn.Raise(false);
  EXPECT_EQ(events, (Events{"C cancelled, time scale 0"}));
}

TEST_F(AdsTest, AccessorSearchesUntilTheObjectExists) {
  // The test's constructor has already made an M_Ads, so an empty engine is needed to see the
  // accessor find nothing.
  engine.reset();
  engine = std::make_unique<Engine>();
  EXPECT_EQ(M_Ads::I(), nullptr);
  MakeAds();
  EXPECT_NE(M_Ads::I(), nullptr);
}

}  // namespace
}  // namespace rulo
