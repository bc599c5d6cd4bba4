/*
 * Checks when routines resume within a frame and what ends them. A routine runs inside
 * StartRoutine up to its first wait, and later parts run while the engine steps, so the tests
 * start routines, step a fixed number of frames and compare the log. Host writes its own updates
 * into the same log as the routines, tagged with the frame number, which shows a step's place
 * between update and after-update. FrameGuard reveals when a coroutine's storage is freed.
 * References handed to routines must stay valid for as long as those can resume.
 */
#include "platform/base/routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/log.h"

namespace rulo {
namespace {

using ::testing::ElementsAre;

constexpr float kFrame = 1.0f / 60.0f;

// Logs its updates, so that routine steps can be placed within the frame.
class Host : public Component {
 public:
  explicit Host(std::vector<std::string>& log) : log_(log) {}
  // Gives entries such as "update@2", the frame number being read at the moment of writing.
  void Write(const std::string& what) { log_.push_back(what + "@" + std::to_string(GetEngine().Time().frameCount)); }

 protected:
  void OnUpdate() override { Write("update"); }
  void OnAfterUpdate() override { Write("after"); }

 private:
  std::vector<std::string>& log_;
};

// Sets a flag when the coroutine frame that holds it is destroyed.
struct FrameGuard {
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = engine.CreateObject("host")->AddComponent<Host>(log);
    engine.Step(kFrame);  // frame 1: the host has had its first frame
    // Drops what frame 1 wrote, so stepping in a test adds entries from frame 2 on.
    log.clear();
  }
  void StepUntilFrame(int frame) {
    while (engine.Time().frameCount < frame) engine.Step(kFrame);
  }

  std::vector<std::string> log;  // outlives the engine, whose objects write to it as they go
  Engine engine;
  Host* host = nullptr;
};

Routine AfterNextFrame(Host* host) {
  host->Write("start");
  co_await NextFrame();
  host->Write("resumed");
}

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitAndResumesAfterNextFramesUpdates) {
  host->StartRoutine(AfterNextFrame(host));
  engine.Step(kFrame);
  // "start" carries frame 1 because the body ran inside StartRoutine, before the step; "resumed"
  // falls between the two update passes of frame 2.
  EXPECT_THAT(log, ElementsAre("start@1", "update@2", "resumed@2", "after@2"));
}

Routine WaitSeconds(float seconds, int& resumedFrame, Engine& engine) {
  // The wait is counted from the moment the body gets here, which is inside the StartRoutine call.
  co_await Seconds(seconds);
  resumedFrame = engine.Time().frameCount;
}

// Time is summed in double precision from 1/60 s float steps, so a 0.5 s wait takes 30 frames
// wherever it starts, also after days of running (a float sum would drift and then stall).
struct HalfSecondCase {
  int startFrame;   // the wait begins once this many frames have run
  int resumeFrame;
};

class HalfSecondWait : public ::testing::TestWithParam<HalfSecondCase> {};

TEST_P(HalfSecondWait, ResumesOnAFixedFrame) {
  Engine engine;
  GameObject* o = engine.CreateObject("o");
  while (engine.Time().frameCount < GetParam().startFrame) engine.Step(kFrame);
  int resumedFrame = 0;
  // resumedFrame stays 0 until the routine resumes, so 0 serves as "not yet"; the limit of 100
  // frames in the loop below ends the test even if that never happens.
  engine.StartRoutine(*o, WaitSeconds(0.5f, resumedFrame, engine));
  while (resumedFrame == 0 && engine.Time().frameCount < GetParam().startFrame + 100) engine.Step(kFrame);
  EXPECT_EQ(resumedFrame, GetParam().resumeFrame);
}

INSTANTIATE_TEST_SUITE_P(Routine, HalfSecondWait,
                         ::testing::Values(HalfSecondCase{0, 30}, HalfSecondCase{1, 31}, HalfSecondCase{12, 42},
                                           HalfSecondCase{13, 43}, HalfSecondCase{212, 242},
                                           HalfSecondCase{213, 243}, HalfSecondCase{465, 495}));

