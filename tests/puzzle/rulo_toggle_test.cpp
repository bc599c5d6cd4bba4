// A roll under the finger: which touches are refused, who shakes, when the level hears of a move.
#include <gtest/gtest.h>

#include <algorithm>

#include "rulo_board.h"

namespace rulo::testing {
namespace {

// A lies along the board's up; B and C cross it, C nearer A's rolled (top) end. D lies apart and
// stays closed, so that opening A, B, C does not end the level.
const std::vector<StripPlacement> kCrossing = {
    {"A", {0, 0}, 0},
    {"B", {0, -0.8f}, 90},
    {"C", {0, 0.8f}, -90},
    {"D", {2.6f, -1.6f}, 0, 2},
};

bool Contains(const std::vector<HapticType>& shots, HapticType type) {
  return std::find(shots.begin(), shots.end(), type) != shots.end();
}

class RuloToggleTest : public RuloBoardTest {
 protected:
  void SetUp() override {
    MakeLevel(kCrossing);
    BuildRolls();
    StartPlay();
  }
  // Opens A, then B and C over it.
  void OpenCrossingRolls() {
    for (std::size_t i = 0; i < 3; ++i) {
      Tap(*Roll(i));
      ASSERT_TRUE(Roll(i)->IsOpen) << Roll(i)->Object().Name();
    }
  }
};

TEST_F(RuloToggleTest, ClosedRollIsAcceptedEvenWithOpenRollsAcrossItsPath) {
  Tap(*Roll(1));  // B lies open across A's path
  Tap(*Roll(2));
  HapticLog().Clear();

  Tap(*Roll(0));

  EXPECT_FALSE(Roll(0)->IsLocked);
  EXPECT_TRUE(Roll(0)->IsOpen);
  const auto shots = OneShots();
  EXPECT_TRUE(Contains(shots, HapticType::RigidImpact));
  EXPECT_FALSE(Contains(shots, HapticType::Failure));
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(RuloToggleTest, CoveredOpenRollIsRefusedAndTheRollOfTheFirstBlockingProbeShakes) {
  OpenCrossingRolls();
  HapticLog().Clear();
  const auto reportsBefore = CurrentLevel()->Rules().CurrentOrderList;

  const Vec2 at = ScreenPointOn(*Roll(0));
  Down(at);
  Frames(1);
  EXPECT_TRUE(Roll(0)->IsLocked);
  // Probes run from A's rolled end: C lies nearer it than B.
  EXPECT_TRUE(Roll(2)->WrongRuloPunch.IsActive());
  EXPECT_FALSE(Roll(1)->WrongRuloPunch.IsActive());
  EXPECT_EQ(OneShots(), std::vector<HapticType>{HapticType::Failure});

  // Neither the drag nor the release moves or toggles the refused roll.
  const Vec3 referenceBefore = Roll(0)->OffsetReferans->LocalPosition();
  Move(at + Vec2(0, 120));
  Frames(2);
  Up(at + Vec2(0, 120));
  Frames(20);
  EXPECT_TRUE(Roll(0)->IsOpen);
  EXPECT_FALSE(Roll(0)->RuloTween.IsActive());
  EXPECT_EQ(Roll(0)->OffsetReferans->LocalPosition(), referenceBefore);
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, reportsBefore);
}

TEST_F(RuloToggleTest, SecondRefusalRestartsTheShakeFromTheRestPose) {
  OpenCrossingRolls();
  Rulo& covering = *Roll(2);
  const Vec3 rest = covering.BeginEulerAngles;
  const Vec2 at = ScreenPointOn(*Roll(0));

  Down(at);
  Frames(1);
  Up(at);
  Frames(4);
  const TweenHandle firstShake = covering.WrongRuloPunch;
  ASSERT_GT(glm::length(covering.Object().EulerAngles() - rest), 0.1f) << "the shake has not moved the roll";

  Down(at);
  Frames(1);
  EXPECT_FALSE(firstShake.IsActive());
  EXPECT_TRUE(covering.WrongRuloPunch.IsActive());
  // The new shake started from the rest pose: once it ends the roll is back there, nothing added up.
  Up(at);
  Advance(0.6f);
  const Vec3 after = covering.Object().EulerAngles();
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(std::fmod(after[axis] - rest[axis] + 540.0f, 360.0f) - 180.0f, 0, 1e-3f);
}

TEST_F(RuloToggleTest, OpeningReportsOnlyWhenItsAnimationEnds) {
  Rulo& a = *Roll(0);
  const Vec2 at = ScreenPointOn(a);
  Down(at);
  Frames(2);
  Up(at);
  Frames(1);
  EXPECT_TRUE(a.IsOpen) << "open from the start of the animation";
  EXPECT_TRUE(a.RuloTween.IsActive());
  EXPECT_TRUE(CurrentLevel()->Rules().CurrentOrderList.empty());
  EXPECT_FALSE(Contains(OneShots(), HapticType::MediumImpact));

  SettleRolls();
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, std::vector<std::string>{"A"});
  EXPECT_TRUE(Contains(OneShots(), HapticType::MediumImpact));
  EXPECT_FALSE(a.bendModifier->alwaysChanging);
  EXPECT_NEAR(a.OffsetReferans->LocalPosition().z, a.BoundMax->LocalPosition().z, 1e-4f);

  Tap(a);
  EXPECT_FALSE(a.IsOpen);
  EXPECT_TRUE(CurrentLevel()->Rules().CurrentOrderList.empty()) << "the closing took the opening back";
  EXPECT_TRUE(Contains(OneShots(), HapticType::HeavyImpact));
  EXPECT_NEAR(a.OffsetReferans->LocalPosition().z, a.BoundMin->LocalPosition().z, 1e-4f);
}

TEST_F(RuloToggleTest, FourUnitMoveLastsAFifthOfASecond) {
  Rulo& a = *Roll(0);
  ASSERT_NEAR(a.BoundMax->LocalPosition().z - a.BoundMin->LocalPosition().z, 4, 0.01f);
  const Vec2 at = ScreenPointOn(a);
  Down(at);
  Frames(2);
  Up(at);
  Frames(2);
  EXPECT_NEAR(a.RuloTween.Duration(), 0.2f, 0.005f);
  const float started = engine->Time().time;
  SettleRolls();
  EXPECT_NEAR(engine->Time().time - started, 0.2f, 2.5f / 60);
}

TEST_F(RuloToggleTest, ObjectWithoutARollOnTopRefusesTheTouchWithoutAShake) {
  Tap(*Roll(0));
  // A plain box lying over A's middle, on a layer the blocking probes see but touch control does not.
  GameObject* box = engine->CreateObject("Crate");
  box->SetPosition({0, -1.6f, 0.3f});
  box->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.1f};
  HapticLog().Clear();

  const Vec2 at = ScreenPointOn(*Roll(0));
  Down(at);
  Frames(1);
  Up(at);
  Frames(10);

  EXPECT_TRUE(Roll(0)->IsLocked);
  EXPECT_TRUE(Roll(0)->IsOpen);
  EXPECT_EQ(OneShots(), std::vector<HapticType>{HapticType::Failure});
  for (Rulo* roll : Rolls()) EXPECT_FALSE(roll->WrongRuloPunch.IsActive()) << roll->Object().Name();
}

}  // namespace
}  // namespace rulo::testing
