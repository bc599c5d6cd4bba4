/*
 * Checks how a pointer script is read and played. The parser tests pass text in and compare the
 * steps, or the exact error, that come back. The file test uses ScriptPlayer::Load, which throws
 * ContentError, and LoadScriptOption, which turns such a failure into one logged error and a false
 * result. The last test runs the whole path from script file through player and engine step to the
 * gesture callbacks, and compares the frames in which they fire.
 */
#include "app/shared/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace rulo::app {
namespace {

using Kind = PointerEvent::Kind;

std::vector<ScriptStep> Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseScript(in, "taps.txt");
}

TEST(Script, ReadsEventsSkippingCommentsAndBlankLines) {
  const auto steps = Parse(
      "# a tap, then a drag with a second finger\n"
      "\n"
      "0 down 100 200\n"
      "  0.25\tup 100.5 200   # lifted\r\n"
      "0.25 down 1e2 -3 2\n"
      "1 move 0 0 2\n");
  struct Expected {
    float seconds;
    Kind kind;
    float x, y;
    std::int64_t finger;
    int line;
  };
  const std::vector<Expected> expected = {
      {0, Kind::Down, 100, 200, 0, 3},
      {0.25f, Kind::Up, 100.5f, 200, 0, 4},
      {0.25f, Kind::Down, 100, -3, 2, 5},
      {1, Kind::Move, 0, 0, 2, 6},
  };
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].seconds, expected[i].seconds);
    EXPECT_EQ(steps[i].event.kind, expected[i].kind);
    EXPECT_EQ(steps[i].event.position, Vec2(expected[i].x, expected[i].y));
    EXPECT_EQ(steps[i].event.pointerId, expected[i].finger);
    EXPECT_EQ(steps[i].line, expected[i].line);
  }
}

// A press shares the step list, time order and line count with the pointer events. Its name ends
// before the trailing comment, and wait:0.5 stays text in the step.
TEST(Script, ReadsPressLinesInTimeWithTheEvents) {
  const auto steps = Parse("0.5 down 1 1\n0.5 up 1 1\n1.5 press Button_Settings # open it\n2 press wait:0.5\n");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].press, "");
  EXPECT_EQ(steps[2].press, "Button_Settings");
  EXPECT_EQ(steps[2].seconds, 1.5f);
  EXPECT_EQ(steps[2].line, 3);
  EXPECT_EQ(steps[3].press, "wait:0.5");
}

