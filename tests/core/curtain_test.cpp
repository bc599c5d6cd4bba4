/*
 * Checks when the loading curtain covers the view and which colours it and the floor take. The
 * fixture builds a small scene by hand; the tests then raise OnGameReady to lower the curtain,
 * call On() to raise it, and advance time to watch the cylinder slide. It enters from x = 30,
 * covers at 0 and leaves towards -30, and its container is switched off once it is gone. Holds can
 * delay the lowering.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "core/game_fixture.h"
#include "core/m_color.h"
#include "core/m_level_loading.h"
#include "core/m_observer.h"
#include "platform/render/render.h"
#include "stage/floor_color_change.h"

namespace rulo {
namespace {

using testing::GameTest;

const Color kColors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};

class CurtainTest : public GameTest {
 protected:
  CurtainTest() {
    engine->CreateObject("M_Color")->AddComponent<M_Color>()->FloorAndLoadingColors.assign(std::begin(kColors),
                                                                                            std::end(kColors));
    cont = engine->CreateObject("LevelLoadingCont");
    // Starts hidden, so a container found active was switched on by the curtain itself.
    cont->SetActive(false);
    cylinder = engine->CreateObject("Cylinder", cont);
    auto* renderer = cylinder->AddComponent<MeshRenderer>();
    renderer->materials.push_back(curtainMaterial);
    // The handles are filled in during creation, because the first test expects the curtain up
    // before a single frame has run.
    curtain = Make<M_LevelLoading>("M_LevelLoading", [&](M_LevelLoading& m) {
      m.LevelLoadingCont = Handle<GameObject>(cont);
      m.LevelLoadingCylinderCont = Handle<GameObject>(cylinder);
      m.CylinderMeshrRenderer = Handle<MeshRenderer>(renderer);
    });
    auto* floor = engine->CreateObject("Floor")->AddComponent<MeshRenderer>();
    floor->materials.push_back(floorMaterial);
    Make<FloorColorChange>("FloorColor", [&](FloorColorChange& f) { f.FloorRenderer = Handle<MeshRenderer>(floor); });
  }

  // Shared with the renderers, so the tests can read here the colour that the game code sets.
  std::shared_ptr<Material> curtainMaterial = std::make_shared<Material>();
  std::shared_ptr<Material> floorMaterial = std::make_shared<Material>();
  GameObject* cont = nullptr;
  GameObject* cylinder = nullptr;
  M_LevelLoading* curtain = nullptr;
};

TEST_F(CurtainTest, CoversTheViewFromCreationUntilTheFirstGameReady) {
  EXPECT_TRUE(cont->ActiveSelf());
  EXPECT_EQ(cylinder->LocalScale(), Vec3(30, 30, 30));
  EXPECT_EQ(cylinder->LocalPosition(), Vec3(0, 0, 0));
  Advance(1);
  EXPECT_TRUE(cont->ActiveSelf());
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Advance(0.3f);
  EXPECT_TRUE(cont->ActiveSelf());  // still sliding away
  Advance(0.3f);
  EXPECT_FALSE(cont->ActiveSelf());
  EXPECT_NEAR(cylinder->LocalPosition().x, -30, 1e-4);
}

TEST_F(CurtainTest, RisingAtLaunchSlidesInAgainFromTheRight) {
  Frames(1);
  curtain->On();  // the first level's creation at launch
  EXPECT_EQ(cylinder->LocalPosition(), Vec3(30, 0, 0));
  Advance(0.6f);
  EXPECT_NEAR(cylinder->LocalPosition().x, 0, 1e-4);
  EXPECT_TRUE(cont->ActiveSelf());
}

// The new board's build and the camera's glide back stay behind the curtain; a hold that never settles keeps it
// no longer than kMostHoldSeconds, and once every hold is stopped the curtain lowers at GameReady.
TEST_F(CurtainTest, LoweringWaitsUntilWhatHoldsItHasSettled) {
  bool unsettled = true;
  // Only the addresses matter: each one identifies a hold, and StopHolding must be given the same
  // one.
  const int owner = 0, stuck = 0;
  M_LevelLoading::HoldWhile(&owner, [&unsettled] { return unsettled; });
  Frames(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Advance(1);
  EXPECT_EQ(cylinder->LocalPosition(), Vec3(0, 0, 0));
  unsettled = false;
  Advance(0.6f);
  EXPECT_FALSE(cont->ActiveSelf());

  curtain->On();
  Advance(0.6f);
  M_LevelLoading::HoldWhile(&stuck, [] { return true; });
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Advance(M_LevelLoading::kMostHoldSeconds - 0.1f);
  EXPECT_TRUE(cont->ActiveSelf());
  EXPECT_EQ(cylinder->LocalPosition(), Vec3(0, 0, 0));
  // The last 0.1 s of the longest hold plus 0.6 s for the slide.
  Advance(0.7f);
  EXPECT_FALSE(cont->ActiveSelf());
  // Holds belong to the class, not to this curtain, and the owner's refers to a local variable, so
  // both must be stopped before the test ends.
  M_LevelLoading::StopHolding(&stuck);
  M_LevelLoading::StopHolding(&owner);

  curtain->On();
  Advance(0.6f);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Advance(0.6f);
  EXPECT_FALSE(cont->ActiveSelf()) << "no hold left";
}

TEST_F(CurtainTest, RisingSlidesInFromTheRightAndStaysUp) {
  Frames(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Advance(0.6f);
  curtain->On();
  EXPECT_TRUE(cont->ActiveSelf());
  EXPECT_EQ(cylinder->LocalPosition(), Vec3(30, 0, 0));
  Advance(0.6f);
  EXPECT_NEAR(cylinder->LocalPosition().x, 0, 1e-4);
  EXPECT_TRUE(cont->ActiveSelf());
}

TEST_F(CurtainTest, LoweringThenRisingAtOnceLeavesTheCurtainUp) {
  Frames(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  Frames(3);
  curtain->On();
  // Longer than a whole slide, so a lowering still at work would have hidden the container by now.
  Advance(1);
  EXPECT_TRUE(cont->ActiveSelf());
  EXPECT_NEAR(cylinder->LocalPosition().x, 0, 1e-4);
}

TEST_F(CurtainTest, TheCurtainTakesTheColourAfterTheFloorColour) {
  struct Case {
    int levelNumber;
    int floorIndex;
    int curtainIndex;
  };
  // The floor index is the level number modulo 3, wrapped to stay positive, and the curtain takes
  // the next colour. Level 2 gives floor 2 and wraps the curtain to 0. Level -1 gives 2, where the
  // plain % operator would give -1. INT_MAX leaves 1, so the curtain gets 2; adding 1 to the level
  // number itself would overflow.
  const Case cases[] = {{0, 0, 1}, {4, 1, 2}, {2, 2, 0}, {-1, 2, 0}, {INT_MAX, 1, 2}};
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelNumber);
    prefs->SetInt("LevelNumber", c.levelNumber);
    M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
    curtain->On();
    // No frame runs before these checks, so the calls above must set the colours at once.
    EXPECT_EQ(floorMaterial->color, kColors[c.floorIndex]);
    EXPECT_EQ(curtainMaterial->color, kColors[c.curtainIndex]);
  }
}

TEST_F(CurtainTest, AHiddenFloorIgnoresGameReadyUntilShownAgain) {
  Frames(1);
  // This object carries the FloorColorChange component; the renderer sits on "Floor", which stays
  // active.
  GameObject* floor = engine->Find("FloorColor");
  floor->SetActive(false);
  prefs->SetInt("LevelNumber", 1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_EQ(floorMaterial->color, Color());
  floor->SetActive(true);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_EQ(floorMaterial->color, kColors[1]);
}

}  // namespace
}  // namespace rulo
