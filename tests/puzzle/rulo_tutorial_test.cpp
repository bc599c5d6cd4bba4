// The tutorial hand on a real tutorial roll: the roll's build attaches the game's hand template, the
// hand strokes the roll, and dismissing it stops it where it is, fades it and removes it.
#include "puzzle/rulo_tutorial.h"

#include <gtest/gtest.h>

#include "core/m_level.h"
#include "core/m_prefab.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "rulo_board.h"

namespace rulo::testing {
namespace {

constexpr float kEps = 1e-4f;

class RuloTutorialTest : public RuloBoardTest {
 protected:
  void SetUp() override {
    M_Level::II.Reset();
    M_Prefab::II.Reset();
    prefs->SetInt("LevelNumber", 0);
    Make<M_Level>("M_Level");
    engine->Service<Content>().SetRoot(RULO_DEFAULT_CONTENT_DIR);
    auto hand = engine->Service<Content>().LoadTemplate("prefabs/RuloTutorial.json");
    Make<M_Prefab>("M_Prefab", [&](M_Prefab& p) { p.RuloTutorialPrefab = hand; });
    MakeLevel({{"A", {0, 0}, 0}, {"B", {0, -0.8f}, 90}});
    // Step until the roll's build has attached the hand, before the hand's own first frame.
    for (int i = 0; i < 30 && !Roll(0)->CurrentRuloTutorial; ++i) Frames(1);
    ASSERT_TRUE(Roll(0)->CurrentRuloTutorial) << "the tutorial roll got no hand";
  }
  void TearDown() override {
    M_Level::II.Reset();
    M_Prefab::II.Reset();
  }

