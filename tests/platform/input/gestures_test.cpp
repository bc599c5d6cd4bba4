/*
 * Feeds scripted pointer events through a real Engine and compares a text log of the raised
 * gestures with the expected lines, order included. Each table row pushes one list of events per
 * frame into PointerInput, steps the engine once and lets Recorder write what the Gestures events
 * and the UI sink deliver. The Gestures events are reached without an engine object, so every
 * listener added here is removed again before it goes out of scope. Two separate tests cover a
 * flood of fingers and a handler that pushes input while events are being raised.
 */
#include "platform/input/gestures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace rulo {
namespace {

// Both the step given to the engine and the unit Frames() divides by, so "held 4" means four
// steps.
constexpr float kFrame = 1.0f / 60;
constexpr std::int64_t kMouse = kMousePointerId;

// With the id left out, these build mouse events. Rows with several fingers pass ids of their own,
// and the mouse itself prints as -1 in the UI lines.
PointerEvent Down(float x, float y, std::int64_t id = kMouse) { return {PointerEvent::Kind::Down, id, {x, y}}; }
PointerEvent Move(float x, float y, std::int64_t id = kMouse) { return {PointerEvent::Kind::Move, id, {x, y}}; }
PointerEvent Up(float x, float y, std::int64_t id = kMouse) { return {PointerEvent::Kind::Up, id, {x, y}}; }

std::string Point(Vec2 p) {
  auto number = [](float v) {
    std::string s = std::to_string(v);
    // The decimal point stops the erasing, so the zeros of a whole number survive: "100.000000"
    // becomes "100." and then "100", while "109.500000" becomes "109.5".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  return number(p.x) + "," + number(p.y);
}

// Times are shown in whole frames so that the table reads without rounding noise.
std::string Frames(float seconds) { return std::to_string(static_cast<int>(std::lround(seconds / kFrame))); }

// Writes every gesture event, and every pointer the UI receives, as one line.
struct Recorder {
  // Gesture lines and UI lines share one list, so a row also checks how the two interleave.
  std::vector<std::string> lines;

  Recorder() {
    Gestures::FingerDown.Add(this, &Recorder::OnFingerDown);
    Gestures::FingerUp.Add(this, &Recorder::OnFingerUp);
    Gestures::DragBegin.Add(this, &Recorder::OnDragBegin);
    Gestures::DragMove.Add(this, &Recorder::OnDragMove);
    Gestures::FingerStationary.Add(this, &Recorder::OnFingerStationary);
  }
  // Must name the same object and method pairs as the constructor. A handler left behind would be
  // called on a dead object by the next test that raises a gesture.
  ~Recorder() {
    Gestures::FingerDown.Remove(this, &Recorder::OnFingerDown);
    Gestures::FingerUp.Remove(this, &Recorder::OnFingerUp);
    Gestures::DragBegin.Remove(this, &Recorder::OnDragBegin);
    Gestures::DragMove.Remove(this, &Recorder::OnDragMove);
    Gestures::FingerStationary.Remove(this, &Recorder::OnFingerStationary);
  }
  // The subscriptions are tied to this object's address. A copy would receive nothing, yet its
  // destructor would still try to unsubscribe.
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void OnFingerDown(const Gesture& g) { Write("down", g, Point(g.position)); }
  void OnFingerUp(const Gesture& g) { Write("up", g, Point(g.position) + " held " + Frames(g.timeHeld)); }
  void OnDragBegin(const Gesture& g) { Write("begin", g, Point(g.position) + " from " + Point(g.startPosition)); }
  void OnDragMove(const Gesture& g) { Write("drag", g, Point(g.position) + " by " + Point(g.delta)); }
  // The time here starts over at the last move, unlike timeHeld, which runs from the down. A
  // finger can be "still for 2" and then "held 6".
  void OnFingerStationary(const Gesture& g) { Write("still", g, Point(g.position) + " for " + Frames(g.elapsedTime)); }
  // Not subscribed by the constructor: the test installs it as the UI sink, and only for rows with
  // a UI area. It writes the raw pointer id, where the gesture lines write the finger index.
  void OnUiPointer(const PointerEvent& e) {
    // Indexed by the enum's value, so the words must stay in the order of PointerEvent::Kind.
    static const char* const kKinds[] = {"down", "move", "up"};
    lines.push_back(std::string("ui ") + kKinds[static_cast<int>(e.kind)] + " " + std::to_string(e.pointerId) + " " +
                    Point(e.position));
  }
  // The index is the finger's slot, not its pointer id. Ids 7 and 9 take slots 0 and 1; when 7
  // lifts, a new touch with id 11 in the same frame gets slot 0.
  void Write(const char* kind, const Gesture& g, const std::string& rest) {
    lines.push_back(std::string(kind) + " " + std::to_string(g.index) + " " + rest);
  }
};

// Rows fill the members by position, so a row that sets a late member has to spell out the ones
// before it, as in "160, 1, Rect{...}".
struct GestureCase {
  const char* name;
  // An empty inner list still steps one frame, which is how a row holds a finger still.
  std::vector<std::vector<PointerEvent>> frames;  // events pushed before each frame
  std::vector<std::string> expected;
  // The drag threshold is ten pixels at 160 and grows with the density: 320 gives 10 * 320 / 160 =
  // 20 pixels. A density of 0 behaves like 160.
  float dpi = 160;
  float timeScale = 1;
  std::optional<Rect> uiArea;  // where the UI takes pointer input
};

// GoogleTest finds this through the argument's namespace and prints the row's name instead of its
// raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class GestureSequence : public ::testing::TestWithParam<GestureCase> {};

TEST_P(GestureSequence, RaisesTheEventsInOrder) {
  const GestureCase& c = GetParam();
  SetLogToStderr(false);
  Engine engine;
  // Density and time scale are set before the first step, so they already hold for the first down.
  engine.Screen().dpi = c.dpi;
  engine.Time().timeScale = c.timeScale;
  // Declared after the engine, so it unsubscribes before the engine is destroyed.
  Recorder recorder;
  auto& input = engine.Service<PointerInput>();
  // A pointer stays with the side its down landed on. Down at 20,20 inside a 50 by 50 area, it
  // remains the UI's even at 200,200; down at 300,300, it remains a gesture even after it moves
  // into the area. Without an area, neither callback is set and all pointers are gestures.
  if (c.uiArea) {
    const Rect area = *c.uiArea;
    input.SetUiHitTest([area](Vec2 p) { return area.Contains(p); });
    input.SetUiPointerSink([&recorder](const PointerEvent& e) { recorder.OnUiPointer(e); });
  }
  // All events of one list are queued before the single step that handles them. Several moves in a
  // list therefore give one drag line, and a down and up in the same list give "held 0".
  for (const auto& frame : c.frames) {
    for (const PointerEvent& event : frame) input.Push(event);
    engine.Step(kFrame);
  }
  SetLogToStderr(true);
  // Compares count and order too, so an extra event fails a row just as a missing one does.
  EXPECT_THAT(recorder.lines, ::testing::ElementsAreArray(c.expected));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance is measured from the start position: 106,108 is 6 and 8 away from 100,100, exactly 10
// pixels, so the drag begins there, while 109.5,100 is only 9.5 away. The first drag line carries
// the whole way from the start, and later ones only the step since the previous frame. A frame in
// which the finger moved gives no "still" line, even when the move was too short for a drag.
INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureSequence,
    ::testing::Values(
        GestureCase{"Tap", {{Down(100, 100)}, {Up(100, 100)}}, {"down 0 100,100", "up 0 100,100 held 1"}},
        GestureCase{"TapWithinOneFrame", {{Down(100, 100), Up(100, 100)}}, {"down 0 100,100", "up 0 100,100 held 0"}},
        GestureCase{"SlowDragUnderTheThresholdIsNeitherDragNorStationary",
                    {{Down(100, 100)}, {Move(105, 100)}, {Move(109.5f, 100)}, {}, {Up(109.5f, 100)}},
                    {"down 0 100,100", "still 0 109.5,100 for 1", "up 0 109.5,100 held 4"}},
        GestureCase{"DragBeginsAtTenPixelsThenEachMoveCarriesItsDelta",
                    {{Down(100, 100)}, {Move(106, 100)}, {Move(106, 108)}, {Move(120, 108)}, {Up(120, 108)}},
                    {"down 0 100,100", "begin 0 106,108 from 100,100", "drag 0 106,108 by 6,8",
                     "drag 0 120,108 by 14,0", "up 0 120,108 held 4"}},
        GestureCase{"SeveralMovesInOneFrameGiveOneDragMove",
                    {{Down(0, 0)}, {Move(4, 0), Move(12, 0), Move(20, 0)}, {Up(20, 0)}},
                    {"down 0 0,0", "begin 0 20,0 from 0,0", "drag 0 20,0 by 20,0", "up 0 20,0 held 2"}},
        GestureCase{"MoveAndUpInOneFrameDragBeforeTheUp",
                    {{Down(0, 0)}, {Move(30, 0), Up(31, 0)}},
                    {"down 0 0,0", "begin 0 31,0 from 0,0", "drag 0 31,0 by 31,0", "up 0 31,0 held 1"}},
        GestureCase{"DenseDisplayScalesTheThreshold",
                    {{Down(0, 0)}, {Move(19, 0)}, {Move(20, 0)}, {Up(20, 0)}},
                    {"down 0 0,0", "begin 0 20,0 from 0,0", "drag 0 20,0 by 20,0", "up 0 20,0 held 3"},
                    320},
        GestureCase{"UnknownDensityCountsAsPlain",
                    {{Down(0, 0)}, {Move(10, 0)}, {Up(10, 0)}},
                    {"down 0 0,0", "begin 0 10,0 from 0,0", "drag 0 10,0 by 10,0", "up 0 10,0 held 2"},
                    0},
        GestureCase{"StationaryEachFrameHeldStillCountingFromTheLastMove",
                    {{Down(5, 5)}, {}, {}, {Move(40, 5)}, {}, {}, {Up(40, 5)}},
                    {"down 0 5,5", "still 0 5,5 for 1", "still 0 5,5 for 2", "begin 0 40,5 from 5,5",
                     "drag 0 40,5 by 35,0", "still 0 40,5 for 1", "still 0 40,5 for 2", "up 0 40,5 held 6"}},
        GestureCase{"HeldTimeIgnoresTheTimeScale",
                    {{Down(5, 5)}, {}, {Up(5, 5)}},
                    {"down 0 5,5", "still 0 5,5 for 1", "up 0 5,5 held 2"},
                    160, 0},
        GestureCase{"TwoFingersInIndexOrder",
                    {{Down(10, 10, 7), Down(200, 200, 9)}, {Move(230, 200, 9)}, {Up(10, 10, 7), Up(230, 200, 9)}},
                    {"down 0 10,10", "down 1 200,200", "still 0 10,10 for 1", "begin 1 230,200 from 200,200",
                     "drag 1 230,200 by 30,0", "up 0 10,10 held 2", "up 1 230,200 held 2"}},
        GestureCase{"ReleasedIndexIsTakenByTheNextTouch",
                    {{Down(1, 1, 7), Down(2, 2, 9)}, {Up(1, 1, 7), Down(3, 3, 11)}, {Up(2, 2, 9), Up(3, 3, 11)}},
                    {"down 0 1,1", "down 1 2,2", "up 0 1,1 held 1", "down 0 3,3", "still 1 2,2 for 1",
                     "up 1 2,2 held 2", "up 0 3,3 held 1"}},
        GestureCase{"MouseIsFingerZeroAndATouchTakesTheNext",
                    {{Down(1, 1), Down(2, 2, 42)}, {Up(1, 1), Up(2, 2, 42)}},
                    {"down 0 1,1", "down 1 2,2", "up 0 1,1 held 1", "up 1 2,2 held 1"}},
        GestureCase{"HoveringMouseAndStrayUpsAreNoGesture", {{Move(5, 5)}, {Up(5, 5)}, {Up(6, 6, 3)}}, {}},
        GestureCase{"SecondDownWithoutUpEndsTheFirst",
                    {{Down(1, 1)}, {Down(50, 50)}, {Up(50, 50)}},
                    {"down 0 1,1", "up 0 1,1 held 1", "down 0 50,50", "up 0 50,50 held 1"}},
        GestureCase{"PositionThatIsNotANumberIsDropped",
                    {{Down(kNaN, 1)}, {Down(1, 1), Move(kNaN, kNaN)}, {Up(1, 1)}},
                    {"down 0 1,1", "up 0 1,1 held 1"}},
        GestureCase{"FingerStartingOnTheUiStaysWithTheUiWhileAnotherIsReported",
                    {{Down(20, 20, 3)}, {Down(300, 300, 4), Move(200, 200, 3)}, {Up(200, 200, 3)}, {Up(300, 300, 4)}},
                    {"ui down 3 20,20", "down 0 300,300", "ui move 3 200,200", "ui up 3 200,200",
                     "still 0 300,300 for 1", "up 0 300,300 held 2"},
                    160, 1, Rect{0, 0, 50, 50}},
        GestureCase{"FingerEnteringTheUiStaysWithTheGame",
                    {{Down(300, 300)}, {Move(20, 20)}, {Up(20, 20)}, {Down(20, 20)}, {Up(20, 20)}},
                    {"down 0 300,300", "begin 0 20,20 from 300,300", "drag 0 20,20 by -280,-280",
                     "up 0 20,20 held 2", "ui down -1 20,20", "ui up -1 20,20"},
                    160, 1, Rect{0, 0, 50, 50}}),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

// A flood of fingers in one frame: the first ten are followed, the rest ignored with one warning,
// and their moves and ups are no gesture either.
TEST(GestureEvents, FingersPastTenAreIgnoredWithOneWarning) {
  Engine engine;
  auto& input = engine.Service<PointerInput>();
  std::vector<std::string> warnings;
  SetLogToStderr(false);
  // The sink refers to the local vector, so it has to be taken out again before the test returns.
  SetLogSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  struct Counter {
    int downs = 0, ups = 0;
    void OnFingerDown(const Gesture&) { ++downs; }
    void OnFingerUp(const Gesture&) { ++ups; }
  } counter;
  Gestures::FingerDown.Add(&counter, &Counter::OnFingerDown);
  Gestures::FingerUp.Add(&counter, &Counter::OnFingerUp);
  constexpr int kFlood = 100000;  // used to take some 11 s in one frame
  for (int id = 0; id < kFlood; ++id) input.Push(Down(1, 1, id));
  engine.Step(kFrame);
  EXPECT_EQ(input.FingerCount(), PointerInput::kMaxFingers);
  // Lifts every id, including the ones that were never given a slot; only the ten followed fingers
  // may report an up.
  for (int id = 0; id < kFlood; ++id) input.Push(Up(2, 2, id));
  engine.Step(kFrame);
  // Once the fingers are up, new ones are followed again.
  input.Push(Down(3, 3, kFlood));
  engine.Step(kFrame);
  // All global hooks are undone before the checks, because the ASSERT below leaves the function at
  // once when it fails.
  Gestures::FingerDown.Remove(&counter, &Counter::OnFingerDown);
  Gestures::FingerUp.Remove(&counter, &Counter::OnFingerUp);
  SetLogSink(nullptr);
  SetLogToStderr(true);
  // Ten from the flood plus the one pressed after it. That last finger is still down at the end,
  // so the ups stay at ten.
  EXPECT_EQ(counter.downs, 11);
  EXPECT_EQ(counter.ups, 10);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("more than 10 fingers"));
}

TEST(GestureEvents, HandlerPushingAnEventGetsItNextFrame) {
  Engine engine;
  auto& input = engine.Service<PointerInput>();
  struct EchoUp {
    PointerInput* input;
    int downs = 0, ups = 0;
    void OnFingerDown(const Gesture& g) {
      ++downs;
      // Runs while the engine is still handing out this frame's events. The new event has to wait
      // in the queue for the next step instead of joining the batch in progress.
      input->Push(Up(g.position.x, g.position.y));
    }
    void OnFingerUp(const Gesture&) { ++ups; }
  } echo{&input};
  Gestures::FingerDown.Add(&echo, &EchoUp::OnFingerDown);
  Gestures::FingerUp.Add(&echo, &EchoUp::OnFingerUp);
  input.Push(Down(1, 1));
  engine.Step(kFrame);
  // Kept before the second step, since that step raises the count that the checks compare with.
  const int upsAfterFirstFrame = echo.ups;
  engine.Step(kFrame);
  Gestures::FingerDown.Remove(&echo, &EchoUp::OnFingerDown);
  Gestures::FingerUp.Remove(&echo, &EchoUp::OnFingerUp);
  EXPECT_EQ(echo.downs, 1);
  EXPECT_EQ(upsAfterFirstFrame, 0);
  EXPECT_EQ(echo.ups, 1);
  // The echoed up also frees the finger's slot, not just the handler's count.
  EXPECT_EQ(input.FingerCount(), 0u);
}

}  // namespace
}  // namespace rulo
