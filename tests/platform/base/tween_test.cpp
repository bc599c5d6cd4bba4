/*
 * Checks tweens from their ease curves up to their behaviour on live objects. Starting a tween
 * changes nothing by itself in these tests: engine steps advance it, write the target and call the
 * callbacks, so a test creates a tween, runs some frames and reads the object back. Most timing
 * tests step by an eighth of a second, which adds up without rounding, so a sample falls exactly
 * on a frame; quick motion is sampled at 60 frames a second instead. The last group covers
 * endings, where killing, completing, destroying and callbacks that change the set of tweens meet.
 */
#include "platform/base/tween.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/log.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

constexpr float kStep = 0.125f;  // exact in binary, so sample times land on frames
constexpr float kFrame = 1.0f / 60.0f;

// A UI node stand-in: an anchored position and an alpha on a component.
class FakeUiNode : public Component, public AnchoredPositionTarget, public AlphaTarget {
 public:
  Vec2 AnchoredPosition() const override { return position; }
  void SetAnchoredPosition(Vec2 p) override { position = p; }
  float Alpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
  Vec2 position{0, 0};
  float alpha = 1;
};

// An alpha that belongs to no object, so nothing tells a tween when it is gone.
class LooseAlpha : public AlphaTarget {
 public:
  float Alpha() const override { return 1; }
  void SetAlpha(float) override {}
};

// Shortest difference between two angles in degrees.
float AngleGap(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); }

float RotationGapDegrees(Quat a, Quat b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The dot product
  // gives the cosine of half the angle, hence the factor 2, and rounding can push it just above 1,
  // where acos would return NaN.
  return 2 * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))) * 180.0f / 3.14159265f;
}

class TweenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The sink set by CaptureLog holds the fixture's address, so it must be gone before the
    // fixture is.
    SetLogSink(nullptr);
    SetLogToStderr(true);
  }
  // Steps frames of kStep until this much more time has passed.
  void Run(float seconds, float step = kStep) {
    // Rounds to the nearest whole frame, since 0.6 s over 1/60 s may come out just below 36 and
    // truncation would lose a frame. With steps that do not divide the time, the count is
    // approximate: 3 s in steps of 2.25 s is one frame.
    const int frames = static_cast<int>(std::lround(seconds / step));
    for (int i = 0; i < frames; ++i) engine.Step(step);
  }
  void CaptureLog() {
    SetLogToStderr(false);
    SetLogSink([this](LogLevel level, std::string_view text) {
      logged.push_back(FormatLogLine(level, text));
    });
  }

  std::vector<std::string> logged;
  Engine engine;
  // Must be declared after the engine, because members are initialised in order of declaration.
  GameObject* node = engine.CreateObject("node");
};

// ---------------------------------------------------------------------------------------------
// Eases

struct EaseCase {
  Ease ease;
  std::array<float, 5> at;  // at t = 0, 0.25, 0.5, 0.75, 1
};

