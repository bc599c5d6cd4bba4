/*
 * Checks the smoothing function SmoothDamp on its own, then the M_Camera manager whose framing
 * values glide between presets, then the reading of those presets from JSON. In the manager tests
 * PresetIndex picks the preset, the framing's values move towards it frame by frame, and the
 * camera object is put on the resulting pose. The complete and ready events change the index and
 * move the framed area over time, so their tests depend on how far the clock has advanced between
 * the two events.
 */
#include "stage/m_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "../core/game_fixture.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

#include <unistd.h>

namespace rulo {
namespace {

// The preset switch test multiplies a velocity by this to bound one frame's movement, so it has to
// equal the step of Frames(1).
constexpr float kFrame = 1.0f / 60;

// A smoothing time of 0 counts as 0.0001 s: no division by zero, and the value is there in one frame.
TEST(SmoothDampTest, ZeroSmoothingTimeLandsOnTheTargetWithinTheFrame) {
  // Zero, a negative time and a positive time below the 0.0001 s floor must all behave alike.
  for (float smoothTime : {0.0f, -1.0f, 0.00001f}) {
    float velocity = 3;
    const float result = SmoothDamp(10, 40, velocity, smoothTime, kFrame);
    EXPECT_NEAR(result, 40, 0.005f) << smoothTime;
    EXPECT_TRUE(std::isfinite(velocity)) << smoothTime;
    // The second call starts from the velocity the first one wrote back, so a velocity blown up by
    // the tiny smoothing time would throw the value off the target here.
    EXPECT_NEAR(SmoothDamp(result, 40, velocity, smoothTime, kFrame), 40, 1e-4f) << smoothTime;
  }
}

TEST(SmoothDampTest, ApproachesWithoutPassingTheTarget) {
  struct Case {
    float current, target, velocity;
  };
  // The last two cases already move fast towards the target: at 500 a second the 40 units would
  // take 0.08 s, well inside the 0.19 s smoothing time, so a plain spring could shoot past.
  for (const Case c : {Case{0, 40, 0}, Case{40, 0, 0}, Case{0, 40, 500}, Case{5, -5, -200}}) {
    SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target << " v " << c.velocity);
    float value = c.current, velocity = c.velocity;
    // 120 frames are 2 s, about ten smoothing times, enough to settle within 0.01.
    for (int i = 0; i < 120; ++i) {
      value = SmoothDamp(value, c.target, velocity, 0.19f, kFrame);
      ASSERT_TRUE(std::isfinite(value));
      if (c.target > c.current)
        ASSERT_LE(value, c.target);
      else
        ASSERT_GE(value, c.target);
    }
    EXPECT_NEAR(value, c.target, 0.01f);
  }
}

// With a step of 0, working out the velocity by dividing by the step would give NaN or infinity.
TEST(SmoothDampTest, NoTimePassingChangesNothing) {
  float velocity = 12;
  EXPECT_FLOAT_EQ(SmoothDamp(3, 10, velocity, 0.19f, 0), 3);
  EXPECT_FLOAT_EQ(velocity, 12);
}

// Frames a rectangle 4 wide and 6 high, centred on CameraTargetCont. The corners are its children,
// so moving that one object moves the whole framed area.
class MCameraTest : public testing::GameTest {
 protected:
  MCameraTest() {
    GameObject* cameraObject = engine->CreateObject("Main Camera");
    cameraObject->AddComponent<Camera>();
    framing = cameraObject->AddComponent<CameraFraming>();
    targetCont = engine->CreateObject("CameraTargetCont");
    for (Vec3 corner : {Vec3{-2, -3, 0}, Vec3{2, -3, 0}, Vec3{-2, 3, 0}, Vec3{2, 3, 0}}) {
      GameObject* t = engine->CreateObject("corner", targetCont);
      t->SetLocalPosition(corner);
      framing->targets.emplace_back(t);
    }
    camera = Make<M_Camera>("M_Camera", [&](M_Camera& c) {
      // Index 0 is play and index 1 is reveal. The two differ in pitch, so a glide between them
      // can be followed in that single value.
      c.Presets = {FramingPreset{.Name = "Play", .Pitch = 0}, FramingPreset{.Name = "Reveal", .Pitch = 40}};
      c.CameraFraming = Handle<CameraFraming>(framing);
      c.CameraTargetCont = Handle<GameObject>(targetCont);
    });
  }
  // The slot is static and outlives the test's engine, so a manager left in it would carry over
  // into the next test.
  ~MCameraTest() override { M_Camera::II.Reset(); }