struct BadScript {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::string error;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside BadScript.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class BadScriptLine : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptLine, NamesTheLineAndItsText) {
  try {
    Parse(GetParam().text);
    // FAIL() returns from the test and does not throw, so the catch below never sees it.
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

// The time limit comes from the step before: after 1.5, a time of 1 is refused with "at least
// 1.5", and a press is held to the same order. A press without a name gets the pointer form's
// message, with 2 fields counted. The twenty-digit finger id is an integer but does not fit in 64
// bits, whose signed maximum is about 9.2e18.
INSTANTIATE_TEST_SUITE_P(
    Script, BadScriptLine,
    ::testing::Values(
        BadScript{"TooFewFields", "# ok\n0 down 1\n",
                  "taps.txt: line 2: expected \"<seconds> down|move|up <x> <y> [finger]\", found 3 fields in \"0 down 1\""},
        BadScript{"TooManyFields", "0 down 1 2 3 4\n",
                  "taps.txt: line 1: expected \"<seconds> down|move|up <x> <y> [finger]\", found 6 fields in "
                  "\"0 down 1 2 3 4\""},
        BadScript{"UnknownKind", "0 down 1 1\n0.5 tap 1 1\n",
                  "taps.txt: line 2: expected down, move or up, found \"tap\" in \"0.5 tap 1 1\""},
        BadScript{"TimeNotANumber", "soon down 1 1\n",
                  "taps.txt: line 1: expected a time in seconds, found \"soon\" in \"soon down 1 1\""},
        BadScript{"TimeNotFinite", "inf down 1 1\n",
                  "taps.txt: line 1: expected a time in seconds, found \"inf\" in \"inf down 1 1\""},
        BadScript{"NegativeTime", "-1 down 1 1\n",
                  "taps.txt: line 1: expected a time of at least 0, found \"-1\" in \"-1 down 1 1\""},
        BadScript{"TimeGoesBackwards", "1.5 down 1 1\n1 up 1 1\n",
                  "taps.txt: line 2: expected a time of at least 1.5 (times may not go backwards), found \"1\" in "
                  "\"1 up 1 1\""},
        BadScript{"XWithTrailingText", "0 down 12px 1\n",
                  "taps.txt: line 1: expected an x position in pixels, found \"12px\" in \"0 down 12px 1\""},
        BadScript{"YNotANumber", "0 down 1 nan\n",
                  "taps.txt: line 1: expected a y position in pixels, found \"nan\" in \"0 down 1 nan\""},
        BadScript{"FingerNotAnInteger", "0 down 1 1 1.5\n",
                  "taps.txt: line 1: expected a finger id (an integer of at least 0), found \"1.5\" in "
                  "\"0 down 1 1 1.5\""},
        BadScript{"NegativeFinger", "0 down 1 1 -1\n",
                  "taps.txt: line 1: expected a finger id (an integer of at least 0), found \"-1\" in "
                  "\"0 down 1 1 -1\""},
        BadScript{"PressWithoutAName", "1 press\n",
                  "taps.txt: line 1: expected \"<seconds> down|move|up <x> <y> [finger]\", found 2 fields in \"1 press\""},
        BadScript{"PressOfABadWait", "1 press wait:soon\n",
                  "taps.txt: line 1: expected an object name or wait:SECONDS, found \"wait:soon\" in \"1 press wait:soon\""},
        BadScript{"PressOfAWaitOverAnHour", "1 press wait:7200\n",
                  "taps.txt: line 1: expected an object name or wait:SECONDS, found \"wait:7200\" in \"1 press wait:7200\""},
        BadScript{"PressGoesBackwards", "2 down 1 1\n1 press Button_Shop\n",
                  "taps.txt: line 2: expected a time of at least 2 (times may not go backwards), found \"1\" in "
                  "\"1 press Button_Shop\""},
        BadScript{"FingerOutOfRange", "0 down 1 1 99999999999999999999\n",
                  "taps.txt: line 1: expected a finger id (an integer of at least 0), found "
                  "\"99999999999999999999\" in \"0 down 1 1 99999999999999999999\""}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

TEST(Script, UnreadableFileIsNamedAndStopsTheRun) {
  const std::string missing = ::testing::TempDir() + "no-such-script.txt";
  const std::string folder = ::testing::TempDir();
  // Neither a FIFO (it would hold the run for ever) nor a device is a script.
  const std::string fifo = ::testing::TempDir() + "script-fifo-" + std::to_string(::getpid());
  // mkfifo fails on a path that exists; the process id in the name keeps simultaneous runs apart.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // On Linux a folder and /dev/zero can both be opened for reading, so a successful open is not
  // enough to accept a path.
  for (const std::string& path : {missing, folder, fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(ScriptPlayer::Load(path), ContentError);
    std::vector<std::string> errors;
    SetLogToStderr(false);
    SetLogSink([&](LogLevel level, std::string_view text) {
      if (level == LogLevel::Error) errors.emplace_back(text);
    });
    std::optional<ScriptPlayer> player;
    const bool ok = LoadScriptOption(path, player);
    // The sink refers to errors, which lives for one pass of the loop, so it is removed before the
    // checks, one of which can return early.
    SetLogSink(nullptr);
    SetLogToStderr(true);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(player);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith(path + ": cannot open the script ("));
  }
  std::remove(fifo.c_str());
  // A huge file is refused at the limit instead of filling memory.
  const std::string huge = ::testing::TempDir() + "huge-script-" + std::to_string(::getpid());
  // resize_file needs an existing file; it then grows it to one byte past the limit.
  std::ofstream(huge).close();
  std::filesystem::resize_file(huge, kMaxScriptBytes + 1);
  try {
    ScriptPlayer::Load(huge);
    // Unlike FAIL(), this lets the test go on and remove the huge file.
    ADD_FAILURE() << "no error for a script past the limit";
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()), huge + ": expected a script of at most 16 MiB, found a larger file");
  }
  std::remove(huge.c_str());
  std::optional<ScriptPlayer> none;
  EXPECT_TRUE(LoadScriptOption("", none));
  EXPECT_FALSE(none);
}

// Records the frame in which each finger event arrives.
struct FrameLog {
  Engine* engine;
  std::vector<std::string> lines;
  void OnFingerDown(const Gesture& g) { Write("down", g); }
  void OnFingerUp(const Gesture& g) { Write("up", g); }
  // The frame count is read inside the callback, so it is the frame that delivers the event. The
  // index is the gesture's, not the script's finger id: finger 5 is logged as 0.
  void Write(const char* kind, const Gesture& g) {
    lines.push_back(std::string(kind) + " " + std::to_string(g.index) + " frame " +
                    std::to_string(engine->Time().frameCount));
  }
};

// Script times follow scaled game time. At 1/60 s a step, frames 2 and 3 end at about 0.033 and
// 0.05, so the event at 0.04 falls in frame 3. At normal speed frame 4 would end at 0.067 and
// leave the events at 0.08 to frame 5.
TEST(Script, PlayerPushesEachEventInTheFirstFrameAtOrAfterItsTime) {
  const std::string path = ::testing::TempDir() + "script_test_taps.txt";
  std::ofstream(path) << "0 down 10 10\n"
                         "0.04 up 10 10\n"        // frame 3 ends at 0.05 s
                         "0.08 down 20 20 5\n"    // frame 4 runs at double speed and ends at 0.083 s
                         "0.08 up 20 20 5\n";
  ScriptPlayer player = ScriptPlayer::Load(path);
  std::filesystem::remove(path);

  Engine engine;
  FrameLog log{&engine};
  Gestures::FingerDown.Add(&log, &FrameLog::OnFingerDown);
  Gestures::FingerUp.Add(&log, &FrameLog::OnFingerUp);
  for (int frame = 1; frame <= 6; ++frame) {
    if (frame == 4) engine.Time().timeScale = 2;
    // Feed goes before Step, so that the events are there when their frame runs.
    player.Feed(engine);
    engine.Step(1.0f / 60);
  }
  // The gesture events outlive this test but log does not, so its handlers must be taken off.
  Gestures::FingerDown.Remove(&log, &FrameLog::OnFingerDown);
  Gestures::FingerUp.Remove(&log, &FrameLog::OnFingerUp);
  EXPECT_THAT(log.lines, ::testing::ElementsAre("down 0 frame 1", "up 0 frame 3", "down 0 frame 4", "up 0 frame 4"));
  EXPECT_TRUE(player.Finished());
}

}  // namespace
}  // namespace rulo::app
