// The drape curve: what lies under a roll's path, sampled by rays, widened and made linear.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_fixture.h"
#include "fixtures/rolls/roll_fixture.h"
#include "puzzle/level.h"
#include "stage/m_cylinder.h"

namespace rulo {
namespace {

using testing::kRollBuildFrames;
using testing::MakeRoll;
using testing::RollSetup;

TEST(DrapeSamplesTest, PositionsAlongAndAcrossTheStrip) {
  const std::vector<float> times = drape::SampleTimes();
  ASSERT_EQ(times.size(), 25u);
  EXPECT_EQ(times.front(), 0.0f);
  EXPECT_NEAR(times.back(), 0.96f, 1e-5f);

  // Asymmetric: nothing at 0.41.
  const std::vector<float> fractions = drape::WidthFractions();
  const std::vector<float> expected = {-0.49f, -0.39f, -0.29f, -0.19f, -0.09f, 0.01f, 0.11f, 0.21f, 0.31f, 0.49f};
  ASSERT_EQ(fractions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fractions[i], expected[i], 1e-5f) << i;
}

TEST(DrapeSamplesTest, KeysNextToAHigherKeyTakeItsHeight) {
  struct Case {
    const char* what;
    std::vector<float> values;
    std::vector<float> raised;
  };
  const std::vector<Case> cases = {
      {"flat", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      // The neighbours rise; the raised key itself keeps its value (0 in the raised list).
      {"single key", {0, 0, 0.5f, 0, 0, 0}, {0, 0.5f, 0, 0.5f, 0, 0}},
      {"first key", {0.5f, 0, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0, 0}},
      // The backward pass starts two from the end: the last key raises nothing and is never raised.
      {"last key", {0, 0, 0, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0}},
      {"last but one", {0, 0, 0, 0, 0.5f, 0}, {0, 0, 0, 0.5f, 0, 0}},
      // Where both neighbours are higher the right one wins.
      {"valley", {0.3f, 0, 0.6f, 0, 0}, {0, 0.6f, 0, 0.6f, 0}},
      {"plateau", {0, 0.2f, 0.2f, 0, 0}, {0.2f, 0, 0, 0.2f, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(drape::RaisedHeights(c.values), c.raised) << c.what;
}

TEST(SetCurveLineerTest, RunsStraightBetweenKeysAndStaysFlatOutside) {
  Curve samples;
  samples.AddKey(0, 0);
  samples.AddKey(0.5f, 1);
  samples.AddKey(1, 0.25f);
  const Curve linear = Rulo::SetCurveLineer(samples);

  ASSERT_EQ(linear.Length(), 5);
  EXPECT_EQ(linear[0].time, -1.0f);
  EXPECT_EQ(linear[4].time, 2.0f);
  EXPECT_EQ(linear[1].inTangent, 0.0f);
  EXPECT_EQ(linear[1].outTangent, 2.0f);
  EXPECT_EQ(linear[2].inTangent, 2.0f);
  EXPECT_EQ(linear[2].outTangent, -1.5f);
  EXPECT_EQ(linear[3].outTangent, 0.0f);
  struct Sample {
    float time, value;
  };
  for (const Sample& s : {Sample{0.25f, 0.5f}, Sample{0.75f, 0.625f}, Sample{-0.5f, 0}, Sample{1.5f, 0.25f},
                          Sample{-3, 0}, Sample{3, 0.25f}})
    EXPECT_NEAR(linear.Evaluate(s.time), s.value, 1e-4f) << "at " << s.time;
}

class DrapeCurveTest : public testing::GameTest {
 protected:
  DrapeCurveTest() {
    cylinder = Make<M_Cylinder>("M_Cylinder");
    level = Make<rulo::Level>("Level_01");
  }

  Rulo* BuiltRoll(const RollSetup& setup) {
    Rulo* roll = MakeRoll(*engine, setup, &level->Object());
    Frames(kRollBuildFrames + 2);
    return roll;
  }
  // Refreshes the curve and lets its routine run (it waits one frame before casting).
  void Refresh(Rulo& roll) {
    roll.RefreshCurve();
    Frames(1);
  }
  std::vector<float> Values(const Curve& curve) {
    std::vector<float> values;
    for (const Keyframe& key : curve.Keys())
      if (key.time >= 0 && key.time <= 1) values.push_back(key.value);
    return values;
  }

  M_Cylinder* cylinder = nullptr;
  rulo::Level* level = nullptr;
};

TEST_F(DrapeCurveTest, FlatBoardGivesZeroKeysAndPutsTheCylinderAboveTheStrip) {
  for (float depth : {0.1f, 0.25f}) {
    Rulo* roll = BuiltRoll({.depth = depth});
    Refresh(*roll);
    EXPECT_EQ(Values(roll->tempCurve), std::vector<float>(25, 0.0f));
    EXPECT_EQ(roll->curveDeform->GetCurve().Keys(), roll->tempCurve.Keys());
    EXPECT_NEAR(cylinder->Object().Position().z, depth + 0.51f, 1e-5f);
    EXPECT_TRUE(roll->MeshCollider->Enabled());
    engine->Destroy(&roll->Object());
    Frames(1);
  }
}

TEST_F(DrapeCurveTest, StripOverABoxLiesOnItsTopWidenedByOneKeyEachSide) {
  // Strip 6 long along world Y, rolled end (t = 0) at y = +3; the box covers y -1..1, top at 0.5.
  Rulo* roll = BuiltRoll({.position = {0, 0, 0.1f}, .size = {2, 6}});
  GameObject* box = engine->CreateObject("Box");
  box->SetPosition({0, 0, 0.25f});
  box->AddComponent<BoxCollider>()->size = {3, 2, 0.5f};
  Refresh(*roll);

  const std::vector<float> values = Values(roll->tempCurve);
  ASSERT_EQ(values.size(), 25u);
  for (int j = 0; j < 25; ++j) {
    const float t = j * 0.04f;
    const float y = 3 - 6 * t;
    const bool over = y >= -1 && y <= 1;
    const bool beside = (j == 8 || j == 17);
    // The picture face (at z 0.1 + lift) just clears the box's top: the slab's back sinks into it.
    EXPECT_NEAR(values[j], over || beside ? 0.41f : 0.0f, 1e-4f) << "key " << j << " at y " << y;
  }
  EXPECT_NEAR(cylinder->Object().Position().z, 0.5f + 0.1f + 0.51f, 1e-4f);
  // The modifier lifts the strip by those heights: flat outside, linear between keys.
  EXPECT_NEAR(roll->curveDeform->GetCurve().Evaluate(0.5f), 0.41f, 1e-4f);
  EXPECT_NEAR(roll->curveDeform->GetCurve().Evaluate(0.3f), 0.41f * 0.5f, 1e-3f);
  EXPECT_NEAR(roll->curveDeform->GetCurve().Evaluate(1.5f), 0.0f, 1e-6f);
}

TEST_F(DrapeCurveTest, RollDoesNotSeeItselfAndSeesRollsBelow) {
  Rulo* below = BuiltRoll({.name = "Rulo_0", .position = {0, 0, 0.1f}, .size = {2, 6}});
  // Unrolled flat: the reference node at the unrolled end.
  below->OffsetReferans->SetLocalPosition(below->BoundMax->LocalPosition());
  below->bendModifier->SetOffset({-below->BoundMax->LocalPosition().z, -0.18f, 0});
  Frames(1);
  below->RefreshBounds();
  // Across it, turned a quarter: its middle keys lift its face a hundredth above the strip below's (z 0.1).
  Rulo* above = BuiltRoll({.name = "Rulo_1", .position = {0, 0, 0.1f}, .degreesZ = 90, .size = {2, 6}});
  Refresh(*above);
  const std::vector<float> values = Values(above->tempCurve);
  EXPECT_NEAR(values[12], 0.01f, 1e-4f);
  EXPECT_NEAR(values[0], 0.0f, 1e-6f);
  EXPECT_TRUE(above->MeshCollider->Enabled());
}

TEST_F(DrapeCurveTest, TwoRefreshesInOneFrameSampleOnce) {
  // The second refresh replaces the first, which would otherwise switch the roll's collider back on
  // under it and add a second set of keys to the same curve.
  Rulo* roll = BuiltRoll({.position = {0, 0, 0.1f}, .size = {2, 6}});
  roll->RefreshCurve();
  roll->RefreshCurve();
  Frames(2);
  EXPECT_EQ(roll->tempCurve.Keys().size(), 27u);  // 25 samples and the two flat ends
  EXPECT_EQ(Values(roll->tempCurve), std::vector<float>(25, 0.0f));
  EXPECT_TRUE(roll->MeshCollider->Enabled());
}

TEST_F(DrapeCurveTest, OpenRollKeepsItsCurve) {
  Rulo* roll = BuiltRoll({});
  GameObject* box = engine->CreateObject("Box");
  box->AddComponent<BoxCollider>()->size = {3, 3, 1};
  Refresh(*roll);
  const std::vector<Keyframe> keys = roll->tempCurve.Keys();
  const Vec3 cylinderAt = cylinder->Object().Position();
  box->SetPosition({0, 0, 2});
  roll->IsOpen = true;
  Refresh(*roll);
  EXPECT_EQ(roll->tempCurve.Keys(), keys);
  EXPECT_EQ(roll->curveDeform->GetCurve().Keys(), keys);
  EXPECT_EQ(cylinder->Object().Position(), cylinderAt);
  EXPECT_TRUE(roll->MeshCollider->Enabled());
}

}  // namespace
}  // namespace rulo