  CameraFraming* framing = nullptr;
  GameObject* targetCont = nullptr;
  M_Camera* camera = nullptr;
};

TEST_F(MCameraTest, PlacesTheCameraOnTheFramingPoseEveryFrame) {
  targetCont->SetPosition({0, 5, 0});
  Frames(1);
  const PositionAndRotation expected = framing->TargetPositionAndRotation();
  const GameObject& cameraObject = framing->Object();
  EXPECT_NEAR(glm::length(cameraObject.Position() - expected.position), 0, 1e-4f);
  EXPECT_NEAR(glm::length(camera->targetPositionAndRotation.position - expected.position), 0, 1e-4f);
  EXPECT_NEAR(cameraObject.Position().y, 5, 1e-3f);  // unrotated: straight above the framed area
}

TEST_F(MCameraTest, PresetSwitchMidGlideCarriesOnFromTheCurrentValueAndVelocity) {
  camera->PresetIndex = 1;
  Frames(6);
  const float pitchMidGlide = framing->pitch;
  const float velocityMidGlide = camera->velA;
  ASSERT_GT(pitchMidGlide, 1);
  ASSERT_LT(pitchMidGlide, 39);
  ASSERT_GT(velocityMidGlide, 0);

  camera->PresetIndex = 0;
  Frames(1);
  // Still rising for a moment: the velocity towards the old preset was kept, not reset.
  EXPECT_GT(framing->pitch, pitchMidGlide);
  // The pull is now back towards 0, so one frame can cover no more than the old velocity would
  // have: that gives the upper bound.
  EXPECT_LT(framing->pitch, pitchMidGlide + velocityMidGlide * kFrame + 1e-3f);
  EXPECT_LT(camera->velA, velocityMidGlide);
  Advance(2);
  EXPECT_NEAR(framing->pitch, 0, 0.01f);
}

TEST_F(MCameraTest, CompleteThenReadyWithinTheRevealWaitStillEndsOnTheRevealFraming) {
  M_Observer::OnGameComplete.Raise();
  Advance(1);
  M_Observer::OnGameReady.Raise();
  EXPECT_EQ(camera->PresetIndex, 0);
  Advance(0.7f);
  EXPECT_EQ(camera->PresetIndex, 0);
  Advance(0.1f);  // past 1.75 s from the completion
  EXPECT_EQ(camera->PresetIndex, 1);
  Advance(1.1f);
  EXPECT_NEAR(glm::length(targetCont->Position() - Vec3(0, 15, 0)), 0, 1e-3f);
  // One more second shows that the earlier ready has no move left that would pull the area down
  // again.
  Advance(1);
  EXPECT_NEAR(glm::length(targetCont->Position() - Vec3(0, 15, 0)), 0, 1e-3f);
}

// Here ready comes at 2 s, after the 1.75 s wait, and the outcome is the reverse of the test
// above: the ready wins over the reveal move already running.
TEST_F(MCameraTest, ReadyDuringTheRevealMoveTakesTheFramedAreaBackForGood) {
  M_Observer::OnGameComplete.Raise();
  Advance(2);  // the reveal move is half way
  ASSERT_GT(targetCont->Position().y, 1);
  M_Observer::OnGameReady.Raise();
  Advance(1.5f);  // past the end of both moves
  EXPECT_NEAR(glm::length(targetCont->Position()), 0, 1e-3f);
  EXPECT_EQ(camera->PresetIndex, 0);
}

TEST_F(MCameraTest, PresetIndexOutsideThePresetsIsReportedOnceAndLeavesTheCamera) {
  Frames(1);
  const Vec3 before = framing->Object().Position();
  camera->PresetIndex = 2;
  // Moves the framed area, so that a camera still being placed would visibly leave its old
  // position.
  targetCont->SetPosition({0, 9, 0});
  Frames(3);
  EXPECT_EQ(framing->Object().Position(), before);
  int errors = 0;
  for (const auto& line : logLines) errors += line.find("PresetIndex 2 is outside the 2 presets") != std::string::npos;
  // The bad index is met in three frames but logged once, so the log is not flooded.
  EXPECT_EQ(errors, 1);
}

// Presets are plain records inside the manager's data; a mistyped key names the place.
class PresetDataTest : public testing::GameTest {
 protected:
  // Wraps the given preset array in a one-component M_Camera template and loads it from disk. The
  // directory name holds the process id, so test processes running side by side do not overwrite
  // each other's file.
  std::shared_ptr<Template> Load(const std::string& presets) {
    const auto dir = std::filesystem::temp_directory_path() / ("rulo_m_camera_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "camera.json") << R"({"name": "M_Camera", "components": [{"type": "M_Camera", "Presets": )"
                                       << presets << "}]}";
    engine->Service<Content>().SetRoot(dir.string());
    return engine->Service<Content>().LoadTemplate("camera.json");
  }
};

TEST_F(PresetDataTest, ReadsPresetsWithDefaultsAndRefusesUnknownKeys) {
  const auto t = Load(R"([{"Name": "Play", "Pitch": 20, "PaddingDown": 0.5}, {"Yaw": -5}])");
  M_Camera* camera = Instantiate(*engine, *t)->GetComponent<M_Camera>();
  ASSERT_EQ(camera->Presets.size(), 2u);
  EXPECT_EQ(camera->Presets[0].Name, "Play");
  EXPECT_FLOAT_EQ(camera->Presets[0].Pitch, 20);
  EXPECT_FLOAT_EQ(camera->Presets[0].PaddingDown, 0.5f);
  // The JSON leaves this field out, so the record keeps its default, as it does for the second
  // preset's Name.
  EXPECT_FLOAT_EQ(camera->Presets[0].MoveSmoothTime, 0.19f);
  EXPECT_EQ(camera->Presets[1].Name, "PresetName");
  EXPECT_FLOAT_EQ(camera->Presets[1].Yaw, -5);
  M_Camera::II.Reset();

  try {
    // Nothing is instantiated here: the error has to come from loading the template.
    Load(R"([{"Pitch": 20}, {"Ptich": 1}])");
    FAIL() << "a mistyped key was accepted";
  } catch (const ContentError& e) {
    // The path counts from zero, so Presets/1 is the second record, the one with the mistyped key.
    EXPECT_NE(std::string(e.what()).find("camera.json: /components/0/Presets/1/Ptich: expected a field of FramingPreset"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(PresetDataTest, TooFewPresetsIsReportedWhenCreated) {
  Instantiate(*engine, *Load(R"([{"Name": "Play"}])"));
  M_Camera::II.Reset();
  // Has to stop the test when it fails, since back() on an empty vector is undefined.
  ASSERT_FALSE(logLines.empty());
  EXPECT_NE(logLines.back().find("M_Camera needs a play and a reveal preset, has 1"), std::string::npos);
}

}  // namespace
}  // namespace rulo
