// The completion reveal on a built level: what the picture, the silhouette, the stage cylinder, the
// particles, the haptic and the rolls do at the reveal's key times.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures/rolls/roll_fixture.h"
#include "puzzle/full_sprite_cont.h"
#include "rulo_board.h"
#include "stage/m_cylinder.h"
#include "stage/m_particle.h"

namespace rulo::testing {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, float eps, const std::string& what) {
  EXPECT_NEAR(glm::length(actual - expected), 0, eps)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

void ExpectRotation(const GameObject& object, Vec3 euler, const std::string& what) {
  EXPECT_NEAR(std::abs(glm::dot(object.LocalRotation(), QuatFromEuler(euler))), 1, 2e-4f) << what;
}

// Builds a finished two-roll level with its stage objects, then lets a test fire the completion
// event and step to chosen times after it.
class RevealTest : public RuloBoardTest {
 protected:
  // Not zero, so that the silhouette's heights prove to be measured from the cylinder: 1.7 and 2.7
  // instead of 1 and 2.
  static constexpr float kCylinderZ = 0.7f;

  void SetUp() override {
    engine->SetLayerName(9, "FullSpriteCont");
    M_Cylinder::II.Reset();
    M_Particle::II.Reset();
    GameObject* cylinder = Make<M_Cylinder>("M_Cylinder")->Cylinder.Get();
    cylinder->SetPosition({0, 0, kCylinderZ});
    particles = engine->CreateObject("LevelCompleteParticle");
    Make<M_Particle>("M_Particle", [&](M_Particle& p) { p.LevelCompleteParticle = Handle<GameObject>(particles); });

    Level* level = MakeLevel({{"A", {0, 0}, 0}, {"B", {0, -0.8f}, 90}});
    GameObject& root = level->Object();
    GameObject* siluetCont = engine->CreateObject("SiluetCont", &root);
    siluetCont->SetPosition({0, 8, 0});
    GameObject* target = engine->CreateObject("SiluetTarget", siluetCont);
    GameObject* siluet = engine->CreateObject("Siluet", siluetCont);
    GameObject* shadow = engine->CreateObject("Shadow", siluet);
    level->SiluetCont = Handle<GameObject>(siluetCont);
    level->SiluetTarget = Handle<GameObject>(target);
    level->SiluetSpriteRenderer = Handle<SpriteRenderer>(siluet->AddComponent<SpriteRenderer>());
    shadowSprite = shadow->AddComponent<SpriteRenderer>();

    picture = MakePicture(*engine, {0.5f, 0, 0.2f}, {0, 0, 0}, {4, 6}, &root);
    // The reveal's scales are absolute, whatever the template's scale.
    picture->Object().SetLocalScale({2, 2, 2});
    BuildRolls();
    // BuildRolls waits for the rolls; these extra frames let the picture finish too. If it has
    // not, the failed ASSERT keeps the test body from running.
    Frames(kRollBuildFrames);
    ASSERT_TRUE(picture->PictureRenderer);
    StartPlay();
    HapticLog().Clear();
  }
  void TearDown() override {
    M_Cylinder::II.Reset();
    M_Particle::II.Reset();
  }

  // Steps until this many seconds have passed since the completion.
  // Keeps the peaks of the picture's thickness and height on the way.
  void At(float seconds) {
    // Times must be asked for in rising order, as one that has passed runs no frame. Steps are
    // whole frames, so the loop can stop up to one frame late.
    while (engine->Time().time < completedAt + seconds) {
      Frames(1);
      peakThickness = std::max(peakThickness, Picture().LocalScale().y);
      peakHeight = std::max(peakHeight, Picture().LocalPosition().z);
    }
  }
  // Raises the event directly, with the flag set first as a level does. The level's own
  // half-second delay is skipped, so the times count from the event itself.
  void Complete() {
    completedAt = engine->Time().time;
    M_Observer::IsGameComplete = true;
    M_Observer::OnGameComplete.Raise();
  }
  GameObject& Picture() { return picture->Object(); }
  GameObject& SiluetCont() { return *CurrentLevel()->SiluetCont; }
  GameObject& Cylinder() { return *M_Cylinder::I()->Cylinder; }
  bool RollsLive() {
    return std::all_of(Control()->AllRulo.begin(), Control()->AllRulo.end(), [](const Handle<Rulo>& r) {
      return r->deformHost->Enabled() && r->MeshCollider->Enabled();
    });
  }
  // Not the negation of RollsLive: a roll with its host off and its collider on fails both. An
  // empty list would pass both, so the test first asserts that there are two rolls.
  bool RollsFrozen() {
    return std::none_of(Control()->AllRulo.begin(), Control()->AllRulo.end(), [](const Handle<Rulo>& r) {
      return r->deformHost->Enabled() || r->MeshCollider->Enabled();
    });
  }