TEST(HalfSecondWaitAfterDaysOfPlay, StillTakesThirtyFrames) {
  Engine engine;
  GameObject* o = engine.CreateObject("o");
  // The sum is 600,000 s, where neighbouring floats lie 0.0625 apart. Adding 1/60 s, about 0.0167,
  // is less than half that gap, so a float clock would round back to the same value and the wait
  // would never end.
  for (int i = 0; i < 600; ++i) engine.Step(1000.0f);  // a week of game time in long steps
  const int start = engine.Time().frameCount;
  int resumedFrame = 0;
  engine.StartRoutine(*o, WaitSeconds(0.5f, resumedFrame, engine));
  while (resumedFrame == 0 && engine.Time().frameCount < start + 100) engine.Step(kFrame);
  EXPECT_EQ(resumedFrame, start + 30);
}

Routine TwoEndsOfFrame(Host* host) {
  co_await EndOfFrame();
  host->Write("end1");
  // Awaited while the end of a frame is being handled, so it must wait for the next frame's end
  // rather than resume in the same pass.
  co_await EndOfFrame();
  host->Write("end2");
}

TEST_F(RoutineTest, EndOfFrameTwiceTakesTwoFrames) {
  host->StartRoutine(TwoEndsOfFrame(host));
  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_THAT(log, ElementsAre("update@2", "after@2", "end1@2", "update@3", "after@3", "end2@3"));
}

TEST_F(RoutineTest, EndOfFrameAwaitedDuringAFrameResumesAtItsEnd) {
  bool started = false;
  engine.AddFrameHook(FramePhase::Tweens, 0, [&] {
    // The exchange returns the old value, so the hook starts the routine on its first run and not
    // on later ones.
    if (!std::exchange(started, true)) host->StartRoutine(TwoEndsOfFrame(host));
  });
  engine.Step(kFrame);
  // The wait began in the middle of frame 2 and still catches that frame's end; "end2" would need
  // another step.
  EXPECT_THAT(log, ElementsAre("update@2", "after@2", "end1@2"));
}

Routine WaitUntil(Host* host, const bool& flag) {
  // The predicate holds a reference, so it sees later changes to the flag, and the flag must
  // outlive the wait.
  co_await Until([&flag] { return flag; });
  host->Write("until");
}

TEST_F(RoutineTest, UntilResumesInTheFirstLaterFrameWhereThePredicateHolds) {
  bool flag = true;  // holding already does not resume within the starting call
  host->StartRoutine(WaitUntil(host, flag));
  // Had the predicate been tested in the starting call, "until@1" would head the log. Frames 2 and
  // 3 then find it false, and frame 4 is the first to find it true.
  flag = false;
  engine.Step(kFrame);
  engine.Step(kFrame);
  flag = true;
  engine.Step(kFrame);
  EXPECT_THAT(log, ElementsAre("update@2", "after@2", "update@3", "after@3", "update@4", "until@4", "after@4"));
}

// Waits on one of the two clocks and writes only the matching frame number; the other output keeps
// its value.
Routine WaitBoth(float seconds, int& scaled, int& realtime, Engine& engine, bool useRealtime) {
  if (useRealtime) {
    co_await SecondsRealtime(seconds);
    realtime = engine.Time().frameCount;
  } else {
    co_await Seconds(seconds);
    scaled = engine.Time().frameCount;
  }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesSecondsButNotSecondsRealtime) {
  int scaled = 0, realtime = 0;
  engine.Time().timeScale = 0;
  host->StartRoutine(WaitBoth(0.1f, scaled, realtime, engine, false));
  host->StartRoutine(WaitBoth(0.1f, scaled, realtime, engine, true));
  // About one second of real time passes here, against a wait of 0.1 s or some six frames; the
  // bound of 9 leaves room for rounding and the starting frame.
  StepUntilFrame(60);
  EXPECT_EQ(scaled, 0);
  EXPECT_GT(realtime, 0);
  EXPECT_LE(realtime, 9);
  engine.Time().timeScale = 1;
  StepUntilFrame(80);
  // The frozen wait needs game time from after frame 60, so the frozen second has not counted
  // towards it.
  EXPECT_GT(scaled, 60);
}

Routine Forever(bool& destroyed) {
  // Lives in the coroutine's own storage. As the loop has no exit, the flag is set when the
  // routine is ended from outside.
  FrameGuard guard{&destroyed};
  for (;;) co_await Seconds(10);
}

