// Touch control through the gesture layer: which fingers and touches it follows, the tutorial gate,
// dragging, and selections whose roll or level has gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/m_level.h"
#include "rulo_board.h"

namespace rulo::testing {
namespace {

// Two crossing strips and one apart, so that opening two of them leaves the level incomplete.
const std::vector<StripPlacement> kStrips = {
    {"A", {0, 0}, 0},
    {"B", {0, -0.8f}, 90},
    {"C", {2.6f, -1.6f}, 0, 2},
};

bool Contains(const std::vector<HapticType>& shots, HapticType type) {
  return std::find(shots.begin(), shots.end(), type) != shots.end();
}

// Each test starts with the rolls built, play started and the haptic log empty, so whatever
// OneShots returns was caused by the test's own touches. SetUpBoard is separate from SetUp so that
// a derived fixture can prepare other state first and a test can rebuild a destroyed board.
class RuloControlTest : public RuloBoardTest {
 protected:
  void SetUpBoard() {
    MakeLevel(kStrips);
    BuildRolls();
    StartPlay();
    HapticLog().Clear();
  }
  void SetUp() override { SetUpBoard(); }

  // Grows as a roll opens: from the rolled end's z up to BoundMax's z when fully unrolled.
  float ReferenceZ(const Rulo& roll) const { return roll.OffsetReferans->LocalPosition().z; }
};

TEST_F(RuloControlTest, TouchesOutsidePlayAreIgnored) {
  struct Case {
    bool started, complete;
  };
  // Play means started and not complete. Each case departs from that in one flag only: not yet
  // started, then already complete.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    M_Observer::IsGameStart = c.started;
    M_Observer::IsGameComplete = c.complete;
    Tap(*Roll(0));
    EXPECT_FALSE(Roll(0)->IsOpen) << "started " << c.started << " complete " << c.complete;
    EXPECT_TRUE(OneShots().empty());
  }
}

TEST_F(RuloControlTest, BackwardDragStillUnrollsFully) {
  Rulo& a = *Roll(0);
  const float rolled = ReferenceZ(a);
  const Vec2 at = ScreenPointOn(a);
  // A's rolled end is at the top of the screen: dragging up pushes the node beyond it.
  Down(at);
  Frames(1);
  // Four steps of 15 pixels, a frame each, end 60 pixels up. The release comes at that same point
  // and adds no movement of its own.
  for (int i = 1; i <= 4; ++i) {
    Move(at + Vec2(0, 15.0f * i));
    Frames(1);
  }
  EXPECT_LT(ReferenceZ(a), rolled - 0.2f) << "the node follows the finger, past the rolled end";
  Up(at + Vec2(0, 60));
  Frames(1);
  // The release only starts the opening. The end pose and the order list are valid once the
  // animation has run out.
  SettleRolls();

  EXPECT_TRUE(a.IsOpen);
  EXPECT_NEAR(ReferenceZ(a), a.BoundMax->LocalPosition().z, 1e-4f);
  EXPECT_NEAR(a.OffsetReferans->LocalPosition().x, 0, 1e-4f);
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, std::vector<std::string>{"A"});
}

TEST_F(RuloControlTest, ForwardDragUnrollsUnderTheFingerBeforeTheRelease) {
  Rulo& a = *Roll(0);
  const float rolled = ReferenceZ(a);
  const Vec2 at = ScreenPointOn(a);
  Down(at);
  Frames(1);
  // Read after the press has been handled, so the difference below holds the move alone.
  const Vec3 before = a.OffsetReferans->Position();
  Move(at - Vec2(0, 100));
  Frames(1);
  // The node keeps its offset from the finger: it moved as far on the board as the finger did.
  const Vec3 fingerMoved = *Control()->GetWorldPos(at - Vec2(0, 100)) - *Control()->GetWorldPos(at);
  // The length of the vector difference covers distance and direction on all three axes at once.
  EXPECT_NEAR(glm::length(a.OffsetReferans->Position() - before - fingerMoved), 0, 1e-3f);
  EXPECT_GT(ReferenceZ(a), rolled + 0.5f);
  EXPECT_FALSE(a.IsOpen) << "only the release toggles";
  Up(at - Vec2(0, 100));
  Frames(1);
  SettleRolls();
  EXPECT_TRUE(a.IsOpen);
  EXPECT_NEAR(ReferenceZ(a), a.BoundMax->LocalPosition().z, 1e-4f);
}