  FullSpriteCont* picture = nullptr;
  GameObject* particles = nullptr;
  SpriteRenderer* shadowSprite = nullptr;
  float completedAt = 0;
  float peakThickness = 0;
  float peakHeight = -1e9f;
};

TEST_F(RevealTest, KeyTimesOfTheReveal) {
  const Vec3 pictureWorld = Picture().Position();
  Complete();
  // At once: shown, and on the landing point, where it stood.
  EXPECT_TRUE(picture->PictureRenderer->Enabled());
  EXPECT_EQ(Picture().Parent(), CurrentLevel()->SiluetTarget.Get());
  ExpectNear(Picture().Position(), pictureWorld, 1e-4f, "picture keeps its world position");
  ASSERT_EQ(Control()->AllRulo.size(), 2u);

  struct Moment {
    float seconds;
    std::function<void()> check;
  };
  const Moment moments[] = {
      {0.3f, [&] {
         EXPECT_GT(Picture().LocalScale().y, 2);  // swelling towards 6
         EXPECT_FALSE(particles->ActiveSelf());
         EXPECT_TRUE(OneShots().empty());
       }},
      {0.54f, [&] {
         // The peak is compared because the picture may already be shrinking towards 0.5 at this
         // time.
         EXPECT_NEAR(peakThickness, 6, 0.05f);
         EXPECT_TRUE(particles->ActiveSelf());
         EXPECT_EQ(OneShots(), std::vector<HapticType>{HapticType::Success});
       }},
      {0.8f, [&] { ExpectNear(Picture().LocalScale(), {1, 0.5f, 1}, 1e-3f, "settled"); }},
      {1.02f, [&] { EXPECT_NEAR(SiluetCont().Position().z, kCylinderZ + 1, 1e-3f); }},
      {1.7f, [&] { EXPECT_TRUE(RollsLive()); }},
      {1.85f, [&] {  // three chained waits, each ending on a frame
         // Each wait may end up to a frame late, 3/60 = 0.05 s together, so the rolls, still live
         // at 1.7 s, get until 1.85 s to freeze.
         EXPECT_TRUE(RollsFrozen());
         EXPECT_LT(peakHeight, 1);  // the flight has only begun
       }},
      {2.04f, [&] { ExpectNear(Cylinder().LocalScale(), {50, 50, 50}, 1e-3f, "cylinder grown"); }},
      {2.4f, [&] {
         EXPECT_NEAR(peakHeight, 4, 0.02f);  // the top of the flight
         // The particles are off at 0.3 s and on at 0.54 s, so their two seconds end by about 2.54
         // s, before the check at 2.8 s.
         EXPECT_TRUE(particles->ActiveSelf());
       }},
      {2.8f, [&] {
         // Zero is local to SiluetTarget, the picture's parent since the completion.
         ExpectNear(Picture().LocalPosition(), {0, 0, 0}, 1e-3f, "landed");
         EXPECT_NEAR(SiluetCont().Position().z, kCylinderZ + 2, 1e-3f);
         EXPECT_FLOAT_EQ(CurrentLevel()->SiluetSpriteRenderer->color.a, 0);
         EXPECT_FLOAT_EQ(shadowSprite->color.a, 0);
         EXPECT_FALSE(particles->ActiveSelf());  // two seconds after they started
       }},
      {3.3f, [&] {
         // The 90 about X comes from the build and stays through the sway. From 10 to -10 takes 3
         // s and back another 3 s, so 9.3 s shows this pose again.
         ExpectRotation(Picture(), {90, 10, 0}, "picture sway start");
         ExpectRotation(SiluetCont(), {0, 5, 0}, "silhouette sway start");
       }},
      {6.3f, [&] {
         ExpectRotation(Picture(), {90, -10, 0}, "picture sway other side");
         ExpectRotation(SiluetCont(), {0, -5, 0}, "silhouette sway other side");
       }},
      {9.3f, [&] { ExpectRotation(Picture(), {90, 10, 0}, "picture sways on"); }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(::testing::Message() << "at " << m.seconds << " s");
    At(m.seconds);
    m.check();
  }
  EXPECT_TRUE(RollsFrozen());

  // The sways end silently with the level.
  const Handle<GameObject> pictureObject(&Picture());
  // The picture hangs below the level through SiluetTarget and goes with it. The extra second
  // gives a leftover sway time to touch the destroyed object.
  engine->Destroy(levelObject.Get());
  Advance(1);
  EXPECT_FALSE(pictureObject);
}

}  // namespace
}  // namespace rulo::testing