TEST_F(RoutineTest, DestroyingTheObjectEndsItsRoutinesAtTheEndOfTheFrame) {
  bool destroyed = false;
  RoutineHandle routine = host->StartRoutine(Forever(destroyed));
  EXPECT_TRUE(routine.IsRunning());
  engine.Destroy(&host->Object());
  // Destroy only marks the object, so the routine counts as running until the next step finishes.
  EXPECT_TRUE(routine.IsRunning());
  engine.Step(kFrame);
  EXPECT_FALSE(routine.IsRunning());
  EXPECT_TRUE(destroyed) << "the coroutine frame is freed";
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, HidingTheObjectEndsItsRoutinesForGood) {
  bool destroyed = false;
  RoutineHandle routine = host->StartRoutine(Forever(destroyed));
  GameObject* child = engine.CreateObject("child", &host->Object());
  bool childDestroyed = false;
  RoutineHandle childRoutine = engine.StartRoutine(*child, Forever(childDestroyed));

  host->Object().SetActive(false);
  // Unlike destroying, hiding ends the routines inside the call, before any step, and reaches the
  // child's routine too.
  EXPECT_FALSE(routine.IsRunning());
  EXPECT_FALSE(childRoutine.IsRunning());
  EXPECT_TRUE(destroyed && childDestroyed);
  host->Object().SetActive(true);
  engine.Step(kFrame);
  EXPECT_FALSE(routine.IsRunning());
}

TEST_F(RoutineTest, StartingOnAHiddenObjectIsRefusedWithAWarning) {
  std::vector<std::string> warnings;
  SetLogToStderr(false);
  SetLogSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  host->Object().SetActive(false);
  bool destroyed = false;
  RoutineHandle routine = host->StartRoutine(Forever(destroyed));
  // The sink refers to the local list of warnings, so it is taken off before that list goes out of
  // scope.
  SetLogSink(nullptr);
  SetLogToStderr(true);
  EXPECT_FALSE(routine.IsRunning());
  // The guard is built when the body begins, so a body that had begun and then been dropped would
  // have set the flag.
  EXPECT_FALSE(destroyed) << "its body never ran";
  EXPECT_THAT(warnings, ElementsAre("routine not started: object \"host\" is hidden or destroyed"));
}

Routine StopsItself(Host* host, RoutineHandle& self) {
  // This wait must come before self is used: the handle is assigned when StartRoutine returns,
  // after the body has run up to here.
  co_await NextFrame();
  // Stopping does not cut off the code that is running; it goes on to its next wait and is not
  // resumed from there.
  host->StopRoutine(self);
  host->Write("after stop");
  co_await NextFrame();
  host->Write("never");
}

TEST_F(RoutineTest, StoppedRoutineNeverResumes) {
  RoutineHandle self;
  self = host->StartRoutine(StopsItself(host, self));
  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_THAT(log, ElementsAre("update@2", "after stop@2", "after@2", "update@3", "after@3"));
  EXPECT_FALSE(self.IsRunning());

  bool destroyed = false;
  RoutineHandle other = host->StartRoutine(Forever(destroyed));
  host->StopAllRoutines();
  // The storage is freed inside StopAllRoutines, with no step in between.
  EXPECT_TRUE(destroyed);
}

// With atOnce the exception leaves through StartRoutine, otherwise through the engine step that
// resumes the routine.
Routine Throws(bool atOnce) {
  if (!atOnce) co_await NextFrame();
  throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, ExceptionsPropagateOutOfTheFrameAndEndTheRoutine) {
  RoutineHandle routine = host->StartRoutine(Throws(false));
  EXPECT_THROW(
      {
        try {
          engine.Step(kFrame);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "routine failed");
          // Thrown on so that EXPECT_THROW sees it; the inner catch is there to check the message
          // first.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_FALSE(routine.IsRunning());
  // The engine must stay usable after the exception and must not resume the failed routine.
  EXPECT_NO_THROW(engine.Step(kFrame));
  EXPECT_THROW(host->StartRoutine(Throws(true)), std::runtime_error);
}

}  // namespace
}  // namespace rulo
