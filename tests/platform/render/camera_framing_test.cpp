#include "platform/render/camera_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

struct FramingCase {
  const char* name;
  std::vector<Vec3> targets;
  float fov;
  float aspect;
  FramingMargins margins;
  Vec3 expectedPosition;
};

// Unrotated: the camera looks down -Z, so it stands above the targets.
TEST(FrameTargetsTest, UnrotatedPositions) {
  const std::vector<FramingCase> cases = {
      // tan(45) = 1: the cones reach 3 units out at the plane 3 below; width 14 wins over height 6.
      {"wide pair", {{-4, 0, 0}, {4, 0, 0}}, 90, 1, {}, {0, 0, 4}},
      // The lower target sets the plane; the higher one's wider cone decides, and the camera ends
      // on that target's apex.
      {"stacked", {{0, 0, 2}, {0, 0, 0}}, 90, 1, {}, {0, 0, 2}},
      // A right margin widens the span to one side and moves the centre by half of it.
      {"right margin", {{-4, 0, 0}, {4, 0, 0}}, 90, 1, {0, 2, 0, 0}, {1, 0, 5}},
      // Up and down margins work on y; the height now decides the distance.
      {"tall margins", {{0, -1, 0}, {0, 1, 0}}, 90, 1, {0, 0, 6, 2}, {0, 2, 5}},
      // A narrow screen: the horizontal half angle is atan(tan(45) * 0.5).
      {"narrow screen", {{-4, 0, 0}, {4, 0, 0}}, 90, 0.5f, {}, {0, 0, 8}},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pose = FrameTargets(c.targets, {0, 0, 0}, c.fov, c.aspect, c.margins);
    ASSERT_TRUE(pose.has_value());
    ExpectNear(pose->position, c.expectedPosition);
    EXPECT_NEAR(std::abs(glm::dot(pose->rotation, Quat(1, 0, 0, 0))), 1, kEps);
  }
}

TEST(FrameTargetsTest, NoTargetsGiveNoPose) { EXPECT_FALSE(FrameTargets({}, {30, 0, 0}, 60, 1, {}).has_value()); }

// Whatever the angles, every target lies in front of the camera and inside the view, and the framing
// is tight: some target touches an edge of the view.
TEST(FrameTargetsTest, RotatedFramingKeepsEveryTargetInViewAndTouchesAnEdge) {
  const std::vector<Vec3> targets = {{-2.3f, -3.3f, 0}, {2.3f, -3.3f, 0}, {-2.3f, 3.3f, 0.5f}, {2.3f, 3.3f, 0}, {0, 1, 1.5f}};
  const float fov = 60, aspect = 540.0f / 960.0f;
  const float tanV = std::tan(glm::radians(fov / 2)), tanH = tanV * aspect;
  for (Vec3 angles : {Vec3{0, 0, 0}, Vec3{20, 0, 0}, Vec3{35, 15, 0}, Vec3{-25, 40, 10}, Vec3{60, -30, 5}}) {
    SCOPED_TRACE(::testing::Message() << "angles " << angles.x << " " << angles.y << " " << angles.z);
    const auto pose = FrameTargets(targets, angles, fov, aspect, {});
    ASSERT_TRUE(pose.has_value());
    float tightest = 1e9f;
    for (const Vec3& t : targets) {
      const Vec3 local = glm::inverse(pose->rotation) * (t - pose->position);
      ASSERT_LT(local.z, -kFramingPlaneOffset + kEps) << "target behind or too near the camera";
      const float depth = -local.z;
      const float slackX = tanH - std::abs(local.x) / depth, slackY = tanV - std::abs(local.y) / depth;
      EXPECT_GE(slackX, -kEps);
      EXPECT_GE(slackY, -kEps);
      tightest = std::min({tightest, slackX, slackY});
    }
    EXPECT_NEAR(tightest, 0, 1e-3f);
  }
}

class CameraFramingTest : public ::testing::Test {
 protected:
  GameObject* Target(Vec3 position) {
    GameObject* t = engine.CreateObject("target");
    t->SetPosition(position);
    framing->targets.emplace_back(t);
    return t;
  }
  Engine engine;
  GameObject* cameraObject = engine.CreateObject("camera");
  Camera* camera = cameraObject->AddComponent<Camera>();
  CameraFraming* framing = cameraObject->AddComponent<CameraFraming>();
};

TEST_F(CameraFramingTest, UsesItsCameraAndLeavesOutHiddenAndDestroyedTargets) {
  engine.Screen().width = 500;
  engine.Screen().height = 1000;
  camera->fieldOfView = 90;
  framing->pitch = 20;
  Target({-1, 0, 0});
  Target({1, 0, 0});
  Target({50, 0, 0})->SetActive(false);
  engine.Destroy(Target({-50, 0, 0}));
  engine.Step(1.0f / 60);

  const std::vector<Vec3> shown = {{-1, 0, 0}, {1, 0, 0}};
  const auto expected = FrameTargets(shown, {20, 0, 0}, 90, 0.5f, {});
  ASSERT_TRUE(expected.has_value());
  const PositionAndRotation pose = framing->TargetPositionAndRotation();
  ExpectNear(pose.position, expected->position);
  EXPECT_NEAR(std::abs(glm::dot(pose.rotation, expected->rotation)), 1, kEps);
}

TEST_F(CameraFramingTest, WithoutTargetsTheCameraStaysWhereItIs) {
  cameraObject->SetPosition({1, 2, 3});
  framing->pitch = 30;
  const PositionAndRotation pose = framing->TargetPositionAndRotation();
  ExpectNear(pose.position, {1, 2, 3});
  EXPECT_NEAR(std::abs(glm::dot(pose.rotation, QuatFromEuler({30, 0, 0}))), 1, kEps);
}

}  // namespace
}  // namespace rulo