  RuloTutorial& Hand() { return *Roll(0)->CurrentRuloTutorial; }
  GameObject& HandCont() { return *Hand().HandCont; }
  bool UpShown() { return Hand().HandUp->ActiveSelf(); }
  bool DownShown() { return Hand().HandDown->ActiveSelf(); }
  float HandZ() { return HandCont().LocalPosition().z; }
  // Steps until the hand's stroke direction flips; returns the seconds it took.
  float UntilStrokeEnds() {
    const bool forward = UpShown();
    const float start = engine->Time().time;
    for (int i = 0; i < 600 && UpShown() == forward; ++i) Frames(1);
    return engine->Time().time - start;
  }
};

TEST_F(RuloTutorialTest, StrokesAlongTheRollAndTheRollFollows) {
  Rulo& roll = *Roll(0);
  EXPECT_EQ(Hand().CurrentRulo.Get(), &roll);
  EXPECT_FALSE(Roll(1)->CurrentRuloTutorial) << "only the tutorial roll gets a hand";
  Frames(1);

  // Path ends three quarters across the roll: A at its rolled end, B three fifths towards the other.
  const Vec3 min = roll.BoundMin->LocalPosition(), max = roll.BoundMax->LocalPosition();
  ASSERT_TRUE(Hand().A && Hand().B);
  EXPECT_EQ(Hand().A->Name(), "A");
  EXPECT_EQ(Hand().B->Name(), "B");
  EXPECT_EQ(Hand().A->Parent(), &Hand().Object());
  const float across = 0.75f * max.x + 0.25f * min.x;
  const Vec3 a = Hand().A->LocalPosition(), b = Hand().B->LocalPosition();
  EXPECT_NEAR(glm::length(a - Vec3(across, 0, min.z)), 0, kEps);
  EXPECT_NEAR(glm::length(b - Vec3(across, 0, 0.6f * max.z + 0.4f * min.z)), 0, kEps);
  EXPECT_TRUE(roll.bendModifier->alwaysChanging);

  // Forward: the dragging pose, slowly, with the roll's reference node on the hand.
  EXPECT_TRUE(UpShown());
  EXPECT_FALSE(DownShown());
  Frames(20);
  const GameObject& reference = *roll.OffsetReferans;
  EXPECT_NEAR(glm::length(reference.Position() - HandCont().Position()), 0, 1e-3f);
  const Vec3 offset = roll.bendModifier->Offset();
  EXPECT_NEAR(offset.x, -reference.LocalPosition().z, kEps);
  EXPECT_FLOAT_EQ(offset.y, -0.18f);
  EXPECT_FLOAT_EQ(offset.z, 0);
  EXPECT_TRUE(roll.IsOpen == false) << "the hand drags the shape only; the roll is not toggled";

  const float distance = glm::length(b - a);
  const float forward = 20.0f / 60 + UntilStrokeEnds();
  EXPECT_NEAR(forward, distance / RuloTutorial::kForwardSpeed, 2.0f / 60);
  EXPECT_TRUE(DownShown());
  EXPECT_NEAR(HandZ(), b.z, 0.05f);
  const float back = UntilStrokeEnds();
  EXPECT_NEAR(back, distance / RuloTutorial::kBackSpeed, 2.0f / 60);
  EXPECT_TRUE(UpShown());
  EXPECT_NEAR(HandZ(), a.z, 0.05f);
}

TEST_F(RuloTutorialTest, DismissedDuringTheBackStrokeStopsWhereItIsFadesAndGoes) {
  Frames(1);
  UntilStrokeEnds();
  ASSERT_TRUE(DownShown());
  Frames(10);  // part way back
  const Handle<GameObject> handObject(&Hand().Object());
  const float stoppedAt = HandZ();
  const float referenceAt = Roll(0)->OffsetReferans->LocalPosition().z;
  std::vector<SpriteRenderer*> sprites = HandCont().GetComponentsInChildren<SpriteRenderer>();
  ASSERT_EQ(sprites.size(), 1u) << "only the shown pose fades";

  Hand().DestroyedTutorial();
  Frames(6);
  EXPECT_FLOAT_EQ(HandZ(), stoppedAt);
  EXPECT_FLOAT_EQ(Roll(0)->OffsetReferans->LocalPosition().z, referenceAt);
  EXPECT_TRUE(DownShown());
  EXPECT_FALSE(UpShown());
  EXPECT_LT(sprites[0]->color.a, 1);
  EXPECT_GT(sprites[0]->color.a, 0);

  Advance(0.25f - 6.0f / 60 - 0.02f);
  ASSERT_TRUE(handObject) << "removed before its fade ended";
  EXPECT_FLOAT_EQ(HandZ(), stoppedAt);
  Frames(3);
  EXPECT_FALSE(handObject);
  EXPECT_FALSE(Roll(0)->CurrentRuloTutorial);
}

// The hand unrolls the roll and rolls it back: a finger on the part it has unrolled takes the roll and dismisses the
// hand, and once the part is rolled away again a finger there meets the board, as the player sees it.
TEST_F(RuloTutorialTest, TheRollIsTouchedWhereTheHandHasShapedIt) {
  StartPlay();
  Frames(1);
  // On the hand's path, four fifths of the way to B: unrolled only near the forward stroke's end.
  const Vec3 a = Hand().A->LocalPosition(), b = Hand().B->LocalPosition();
  const Vec2 unrolledPart = ScreenPointOf(Hand().Object().TransformPoint(a + 0.8f * (b - a)));
  GameObject* picked = Control()->PickObject(unrolledPart);
  EXPECT_NE(picked, &Roll(0)->Object()) << "the part lies rolled up at the start";
  UntilStrokeEnds();  // at B
  ASSERT_TRUE(DownShown());
  EXPECT_EQ(Control()->PickObject(unrolledPart), &Roll(0)->Object()) << "the unrolled part is not where the roll is picked";
  UntilStrokeEnds();  // back at A
  EXPECT_NE(Control()->PickObject(unrolledPart), &Roll(0)->Object()) << "the part rolled away is still picked";
  UntilStrokeEnds();  // at B again

  const Handle<GameObject> handObject(&Hand().Object());
  Down(unrolledPart);
  Frames(1);
  EXPECT_FALSE(Hand().tweenHandCont.IsActive()) << "the finger on the unrolled part did not dismiss the hand";
  Up(unrolledPart);
  Frames(1);
  SettleRolls();
  Advance(RuloTutorial::kFadeSeconds);
  EXPECT_FALSE(handObject);
  EXPECT_TRUE(Roll(0)->IsOpen);
}

// A touch in the frame the hand was attached dismisses it before it ever moved: it must not start.
TEST_F(RuloTutorialTest, DismissedBeforeItsFirstFrameNeverStrokes) {
  const Handle<GameObject> handObject(&Hand().Object());
  const Vec3 referenceAt = Roll(0)->OffsetReferans->LocalPosition();
  Hand().DestroyedTutorial();
  Frames(5);
  ASSERT_TRUE(handObject);
  EXPECT_FALSE(Hand().A);
  EXPECT_FALSE(Hand().tweenHandCont.IsActive());
  EXPECT_EQ(Roll(0)->OffsetReferans->LocalPosition(), referenceAt);
  Advance(0.25f);
  EXPECT_FALSE(handObject);
}

}  // namespace
}  // namespace rulo::testing