TEST_F(RuloControlTest, TouchWhileAnotherRollAnimatesIsIgnored) {
  const Vec2 onA = ScreenPointOn(*Roll(0));
  const Vec2 onB = ScreenPointOn(*Roll(1));
  // A's four-unit opening lasts about 0.2 s, some 12 frames at 60 a second. B's press and release
  // take three frames, so the whole touch falls within it.
  Down(onA);
  Frames(2);
  Up(onA);
  Frames(1);
  ASSERT_TRUE(Control()->AnyRuloAnimating());
  // Drops the impact of A's own accepted touch, which would otherwise be taken for B's.
  HapticLog().Clear();

  Down(onB);
  Frames(2);
  Up(onB);
  Frames(1);
  SettleRolls();

  EXPECT_TRUE(Roll(0)->IsOpen);
  EXPECT_FALSE(Roll(1)->IsOpen);
  EXPECT_FALSE(Contains(OneShots(), HapticType::RigidImpact)) << "B was never touched";
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, std::vector<std::string>{"A"});
}

TEST_F(RuloControlTest, SecondFingerIsIgnored) {
  const Vec2 onA = ScreenPointOn(*Roll(0));
  const Vec2 onB = ScreenPointOn(*Roll(1));
  constexpr std::int64_t kSecondTouch = 7;
  Down(onA);
  Frames(1);
  // Both baselines are read with the first finger already down, so only the second finger can
  // change them.
  const float aBefore = ReferenceZ(*Roll(0));
  const float bBefore = ReferenceZ(*Roll(1));
  Down(onB, kSecondTouch);
  Frames(1);
  Move(onB + Vec2(80, -80), kSecondTouch);
  Frames(1);
  Up(onB + Vec2(80, -80), kSecondTouch);
  Frames(3);
  // Compared exactly: the first finger rests, so nothing should write to either node.
  EXPECT_EQ(ReferenceZ(*Roll(0)), aBefore) << "the second finger's drag moved the first finger's roll";
  EXPECT_EQ(ReferenceZ(*Roll(1)), bBefore);
  EXPECT_FALSE(Roll(0)->RuloTween.IsActive());
  EXPECT_FALSE(Roll(1)->RuloTween.IsActive());

  // The first finger still holds its selection after the other has come and gone, so its release
  // opens A.
  Up(onA);
  Frames(1);
  SettleRolls();
  EXPECT_TRUE(Roll(0)->IsOpen);
  EXPECT_FALSE(Roll(1)->IsOpen);
}

TEST_F(RuloControlTest, ReleaseAfterTheSelectedRollOrItsLevelIsGoneDoesNothing) {
  for (const bool wholeLevel : {false, true}) {
    SCOPED_TRACE(wholeLevel ? "level destroyed" : "roll destroyed");
    // The first pass uses the board from SetUp and ends by destroying the level, which empties
    // levelObject. The second pass therefore builds a new board here.
    if (!levelObject) SetUpBoard();
    const Vec2 at = ScreenPointOn(*Roll(0));
    Down(at);
    Frames(1);
    // Without a live selection at this point the rest would pass without testing anything.
    ASSERT_TRUE(Control()->SelectedRulo);
    RuloControl* control = Control();
    engine->Destroy(wholeLevel ? levelObject.Get() : &Roll(0)->Object());
    Frames(1);
    Move(at - Vec2(0, 80));
    Frames(1);
    Up(at - Vec2(0, 80));
    Frames(2);
    // These checks need a level that still exists, so they apply only when the roll alone was
    // destroyed.
    if (!wholeLevel) {
      EXPECT_FALSE(control->SelectedRulo);
      EXPECT_FALSE(control->AnyRuloAnimating());
      EXPECT_TRUE(CurrentLevel()->Rules().CurrentOrderList.empty());
      engine->Destroy(levelObject.Get());
      Frames(1);
    }
    EXPECT_FALSE(levelObject);
  }
}

class TutorialControlTest : public RuloControlTest {
 protected:
  // Replaces the base SetUp instead of calling it: the level number and M_Level must be in place
  // before the rolls are built, as the tutorial flags are expected right after the build.
  void SetUp() override {
    M_Level::II.Reset();
    prefs->SetInt("LevelNumber", 0);
    Make<M_Level>("M_Level");
    SetUpBoard();
  }
};

