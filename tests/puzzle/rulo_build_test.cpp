// The roll's build: frame by frame from a picture strip to a deformable, rolled-up mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/game_fixture.h"
#include "fixtures/rolls/roll_fixture.h"
#include "platform/geometry/slicing.h"
#include "puzzle/level.h"
#include "puzzle/sliced_mesh_build.h"

namespace rulo {
namespace {

using testing::kRollBuildFrames;
using testing::MakeRoll;
using testing::RollSetup;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The same rotation, whichever sign the quaternions carry.
void ExpectSameRotation(Quat actual, Quat expected, const std::string& what) {
  // A dot product 1e-5 below 1 is a difference of about half a degree.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f) << what;
}

// Level() makes the level on its first call and returns the same object afterwards, so the rolls
// of a test share a parent that a probe's parent can be compared with.
class RuloBuildTest : public testing::GameTest {
 protected:
  GameObject* Level() {
    if (!level_) level_ = Make<rulo::Level>("Level_01");
    return &level_->Object();
  }
  Rulo* Roll(const RollSetup& setup) { return MakeRoll(*engine, setup, Level()); }

  rulo::Level* level_ = nullptr;
};

TEST_F(RuloBuildTest, EndsWherePlacedTurnedAboutItsOwnXWithPiecesGoneAndMarkersOnTheMeshCorners) {
  struct Case {
    Vec3 position;
    float degreesZ;
    Vec2 size;
  };
  for (const Case& c : {Case{{0, 0, 0.1f}, 0, {2, 6}}, Case{{1.5f, -2, 0.1f}, 90, {2, 4}},
                        Case{{-1, 0.5f, 0.2f}, 180, {1.5f, 5}}, Case{{0.3f, 0.7f, 0.1f}, 30, {2, 3}}}) {
    const std::string what = "at z angle " + std::to_string(c.degreesZ);
    Rulo* roll = Roll({.position = c.position, .degreesZ = c.degreesZ, .size = c.size});
    GameObject& object = roll->Object();
    const Quat before = object.Rotation();
    Frames(kRollBuildFrames + 1);

    ExpectNear(object.Position(), c.position, 1e-5f, what);
    // Turning on the right side means about the roll's own X, which for a strip at 30 or 90
    // degrees about Z is not the world's X.
    ExpectSameRotation(object.Rotation(), before * QuatAngleAxis(90, {1, 0, 0}), what);
    EXPECT_TRUE(object.GetComponentsInChildren<SliceableSprite>(true).empty()) << what;
    EXPECT_EQ(object.FindChild("Strip"), nullptr) << what;

    // Width along local X, length along local Z, thickness along local Y below the picture face.
    const Bounds bounds = roll->deformHost->Bounds();
    // The bounds are local, so placement and angle do not enter: size 2 by 6 gives x -1 to 1 and z
    // -3 to 3. They describe the flat strip, although the mesh shown is already rolled up.
    ExpectNear(bounds.min, {-c.size.x / 2, -roll->depth, -c.size.y / 2}, 1e-4f, what);
    ExpectNear(bounds.max, {c.size.x / 2, 0, c.size.y / 2}, 1e-4f, what);
    ASSERT_TRUE(roll->BoundMax && roll->BoundMin) << what;
    EXPECT_EQ(roll->BoundMax->Parent(), &object);
    ExpectNear(roll->BoundMax->LocalPosition(), bounds.max, 1e-4f, what);
    ExpectNear(roll->BoundMin->LocalPosition(), bounds.min, 1e-4f, what);
    engine->Destroy(&object);
    Frames(1);
  }
}

TEST_F(RuloBuildTest, FinishesClosedWithProbeMarkersAndHostInPlace) {
  Rulo* roll = Roll({.position = {0.5f, 1, 0.1f}, .degreesZ = 90});
  GameObject& object = roll->Object();
  Frames(1);
  EXPECT_FALSE(roll->OffsetReferans->Child(0)->ActiveSelf()) << "the authoring marker hides on the first frame";
  // With the frame above, this stops one short of the build's length, so the next frame must
  // finish it.
  Frames(kRollBuildFrames - 2);
  EXPECT_FALSE(roll->deformHost->Enabled()) << "the host is enabled only when the build ends";
  Frames(1);
  ASSERT_TRUE(roll->deformHost->Enabled());

  EXPECT_FALSE(roll->IsOpen);
  ExpectNear(roll->OffsetReferans->LocalPosition(), roll->BoundMin->LocalPosition(), 1e-6f, "rolled end");
  // BoundMin lies at minus half the length, so a strip 6 long has z -3 there and a bend offset of
  // 3 along x.
  ExpectNear(roll->bendModifier->Offset(), {-roll->BoundMin->LocalPosition().z, -0.18f, 0}, 1e-6f, "bend offset");
  ExpectNear(roll->BeginEulerAngles, object.EulerAngles(), 1e-4f, "rest pose");
  EXPECT_EQ(roll->MeshRenderer.Get(), object.GetComponent<MeshRenderer>());

  // The probe's parent belongs to the level and keeps the roll's pose of the build's end.
  ASSERT_TRUE(roll->calculatePoint);
  GameObject* probeParent = roll->calculatePoint->Parent();
  EXPECT_EQ(probeParent->Name(), "calculatePointParent");
  EXPECT_EQ(probeParent->Parent(), Level());
  ExpectNear(probeParent->Position(), object.Position(), 1e-5f, "probe parent position");
  ExpectSameRotation(probeParent->Rotation(), object.Rotation(), "probe parent rotation");
  // Five degrees lower the dot product by about 0.00095, far over the 1e-5 tolerance, so a probe
  // parent that turned along would be caught.
  object.Rotate({5, 0, 0});
  ExpectSameRotation(probeParent->Rotation(), QuatFromEuler(roll->BeginEulerAngles), "does not follow the roll");

  // From the host's first update on, the collider holds the deformed mesh the roll shows.
  Frames(2);
  ASSERT_TRUE(roll->deformHost->HasWorkingMesh());
  // Compares the mesh objects themselves: collider and filter must share the host's working mesh,
  // or picks would hit another shape than the one shown.
  EXPECT_EQ(roll->MeshCollider->GetMesh(), roll->deformHost->WorkingMesh());
  EXPECT_EQ(roll->MeshFilter->mesh, roll->deformHost->WorkingMesh());
}

TEST_F(RuloBuildTest, RolledUpStripStaysNearItsRolledEnd) {
  Rulo* roll = Roll({.position = {0, 0, 0.1f}, .size = {2, 6}});
  Frames(kRollBuildFrames + 3);
  // Fully rolled, nothing of the strip lies flat far from the rolled end (local min Z).
  const Mesh& shown = *roll->MeshFilter->mesh;
  float farthest = -1e9f;
  for (const Vec3& v : shown.vertices) farthest = std::max(farthest, v.z);
  // Lying flat, the strip would reach z 3; rolled up, it must stay below -1.5, within a quarter of
  // its 6 units from the end at -3.
  EXPECT_LT(farthest, -3 + 1.5f);
}

TEST_F(RuloBuildTest, CutsAreCentredOnTheRememberedPositionAndReachTenUnits) {
  const std::vector<float> offsets = sliced_mesh::CutOffsets();
  ASSERT_EQ(offsets.size(), 200u);
  EXPECT_EQ(offsets.front(), -10.0f);
  // 200 offsets from -10 in steps of 0.1 end at 9.9, not 10.
  EXPECT_NEAR(offsets.back(), 9.9f, 1e-3f);

  // A strip 24 units long: the cut band spans 20 units around where the strip stood.
  struct Case {
    float standsAtY;
    float longestPiece;  // the uncut end beyond the band
  };
  // The strip reaches from -12 to 12. At 0 the cuts run from -10 to 9.9 and leave 12 - 9.9 = 2.1
  // on top; at 5 they start at -5 and leave 7 below; at -3 they stop at 6.9 and leave 5.1 on top.
  for (const Case& c : {Case{0, 2.1f}, Case{5, 7}, Case{-3, 5.1f}}) {
    Rulo* roll = Roll({.position = {2, c.standsAtY, 0.1f}, .size = {1, 24}});
    GameObject& object = roll->Object();
    // MoveToOrigin takes the strip away from where it stood, so CutBands needs the returned pose
    // to centre the cuts.
    const sliced_mesh::BeginPose pose = sliced_mesh::MoveToOrigin(object);
    sliced_mesh::CutBands(object, pose);
    float longest = 0;
    for (SliceableSprite* piece : object.GetComponentsInChildren<SliceableSprite>()) {
      float low = 1e9f, high = -1e9f;
      for (Vec2 p : piece->Outline()) low = std::min(low, p.y), high = std::max(high, p.y);
      longest = std::max(longest, high - low);
    }
    EXPECT_NEAR(longest, c.longestPiece, 0.02f) << "standing at y " << c.standsAtY;
    engine->Destroy(&object);
    Frames(1);
  }
}

TEST_F(RuloBuildTest, VertexTurnMapsYToMinusZ) {
  // A turn of +90 degrees about X, which the finished roll carries, brings (1, 3, -2) back to (1,
  // 2, 3); together the two leave the picture where it was.
  EXPECT_EQ(sliced_mesh::TurnMinus90AboutX({1, 2, 3}), Vec3(1, 3, -2));
}

}  // namespace
}  // namespace rulo