TEST(EaseTest, DefaultSettingsAtSamplePoints) {
  const EaseCase cases[] = {
      {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
      {Ease::InSine, {0, 0.0761205f, 0.2928932f, 0.6173166f, 1}},
      {Ease::OutSine, {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
      {Ease::InOutSine, {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
      {Ease::InQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
      {Ease::OutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
      {Ease::InOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
      {Ease::InCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
      {Ease::OutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
      {Ease::InOutCubic, {0, 0.0625f, 0.5f, 0.9375f, 1}},
      {Ease::InExpo, {0, 0.0055243f, 0.03125f, 0.1767767f, 1}},
      {Ease::OutExpo, {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
      {Ease::InOutExpo, {0, 0.015625f, 0.5f, 0.984375f, 1}},
      {Ease::OutElastic, {0, 0.9116117f, 1.015625f, 1.0055243f, 1}},
      {Ease::OutBack, {0, 0.8174097f, 1.0876975f, 1.0641366f, 1}},
      {Ease::OutBounce, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}},
      // One flash without damping: the flash variants are the quad curves.
      {Ease::Flash, {0, 0.25f, 0.5f, 0.75f, 1}},
      {Ease::InFlash, {0, 0.0625f, 0.25f, 0.5625f, 1}},
      {Ease::OutFlash, {0, 0.4375f, 0.75f, 0.9375f, 1}},
      {Ease::InOutFlash, {0, 0.125f, 0.5f, 0.875f, 1}},
  };
  for (const EaseCase& c : cases) {
    for (int i = 0; i < 5; ++i) {
      const float t = 0.25f * static_cast<float>(i);
      EXPECT_NEAR(EaseValue(c.ease, t), c.at[i], 1e-5f) << EaseName(c.ease) << " at " << t;
    }
    // A finished tween must land on its end value to the bit.
    EXPECT_EQ(EaseValue(c.ease, 1), 1.0f) << EaseName(c.ease);
    // Exact as well, so that a tween at zero progress shows its start value unchanged.
    EXPECT_EQ(EaseValue(c.ease, 0), 0.0f) << EaseName(c.ease);
  }
}

struct TunedEaseCase {
  Ease ease;
  // Its meaning depends on the ease: the number of flashes for the flash eases, and how far the
  // curve passes its end for OutBack, where 0 gives the plain OutCubic values.
  float overshoot;
  float period;
  std::array<float, 5> at;
};

// Flash with 2 climbs to 1 at half-time and falls back to 0. A period of 1 scales that by the time
// left: at 0.25 it is 0.5 * 0.75 = 0.375, at 0.5 it is 1 * 0.5. OutFlash with 3 has covered three
// quarters of its first flash at 0.25, which is OutQuad(0.75) = 0.9375; at 0.5 it is half-way
// through the second, backward one, which gives 1 - OutQuad(0.5) = 0.25.
TEST(EaseTest, OvershootAndPeriod) {
  const TunedEaseCase cases[] = {
      // Two flashes end where they started; a period of 1 dies them down towards the end.
      {Ease::Flash, 2, 0, {0, 0.5f, 1, 0.5f, 0}},
      {Ease::Flash, 2, 1, {0, 0.375f, 0.5f, 0.125f, 0}},
      {Ease::OutFlash, 3, 0, {0, 0.9375f, 0.25f, 0.4375f, 1}},
      {Ease::OutBack, 0, 0, {0, 0.578125f, 0.875f, 0.984375f, 1}},
      {Ease::OutElastic, 2, 0.5f, {0, 1.1767767f, 0.96875f, 1.0055243f, 1}},
  };
  for (const TunedEaseCase& c : cases)
    for (int i = 0; i < 5; ++i) {
      const float t = 0.25f * static_cast<float>(i);
      EXPECT_NEAR(EaseValue(c.ease, t, c.overshoot, c.period), c.at[i], 1e-5f)
          << EaseName(c.ease) << " overshoot " << c.overshoot << " period " << c.period << " at " << t;
    }
}

TEST(EaseTest, ProgressOutsideTheTweenIsClamped) {
  EXPECT_EQ(EaseValue(Ease::OutBack, -0.5f), 0.0f);
  EXPECT_EQ(EaseValue(Ease::OutBack, 1.5f), 1.0f);
  // NaN compares false with any number, so it slips through ordinary range tests; it has to count
  // as no progress.
  EXPECT_EQ(EaseValue(Ease::OutQuad, std::nanf("")), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Timing: loops, speed, delay, time scale

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float step;
  // Times must ascend, because the test runs the difference from one sample to the next.
  std::vector<std::pair<float, float>> samples;  // (time since start, x)
  bool activeAtEnd;
};

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
  // The tween goes from 0 to 10 in one second. At 1.25 s the second loop is a quarter done:
  // restart gives 2.5, yoyo runs back and gives 7.5, incremental starts from 10 and gives 12.5. A
  // single frame of 2.25 s must skip two whole loops and land at 2.5 in the third, and a frame
  // that passes the last loop must stop at the end value, 30 for three increments.
  const LoopCase cases[] = {
      {"restart twice", 2, LoopType::Restart, kStep, {{0.5f, 5}, {1.25f, 2.5f}, {2, 10}}, false},
      {"yoyo twice", 2, LoopType::Yoyo, kStep, {{0.5f, 5}, {1.25f, 7.5f}, {2, 0}}, false},
      {"incremental twice", 2, LoopType::Incremental, kStep, {{0.5f, 5}, {1.25f, 12.5f}, {2, 20}}, false},
      {"yoyo without end", -1, LoopType::Yoyo, kStep, {{1.25f, 7.5f}, {2.25f, 2.5f}, {3.25f, 7.5f}}, true},
      {"one long frame over loops", -1, LoopType::Yoyo, 2.25f, {{2.25f, 2.5f}, {4.5f, 5}}, true},
      {"incremental in one frame", 3, LoopType::Incremental, 2.5f, {{2.5f, 25}, {5, 30}}, false},
  };
  for (const LoopCase& c : cases) {
    // A fresh object per case, since the endless tweens of earlier cases go on moving theirs.
    GameObject* mover = engine.CreateObject(c.name);
    int completions = 0;
    TweenHandle tween = Tween::LocalMoveX(mover, 10, 1)
                            .SetEase(Ease::Linear)
                            .SetLoops(c.loops, c.type)
                            .OnComplete([&] { ++completions; });
    float now = 0;
    for (const auto& [time, x] : c.samples) {
      Run(time - now, c.step);
      now = time;
      EXPECT_NEAR(mover->LocalPosition().x, x, 1e-4f) << c.name << " at " << time;
    }
    Run(3, c.step);
    EXPECT_EQ(tween.IsActive(), c.activeAtEnd) << c.name;
    // Completion is reported once for the whole tween, not once per loop, and not at all for an
    // endless one.
    EXPECT_EQ(completions, c.activeAtEnd ? 0 : 1) << c.name;
  }
}

TEST_F(TweenTest, SpeedBasedDurationIsDistanceOverSpeed) {
  bool done = false;
  // With SetSpeedBased the 2 is units per second. The distance is 5, so the tween takes 2.5 s.
  TweenHandle tween = Tween::LocalMove(node, {3, 4, 0}, 2).SetSpeedBased().SetEase(Ease::Linear).OnComplete([&] {
    done = true;
  });
  // One frame short of the end, so that the next step must finish it.
  Run(2.375f);
  EXPECT_FLOAT_EQ(tween.Duration(), 2.5f);
  EXPECT_FALSE(done);
  EXPECT_NEAR(node->LocalPosition().x, 3 * 2.375f / 2.5f, 1e-4f);
  Run(kStep);
  EXPECT_TRUE(done);
  EXPECT_EQ(node->LocalPosition(), Vec3(3, 4, 0));
}

TEST_F(TweenTest, DelayHoldsTheTweenAndTheStartIsReadAfterIt) {
  TweenHandle tween = Tween::LocalMoveX(node, 10, 1).SetDelay(0.5f).SetEase(Ease::Linear);
  Run(0.25f);
  node->SetLocalPosition({6, 0, 0});  // moved by someone else while the tween waits
  Run(0.25f);
  // The delay is used up exactly here, and the tween has not yet moved anything.
  EXPECT_EQ(node->LocalPosition().x, 6);
  EXPECT_TRUE(tween.IsPlaying());
  EXPECT_EQ(tween.Elapsed(), 0);
  Run(0.5f);
  // Half-way from 6 to 10. Had the start been read when the tween was created, this would be 5.
  EXPECT_NEAR(node->LocalPosition().x, 8, 1e-4f);
  EXPECT_FLOAT_EQ(tween.Elapsed(), 0.5f);
  Run(0.5f);
  EXPECT_EQ(node->LocalPosition().x, 10);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, StartsAdvancingInTheFrameAfterItWasCreated) {
  class Starter : public Component {
   public:
    TweenHandle tween;

   protected:
    void OnUpdate() override {
      // Runs while frame 2 is being updated; the frame number keeps it to a single tween.
      if (GetEngine().Time().frameCount == 2) tween = Tween::LocalMoveX(&Object(), 1, 1).SetEase(Ease::Linear);
    }
  };
  auto* starter = node->AddComponent<Starter>();
  Run(2 * kStep);  // frame 2 created it during its updates
  // The time of the frame that created the tween must not count, or it would already be one step
  // ahead.
  EXPECT_EQ(starter->tween.Elapsed(), 0);
  Run(kStep);
  EXPECT_EQ(starter->tween.Elapsed(), kStep);
}

TEST_F(TweenTest, TimeScaleZeroFreezesAllButTweensThatIgnoreIt) {
  GameObject* other = engine.CreateObject("other");
  int scaledUpdates = 0;
  TweenHandle scaled = Tween::LocalMoveX(node, 10, 1).SetEase(Ease::Linear).OnUpdate([&] { ++scaledUpdates; });
  TweenHandle unscaled = Tween::LocalMoveX(other, 10, 1).SetEase(Ease::Linear).SetIgnoreTimeScale();
  Run(0.25f);
  engine.Time().timeScale = 0;
  const int updatesBefore = scaledUpdates;
  Run(2);
  EXPECT_EQ(node->LocalPosition().x, 2.5f);
  // A frozen tween does not call its update callback with an unchanged value either.
  EXPECT_EQ(scaledUpdates, updatesBefore);
  EXPECT_TRUE(scaled.IsActive());
  // This tween has had 2.25 s of real time, more than its one second.
  EXPECT_EQ(other->LocalPosition().x, 10);
  EXPECT_FALSE(unscaled.IsActive());
  engine.Time().timeScale = 1;
  Run(0.25f);
  // Goes on from 2.5 with another quarter of the way; the frozen two seconds are not caught up.
  EXPECT_EQ(node->LocalPosition().x, 5);
}

TEST_F(TweenTest, DegenerateLengthsEndWithoutHanging) {
  CaptureLog();
  GameObject* endless = engine.CreateObject("endless");
  GameObject* still = engine.CreateObject("still");
  int completions = 0;
  Tween::LocalMoveX(node, 4, 0).OnComplete([&] { ++completions; });
  // An endless tween whose loops take no time would fit infinitely many loops into one frame; it
  // must show its end value, stay active and let the frame finish.
  TweenHandle forever = Tween::LocalMoveX(endless, 4, 0).SetLoops(-1);
  // The 0 is a speed here, so distance over speed has no usable result; the tween ends at once
  // with a warning.
  Tween::LocalMoveX(still, 4, 0).SetSpeedBased().OnComplete([&] { ++completions; });
  Run(kStep);
  EXPECT_EQ(node->LocalPosition().x, 4);
  EXPECT_EQ(endless->LocalPosition().x, 4);
  EXPECT_EQ(still->LocalPosition().x, 4);
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(forever.IsActive());
  // The zero durations are accepted silently; the one message comes from the zero speed.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "[warning] tween speed is not above zero; it ends at once");
}

// ---------------------------------------------------------------------------------------------
// Kinds

TEST_F(TweenTest, EachKindReachesItsEndValue) {
  GameObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  // The parent is both moved and turned, so a world tween that wrote its values as local ones
  // would end somewhere else.
  parent->SetLocalEulerAngles({0, 0, 90});
  GameObject* child = engine.CreateObject("child", parent);
  auto* ui = node->AddComponent<FakeUiNode>();
  auto* sprite = node->AddComponent<SpriteRenderer>();
  float value = 0;
  Color color{0, 0, 0, 0};

  struct KindCase {
    const char* name;
    std::function<void()> start;
    std::function<bool()> atEnd;
  };
  // For world values, which are worked out through the parent and pick up rounding. Values written
  // straight to the target are compared exactly below.
  const auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; };
  const KindCase cases[] = {
      {"world move under a parent", [&] { Tween::Move(child, {1, 2, 3}, 1); },
       [&] { return near(child->Position(), {1, 2, 3}); }},
      {"world move y", [&] { Tween::MoveY(child, 7, 1); }, [&] { return std::fabs(child->Position().y - 7) < 1e-4f; }},
      {"local move z", [&] { Tween::LocalMoveZ(node, -2, 1); }, [&] { return node->LocalPosition().z == -2; }},
      {"uniform scale", [&] { Tween::Scale(node, 1.5f, 1); }, [&] { return node->LocalScale() == Vec3(1.5f); }},
      {"world rotation under a parent", [&] { Tween::Rotate(child, {0, 0, 30}, 1); },
       [&] { return AngleGap(child->EulerAngles().z, 30) < 1e-3f; }},
      {"anchored move", [&] { Tween::AnchoredMove(ui, {5, -5}, 1); }, [&] { return ui->position == Vec2(5, -5); }},
      {"sprite fade", [&] { Tween::Fade(sprite, 0.25f, 1); }, [&] { return sprite->color.a == 0.25f; }},
      {"value", [&] { Tween::Value(2.0f, 8.0f, 1, [&](float v) { value = v; }); }, [&] { return value == 8; }},
      {"colour", [&] { Tween::To([&] { return color; }, [&](Color c) { color = c; }, Color{1, 0.5f, 0, 1}, 1); },
       [&] { return color == Color{1, 0.5f, 0, 1}; }},
  };
  for (const KindCase& c : cases) {
    // Cases share their objects, so each must finish its one-second tween before the next begins.
    c.start();
    Run(0.5f);
    // Catches a tween that jumps to its end, which the final check alone would let through.
    EXPECT_FALSE(c.atEnd()) << c.name << " is already there half-way";
    Run(0.5f);
    EXPECT_TRUE(c.atEnd()) << c.name;
  }
}

TEST_F(TweenTest, ValueTweensTakeTheDefaultEase) {
  float plain = 0;
  float flash = 0;
  Tween::Value(0.0f, 100.0f, 1, [&](float v) { plain = v; });
  Tween::Value(0.0f, 100.0f, 1, [&](float v) { flash = v; }).SetEase(Ease::OutFlash);
  Run(0.25f);
  // The default is OutQuad: 1 - 0.75 * 0.75 = 0.4375. OutFlash with a single flash is the same
  // curve and must agree.
  EXPECT_NEAR(plain, 43.75f, 1e-3f);
  EXPECT_NEAR(flash, 43.75f, 1e-3f);

  // Set between two tweens, so the one created next takes it: a quarter of the time now gives a
  // quarter of the way.
  engine.Service<Tweens>().SetDefaultEase(Ease::Linear);
  float linear = 0;
  Tween::Value(0.0f, 100.0f, 1, [&](float v) { linear = v; });
  Run(0.25f);
  EXPECT_NEAR(linear, 25, 1e-3f);
}

TEST_F(TweenTest, DelayedCallRunsOnceWhenItsTimeHasCome) {
  int calls = 0;
  Tween::DelayedCall(0.5f, [&] { ++calls; });
  // One step before the call is due.
  Run(0.375f);
  EXPECT_EQ(calls, 0);
  Run(kStep);
  EXPECT_EQ(calls, 1);
  Run(1);
  EXPECT_EQ(calls, 1);
}

struct PunchCase {
  const char* name;
  std::function<TweenHandle(GameObject*)> start;
  std::function<Vec3(GameObject*)> read;  // position or scale; empty for rotation
  bool swingsBack;  // past the start to the other side
};

TEST_F(TweenTest, PunchShakesAndEndsExactlyAtItsStart) {
  const Vec3 strength{0.5f, 0.25f, 0};
  const PunchCase cases[] = {
      {"position", [&](GameObject* o) { return Tween::PunchPosition(o, strength, 0.5f, 10, 1); },
       [](GameObject* o) { return o->LocalPosition(); }, true},
      {"scale", [&](GameObject* o) { return Tween::PunchScale(o, strength, 0.5f, 10, 1); },
       [](GameObject* o) { return o->LocalScale(); }, true},
      {"scale without elasticity", [&](GameObject* o) { return Tween::PunchScale(o, strength, 0.5f, 10, 0); },
       [](GameObject* o) { return o->LocalScale(); }, false},
      // Without vibrato a punch is one bump out and back.
      {"scale without vibrato", [&](GameObject* o) { return Tween::PunchScale(o, strength, 0.5f, 0, 1); },
       [](GameObject* o) { return o->LocalScale(); }, false},
  };
  for (const PunchCase& c : cases) {
    GameObject* target = engine.CreateObject(c.name);
    // Start values other than zero and one, so that a punch which ends on a default instead of its
    // own start is noticed.
    target->SetLocalPosition({1, 2, 3});
    target->SetLocalScale({2, 2, 2});
    const Vec3 start = c.read(target);
    float most = 0;
    float least = 0;
    c.start(target).OnUpdate([&] {
      // Only x is followed; the strength there is 0.5, so the swing must exceed half of it and
      // never go past it.
      const float offset = c.read(target).x - start.x;
      most = std::max(most, offset);
      least = std::min(least, offset);
    });
    // Ten vibrations in half a second need fine steps; steps of 0.125 s would take just four
    // samples. The extra 0.1 s lets the tween end.
    Run(0.6f, kFrame);
    // Exact equality: adding and subtracting offsets would leave rounding behind, so the start
    // value itself has to be restored.
    EXPECT_EQ(c.read(target), start) << c.name;
    EXPECT_GT(most, 0.25f) << c.name;
    EXPECT_LE(most, strength.x) << c.name;
    if (c.swingsBack)
      EXPECT_LT(least, -0.05f) << c.name;
    else
      EXPECT_GE(least, 0) << c.name << " swung past its start";
  }
}

TEST_F(TweenTest, PunchRotationReturnsToItsStartRotation) {
  node->SetLocalEulerAngles({10, 20, 30});
  const Quat start = node->LocalRotation();
  float widest = 0;
  Tween::PunchRotation(node, {5, 5, 5}, 0.5f).OnUpdate([&] {
    widest = std::max(widest, RotationGapDegrees(node->LocalRotation(), start));
  });
  Run(0.6f, kFrame);
  // Shows that the object did turn; without it a punch that does nothing would pass the check
  // below.
  EXPECT_GT(widest, 3);
  EXPECT_LT(RotationGapDegrees(node->LocalRotation(), start), 1e-3f);
}

struct JumpCase {
  int jumps;
  float time;
  Vec3 expected;
};

// With linear ease x is 4 times the time, and a jump at progress p is 4 * p * (1 - p) * 2 high.
// One jump at 0.25 gives 4 * 0.25 * 0.75 * 2 = 1.5. Two jumps share the second, so 0.25 is the top
// of the first, at 2, and 0.5 is the landing between them, at 0.
TEST_F(TweenTest, JumpRisesByItsPowerAndLandsOnItsEnd) {
  const JumpCase cases[] = {
      {1, 0.25f, {1, 1.5f, 0}}, {1, 0.5f, {2, 2, 0}}, {1, 1, {4, 0, 0}},
      {2, 0.25f, {1, 2, 0}},    {2, 0.5f, {2, 0, 0}}, {2, 1, {4, 0, 0}},
  };
  for (const JumpCase& c : cases) {
    GameObject* jumper = engine.CreateObject("jumper");
    Tween::LocalJump(jumper, {4, 0, 0}, 2, c.jumps, 1).SetEase(Ease::Linear);
    Run(c.time);
    EXPECT_NEAR(glm::length(jumper->LocalPosition() - c.expected), 0, 1e-4f)
        << c.jumps << " jumps at " << c.time << ": " << jumper->LocalPosition().x << ", "
        << jumper->LocalPosition().y;
    engine.Destroy(jumper);
  }
}

TEST_F(TweenTest, AnchoredJumpWithTheDefaultEaseLandsExactly) {
  auto* coin = node->AddComponent<FakeUiNode>();
  coin->position = {100, 50};
  float highest = 0;
  Tween::AnchoredJump(coin, {160, 50}, 600, 1, 0.5f).OnUpdate([&] {
    highest = std::max(highest, coin->position.y);
  });
  Run(0.6f, kFrame);
  EXPECT_EQ(coin->position, Vec2(160, 50));
  // The peak is 600 above the start at 50. Frames need not fall on the very top, hence the wide
  // tolerance.
  EXPECT_NEAR(highest, 650, 6);
}

struct RotationCase {
  RotateMode mode;
  float from;
  float to;
  float halfWay;
};

// Fast turns by the smaller angle: from 0 to 350 it goes back 10 degrees and passes 355, and from
// 0 to 360 it does not turn. FastBeyond360 covers the plain difference, so 0 to 350 passes 175,
// and 350 to 10 runs back 340 degrees through 180.
TEST_F(TweenTest, RotationTakesTheShortWayOrTheFullWay) {
  const RotationCase cases[] = {
      {RotateMode::Fast, 0, 350, 355},
      {RotateMode::FastBeyond360, 0, 350, 175},
      {RotateMode::Fast, 0, 360, 0},
      {RotateMode::FastBeyond360, 0, 360, 180},
      {RotateMode::Fast, 350, 10, 0},
      {RotateMode::FastBeyond360, 350, 10, 180},
  };
  for (const RotationCase& c : cases) {
    GameObject* spinner = engine.CreateObject("spinner");
    spinner->SetLocalEulerAngles({0, 0, c.from});
    Tween::LocalRotate(spinner, {0, 0, c.to}, 1, c.mode).SetEase(Ease::Linear);
    Run(0.5f);
    // Compared as a gap on the circle, because the same rotation may be read back as 355 or -5, or
    // as 0 or 360.
    EXPECT_LT(AngleGap(spinner->LocalEulerAngles().z, c.halfWay), 1e-2f)
        << c.from << " to " << c.to << (c.mode == RotateMode::Fast ? " short way" : " full way") << ": "
        << spinner->LocalEulerAngles().z;
    Run(0.5f);
    EXPECT_LT(AngleGap(spinner->LocalEulerAngles().z, c.to), 1e-2f);
    engine.Destroy(spinner);
  }
}

TEST_F(TweenTest, FadeStaysWithinZeroAndOneWhenTheEaseOvershoots) {
  auto* image = node->AddComponent<FakeUiNode>();
  image->alpha = 0;
  float highest = 0;
  // OutBack reaches about 1.09 on its way, which would be an alpha above 1. The callback sees the
  // written value in every update, so the clamping must hold throughout and not just at the end.
  Tween::Fade(image, 1, 1).SetEase(Ease::OutBack).OnUpdate([&] { highest = std::max(highest, image->alpha); });
  Run(1);
  EXPECT_EQ(highest, 1);
  EXPECT_EQ(image->alpha, 1);
}

TEST_F(TweenTest, TargetsThatCannotBeFollowedAreRefused) {
  CaptureLog();
  LooseAlpha loose;
  // Setters can still be chained after a refusal; they act on a handle with no active tween.
  EXPECT_FALSE(Tween::Fade(&loose, 0, 1).SetDelay(1).IsActive());
  EXPECT_FALSE(Tween::LocalMove(nullptr, {1, 1, 1}, 1).OnComplete([] {}).IsActive());
  Run(1);
  EXPECT_EQ(engine.Service<Tweens>().ActiveCount(), 0u);
  // An ASSERT, so the test stops before indexing a list that is too short.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "[error] tween not started: its target is not a component, so its life cannot be followed");
  EXPECT_EQ(logged[1], "[warning] tween not started: it has no target");
}

// ---------------------------------------------------------------------------------------------
// Ending: kill, kill all, destroyed targets, callbacks that start or kill tweens

struct KillCase {
  const char* name;
  int loops;
  float delay;
  float killAt;
  // Passed to Kill: true takes the tween to its end value and reports completion, false leaves the
  // object where it is.
  bool complete;
  float x;
  int completions;
};

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
  // Where completing leads depends on the loop: a yoyo of two ends its second loop at 0, and an
  // endless one at 1.25 s is running backward, so it finishes that loop, also at 0. Completing
  // during the delay still goes to 10, although the tween has not yet moved anything.
  const KillCase cases[] = {
      {"stop where it is", 1, 0, 0.5f, false, 5, 0},
      {"complete", 1, 0, 0.5f, true, 10, 1},
      {"complete while delayed", 1, 1, 0.5f, true, 10, 1},
      {"stop while delayed", 1, 1, 0.5f, false, 0, 0},
      {"complete a yoyo of two", 2, 0, 0.5f, true, 0, 1},
      {"complete the running backward loop", -1, 0, 1.25f, true, 0, 1},
  };
  for (const KillCase& c : cases) {
    GameObject* mover = engine.CreateObject(c.name);
    int completions = 0;
    TweenHandle tween = Tween::LocalMoveX(mover, 10, 1)
                            .SetEase(Ease::Linear)
                            .SetDelay(c.delay)
                            .SetLoops(c.loops, LoopType::Yoyo)
                            .OnComplete([&] { ++completions; });
    Run(c.killAt);
    tween.Kill(c.complete);
    // The repeated kill must do nothing; a second completion would show in the count.
    tween.Kill(c.complete);
    EXPECT_FALSE(tween.IsActive()) << c.name;
    // Time goes on after the kill, so a tween that had only been marked as ended would give itself
    // away by moving.
    Run(2);
    EXPECT_NEAR(mover->LocalPosition().x, c.x, 1e-4f) << c.name;
    EXPECT_EQ(completions, c.completions) << c.name;
  }
}

TEST_F(TweenTest, KillAllTakesTheTweensOfTheObjectAndItsComponents) {
  GameObject* other = engine.CreateObject("other");
  auto* sprite = node->AddComponent<SpriteRenderer>();
  float value = 0;
  TweenHandle move = Tween::LocalMoveX(node, 10, 1);
  TweenHandle fade = Tween::Fade(sprite, 0, 1);
  TweenHandle linked = Tween::Value(0.0f, 1.0f, 1, [&](float v) { value = v; }).LinkTo(node);
  TweenHandle elsewhere = Tween::LocalMoveX(other, 10, 1);
  Run(0.5f);
  // The three are the tween on the object, the one on its sprite component and the value tween
  // linked to it, which has no target of its own.
  EXPECT_EQ(Tween::KillAll(node, /*complete=*/true), 3);
  EXPECT_EQ(node->LocalPosition().x, 10);
  EXPECT_EQ(sprite->color.a, 0);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(move.IsActive() || fade.IsActive() || linked.IsActive());
  EXPECT_TRUE(elsewhere.IsActive());
  // Tweens that have ended are not counted again.
  EXPECT_EQ(Tween::KillAll(node), 0);
}

TEST_F(TweenTest, DestroyedTargetsEndSilently) {
  GameObject* linkedTo = engine.CreateObject("linked");
  auto* sprite = engine.CreateObject("sprite")->AddComponent<SpriteRenderer>();
  int calls = 0;
  const auto count = [&] { ++calls; };
  TweenHandle move = Tween::LocalMoveX(node, 10, 1).OnUpdate(count).OnComplete(count);
  TweenHandle fade = Tween::Fade(sprite, 0, 1).OnUpdate(count).OnComplete(count);
  TweenHandle value = Tween::Value(0.0f, 1.0f, 1, [](float) {}).LinkTo(linkedTo).OnUpdate(count).OnComplete(count);
  Run(0.5f);
  engine.Destroy(node);
  engine.Destroy(static_cast<Component*>(sprite));  // the component alone; its object lives on
  engine.Destroy(linkedTo);
  Run(kStep);  // destructions take effect at the end of this frame
  // Taken after the frame in which the targets were still there, so updates from that frame do not
  // count against the tweens.
  const int callsBefore = calls;
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(value.IsActive());
  // Before the tweens' next step: completing must not write into the destroyed object.
  move.Kill(true);
  fade.Kill(true);
  Run(2);
  EXPECT_EQ(calls, callsBefore);
  EXPECT_EQ(engine.Service<Tweens>().ActiveCount(), 0u);
}

TEST_F(TweenTest, CompletionMayStartAndKillTweens) {
  GameObject* victim = engine.CreateObject("victim");
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 200; ++i) crowd.push_back(engine.CreateObject("crowd"));
  std::vector<std::string> order;
  float scaleAtSecondStart = 0;

  TweenHandle victimTween = Tween::LocalMoveX(victim, 10, 2).SetEase(Ease::Linear);
  Tween::Scale(node, 2.0f, 0.5f).OnComplete([&] {
    order.push_back("grown");
    // Kills a tween other than the one completing, while the tweens are being updated.
    victimTween.Kill();
    // Enough new tweens to move any storage the running update walks over.
    for (GameObject* o : crowd) Tween::LocalMoveX(o, 1, 0.25f);
    Tween::Scale(node, 1.0f, 0.5f)
        .OnUpdate([&] {
          // Zero means "not recorded yet", which works because the scale stays between 2 and 1
          // here. The first step covers a quarter of the tween, so OutQuad gives 2 - 0.4375 =
          // 1.5625; starting from the original scale of 1 would never exceed 1.5.
          if (scaleAtSecondStart == 0) scaleAtSecondStart = node->LocalScale().x;
        })
        .OnComplete([&] { order.push_back("shrunk"); });
  });
  Run(0.5f);
  const float victimX = victim->LocalPosition().x;
  EXPECT_EQ(order, std::vector<std::string>{"grown"});
  EXPECT_FALSE(victimTween.IsActive());
  // Long enough for the crowd's quarter second and for the second scaling, both started by the
  // completion.
  Run(1);
  EXPECT_EQ(order, (std::vector<std::string>{"grown", "shrunk"}));
  EXPECT_EQ(victim->LocalPosition().x, victimX);
  EXPECT_GT(scaleAtSecondStart, 1.5f);  // the second scale started from where the first one ended
  EXPECT_EQ(node->LocalScale(), Vec3(1));
  for (GameObject* o : crowd) EXPECT_EQ(o->LocalPosition().x, 1);
}

TEST_F(TweenTest, ACompletionThatKillsItsOwnTargetsTweensIsSafe) {
  int completions = 0;
  // Lasts two seconds, so it is still running when the other tween completes at 0.25 s.
  TweenHandle later = Tween::LocalMoveY(node, 5, 2);
  Tween::LocalMoveX(node, 1, 0.25f).OnComplete([&] {
    ++completions;
    Tween::LocalMoveZ(node, 3, 1);
    Tween::KillAll(node, /*complete=*/true);  // also the one just started, and this one is already done
  });
  Run(0.5f);
  // More than one would mean that KillAll had completed the calling tween again, from within its
  // own completion.
  EXPECT_EQ(completions, 1);
  // x comes from the tween that completed by itself; y and z were taken to their ends by KillAll,
  // long before their time.
  EXPECT_EQ(node->LocalPosition(), Vec3(1, 5, 3));
  EXPECT_EQ(engine.Service<Tweens>().ActiveCount(), 0u);
}

}  // namespace
}  // namespace rulo