TEST_F(TutorialControlTest, OnlyTheFirstRollIsAdmittedUntilItHasBeenTouched) {
  ASSERT_TRUE(M_Level::I()->IsTutorialLevel());
  EXPECT_TRUE(Roll(0)->IsTutorialRulo);
  EXPECT_FALSE(Roll(1)->IsTutorialRulo);

  // B first: refused as a whole, without a haptic, and its drag and release do nothing.
  const Vec2 onB = ScreenPointOn(*Roll(1));
  const float bRolled = ReferenceZ(*Roll(1));
  Down(onB);
  Frames(1);
  Move(onB + Vec2(-80, 0));
  Frames(1);
  Up(onB + Vec2(-80, 0));
  Frames(3);
  EXPECT_FALSE(Roll(1)->IsOpen);
  EXPECT_EQ(ReferenceZ(*Roll(1)), bRolled);
  EXPECT_TRUE(OneShots().empty());

  // A later gesture that picks nothing must not act on the refused roll left selected.
  const Vec2 empty = ScreenPointOf({-2.8f, 3.5f, 0});
  // Confirms that the point hits no roll; otherwise the gesture below would make a new selection
  // instead of testing the old one.
  ASSERT_EQ(Control()->PickObject(empty), nullptr);
  Down(empty);
  Frames(1);
  Move(empty + Vec2(0, -80));
  Frames(1);
  Up(empty + Vec2(0, -80));
  Frames(3);
  EXPECT_FALSE(Roll(1)->IsOpen) << "a stale selection toggled the refused roll";
  EXPECT_EQ(ReferenceZ(*Roll(1)), bRolled);

  // The tutorial roll is admitted and frees every roll.
  Tap(*Roll(0));
  EXPECT_TRUE(Roll(0)->IsOpen);
  // Includes C, which no finger has touched: admitting A changes the flags of all the rolls.
  for (Rulo* roll : Rolls()) {
    EXPECT_TRUE(roll->IsTutorialRulo) << roll->Object().Name();
    EXPECT_TRUE(roll->isTutorialRuloDestroy) << roll->Object().Name();
  }
  Tap(*Roll(1));
  EXPECT_TRUE(Roll(1)->IsOpen);
  EXPECT_EQ(CurrentLevel()->Rules().CurrentOrderList, (std::vector<std::string>{"A", "B"}));
}

// Every finger put down on a roll is a tap, whatever the rules make of it; one beside every roll is none.
TEST_F(TutorialControlTest, EveryTouchOnARollCountsAsATap) {
  // The count is not reset during the test, so the expected values are running totals: 1, 1, 3, 5,
  // 6.
  const auto taps = [&] { return CurrentLevel()->Rules().Taps(); };
  Tap(*Roll(1));
  EXPECT_EQ(taps(), 1) << "another roll before the tutorial roll";
  const Vec2 empty = ScreenPointOf({-2.8f, 3.5f, 0});
  Down(empty);
  Frames(2);
  Up(empty);
  Frames(1);
  EXPECT_EQ(taps(), 1) << "a touch beside every roll";

  const Vec2 onA = ScreenPointOn(*Roll(0));
  const Vec2 onB = ScreenPointOn(*Roll(1));
  Down(onA);
  Frames(2);
  Up(onA);
  Frames(1);
  ASSERT_TRUE(Control()->AnyRuloAnimating());
  Down(onB);
  Frames(2);
  Up(onB);
  Frames(1);
  SettleRolls();
  EXPECT_EQ(taps(), 3) << "the tutorial roll, then a touch while it moved";

  Tap(*Roll(1));
  ASSERT_TRUE(Roll(1)->IsOpen);
  Tap(*Roll(0));
  // A is open already, so staying open means the tap was refused; an accepted one would have
  // closed it.
  EXPECT_TRUE(Roll(0)->IsOpen) << "B lies across A";
  EXPECT_EQ(taps(), 5) << "B opened, then A refused under it";

  // C lies apart from the other strips and the tutorial gate is already lifted, so only this flag
  // can keep it closed.
  M_Observer::IsGameComplete = true;
  Tap(*Roll(2));
  EXPECT_FALSE(Roll(2)->IsOpen);
  EXPECT_EQ(taps(), 6) << "a touch after the completion";
}

}  // namespace
}  // namespace rulo::testing
