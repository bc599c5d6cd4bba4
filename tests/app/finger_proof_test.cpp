// Finger proof of every level at every screen size players bring: a finger taps each roll where the player sees
// it (the middle of its visible area in a picture of the rolls' drawn meshes through the camera, never the game's
// own pick), at moments spread over the level: at play's first frame, during the tutorial hand's strokes, while a
// roll moves, between openings. Each tap is held to the rules of play (puzzle/play_rules.h): a tap they accept
// toggles that roll and no other; any other (another roll before the tutorial roll, any roll while one moves, an
// open roll something is seen lying on) changes nothing; every tap is one to the level's count; the container order
// completes the level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/m_level.h"
#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/input/gestures.h"
#include "puzzle/level.h"
#include "puzzle/play_rules.h"
#include "puzzle/rulo_tutorial.h"
#include "support/drawn_rolls.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

struct ScreenSize {
  int width, height;
};
constexpr ScreenSize kSizes[] = {{540, 960},  {1170, 2532}, {1080, 2400}, {720, 1600}, {1536, 2048},
                                 {1640, 2360}, {640, 1136},  {2532, 1170}, {1280, 720}};

const fs::path& GameContent() {
  static const fs::path content = fs::path(RULO_SOURCE_DIR) / "content";
  return content;
}

int LevelCount() { return static_cast<int>(testing::LevelTemplatePaths(GameContent()).size()); }

// What a tap did to the rolls: which changed between open and closed once everything had settled.
struct TapResult {
  bool reached = false;      // the roll showed somewhere a finger reaches
  std::vector<int> toggled;  // container indices of the rolls that changed
};

class FingerProofTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  ~FingerProofTest() override { fs::remove_all(dir_); }
  int Level() const { return std::get<0>(GetParam()); }
  ScreenSize Size() const { return kSizes[std::get<1>(GetParam())]; }
  bool Landscape() const { return Size().width > Size().height; }

  std::vector<const GameObject*> RollObjects() const {
    std::vector<const GameObject*> objects;
    for (const Handle<Rulo>& roll : Control().AllRulo) objects.push_back(roll ? &roll->Object() : nullptr);
    return objects;
  }
  static RuloControl& Control() { return *testing::ProofSession::Control(); }
  static const PlayRules& Rules() {
    return LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing)->CurrentLevel->Rules();
  }
  bool TutorialLevel() const {
    const M_Level* levels = LookUpManager(M_Level::II, "M_Level", WhenMissing::ReturnNothing);
    return levels && levels->IsTutorialLevel();
  }
  Rulo& Roll(int i) const { return *Control().AllRulo.at(static_cast<std::size_t>(i)).Get(); }
  std::vector<bool> OpenStates() const {
    std::vector<bool> open;
    for (const Handle<Rulo>& roll : Control().AllRulo) open.push_back(roll && roll->IsOpen);
    return open;
  }

  // The middle of roll i's visible area right now, as drawn; none when it shows nowhere a finger reaches.
  std::optional<Vec2> Aim(int i) {
    // The screen the game renders (a tall window may render the reference layout), in cells of about 1/90 of it.
    const ScreenState& screen = session_->GetEngine().Screen();
    const int cell = std::max(2, std::min(screen.width, screen.height) / 90);
    const testing::DrawnRolls drawn(session_->GetEngine(), RollObjects(), cell);
    const std::optional<testing::DrawnRolls::Target> target = drawn.VisibleMiddle(i, session_->GetEngine().Service<UiSystem>());
    // A sliver two cells across is no place a player aims at.
    if (!target || target->margin < 2) return std::nullopt;
    return target->point;
  }

  void Push(PointerEvent::Kind kind, Vec2 at) { session_->GetEngine().Service<PointerInput>().Push({kind, 0, at}); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) session_->Frame();
  }

  // A finger taps roll i where it is seen: down, two frames held, up. With settle, frames then run until no roll moves.
  TapResult Tap(int i, bool settle = true) {
    TapResult result;
    const std::vector<bool> before = OpenStates();
    const std::optional<Vec2> point = Aim(i);
    if (!point) return result;
    result.reached = true;
    ++taps_;
    Push(PointerEvent::Kind::Down, *point);
    Frames(2);
    Push(PointerEvent::Kind::Up, *point);
    Frames(2);
    if (!settle) return result;
    session_->StepUntil([] { return !Control().AnyRuloAnimating(); }, 60 * 10);
    const std::vector<bool> after = OpenStates();
    for (std::size_t k = 0; k < after.size(); ++k)
      if (after[k] != before[k]) result.toggled.push_back(static_cast<int>(k));
    return result;
  }

  // Cells of roll j's surface, seen from straight above, on which another roll is drawn: what lies on top of it.
  int CoveredCells(int j) const {
    constexpr float kCell = 0.05f, kHalf = 7;
    const std::vector<const GameObject*> rolls = RollObjects();
    const testing::DrawnRolls all = testing::DrawnRolls::FromAbove(rolls, kCell, kHalf);
    const testing::DrawnRolls alone = testing::DrawnRolls::FromAbove(rolls, kCell, kHalf, j);
    int covered = 0;
    for (int y = 0; y < all.Height(); ++y)
      for (int x = 0; x < all.Width(); ++x)
        if (alone.IdAt(x, y) == j && all.IdAt(x, y) != j) ++covered;
    return covered;
  }

  // The rules' verdict on a finger put on roll j now, an open roll's cover taken as given.
  TouchVerdict Verdict(int j, bool covered) const {
    Touch touch;
    touch.phase = PlayPhase::Now();
    touch.rollMoving = Control().AnyRuloAnimating();
    touch.onRoll = true;
    touch.tutorialLevel = TutorialLevel();
    touch.tutorialRoll = Roll(j).IsTutorialRulo;
    touch.open = Roll(j).IsOpen;
    touch.covered = covered;
    return PlayRules::Judge(touch);
  }

  // A tap on roll j held to the rules: it toggles roll j alone, which they must accept, or it moves nothing, which
  // they must not accept, an open roll taken as covered only when something is seen lying on it. Returns whether
  // roll j toggled; none when it shows nowhere a finger reaches.
  std::optional<bool> JudgedTap(int j, const std::string& what) {
    const bool seenCovered = Roll(j).IsOpen && CoveredCells(j) > 0;
    const TouchVerdict free = Verdict(j, false);
    const TouchVerdict asSeen = Verdict(j, seenCovered);
    const TapResult tap = Tap(j);
    if (!tap.reached) return std::nullopt;
    if (tap.toggled == std::vector<int>{j}) {
      EXPECT_EQ(free, TouchVerdict::Accepted) << what << ": roll " << j << " moved where the rules hold it";
      return true;
    }
    EXPECT_TRUE(tap.toggled.empty()) << what << ": a tap on roll " << j << " moved another roll";
    EXPECT_NE(asSeen, TouchVerdict::Accepted) << what << ": roll " << j << " refused the finger with "
                                              << (Roll(j).IsOpen ? "nothing seen on it" : "the rules letting it move");
    return false;
  }

  int taps_ = 0;  // taps on a roll where it is seen
  fs::path dir_ = testing::UniqueTempDir("rulo-finger-proof");
  std::unique_ptr<testing::ProofSession> session_;
};

TEST_P(FingerProofTest, TapsWhereTheRollsAreSeenDoWhatTheRulesSayAndTheOrderCompletes) {
  session_ = std::make_unique<testing::ProofSession>(GameContent().string(), dir_, Level(), Size().width, Size().height);
  ASSERT_TRUE(session_->StepUntil(&testing::ProofSession::AllRollsBuilt, 60 * 30));
  const int n = static_cast<int>(Control().AllRulo.size());
  const bool tutorial = TutorialLevel();
  const int spread = Level() * 7 + std::get<1>(GetParam()) * 5;  // each case meets the level at other moments

  // Play's first frame, the camera still settling: before the tutorial roll, another roll refuses the finger.
  if (tutorial && n > 1) {
    JudgedTap(1 + spread % (n - 1), "another roll before the tutorial roll");
    // Somewhere in the hand's strokes (a cycle is about 2.4 s), the tutorial roll takes the finger where it is seen.
    Frames(spread * 13 % 150);
    ASSERT_TRUE(Roll(0).CurrentRuloTutorial) << "the tutorial hand went before the tutorial roll was touched";
  }

  for (int k = 0; k < n; ++k) {
    Frames(spread * (k + 3) % 29);
    // A closed roll further down the order opens under the finger, and closes again under it unless something lies on it.
    // Turn about with the probe below, so that each case stays short.
    const bool free = !tutorial || k > 0;
    if (free && k + 1 < n && (k + spread) % 2 == 1) {
      const int j = k + 1 + (spread + k) % (n - k - 1);
      if (JudgedTap(j, "closed roll " + std::to_string(j) + " before opening roll " + std::to_string(k)) == true) {
        const std::optional<bool> closed = JudgedTap(j, "closing roll " + std::to_string(j) + " opened out of turn");
        EXPECT_TRUE(closed) << "roll " << j << ", opened out of turn, shows nowhere";
        if (closed == false) {
          // Rightly refused: the board goes back to the order's state outside the finger path.
          Roll(j).IsLocked = false;
          Roll(j).Tap();
          session_->StepUntil([] { return !Control().AnyRuloAnimating(); }, 60 * 10);
        }
      }
    }
    // The roll opened last rolls back up under the finger unless a rolled roll lies on it, and opens again.
    if (k > 0 && (k + spread) % 2 == 0) {
      const std::optional<bool> closed = JudgedTap(k - 1, "closing roll " + std::to_string(k - 1) + ", opened last");
      EXPECT_TRUE(closed) << "roll " << k - 1 << ", opened last, shows nowhere";
      if (closed == true) {
        ASSERT_EQ(JudgedTap(k - 1, "roll " + std::to_string(k - 1) + ", closed again"), true);
      }
    }

    // The next roll of the order opens, whatever the tutorial hand is doing to it.
    ASSERT_EQ(Verdict(k, false), TouchVerdict::Accepted) << "the rules hold roll " << k << " at its turn";
    const std::vector<bool> before = OpenStates();
    const TapResult next = Tap(k, false);
    ASSERT_TRUE(next.reached) << "roll " << k << " shows nowhere at its turn";
    ASSERT_TRUE(Roll(k).RuloTween.IsActive() || Roll(k).IsOpen != before[static_cast<std::size_t>(k)])
        << "tap on roll " << k << " at its turn did nothing";
    // While it moves, a tap on another roll is ignored.
    for (int other = 0; other < n; ++other) {
      if (other == k) continue;
      if (Verdict(other, false) != TouchVerdict::Ignored) break;  // it has stopped
      const std::vector<bool> moving = OpenStates();
      if (Tap(other, false).reached) {
        EXPECT_EQ(OpenStates(), moving) << "tap on roll " << other << " while roll " << k << " moved";
        break;
      }
    }
    session_->StepUntil([] { return !Control().AnyRuloAnimating(); }, 60 * 10);
    ASSERT_TRUE(Roll(k).IsOpen) << "roll " << k << " did not open at its turn";
    if (tutorial && k == 0) {
      Frames(20);  // the hand fades for 0.25 s
      EXPECT_FALSE(Roll(0).CurrentRuloTutorial) << "the tutorial hand stayed after its roll was touched";
    }
  }
  EXPECT_TRUE(session_->StepUntil([] { return M_Observer::IsGameComplete; }, 60)) << "the container order did not complete";
  EXPECT_TRUE(Rules().IsComplete());
  EXPECT_EQ(Rules().Taps(), taps_) << "a tap on a roll where it is seen is not one to the level";
}

std::vector<std::tuple<int, int>> Cases() {
  std::vector<std::tuple<int, int>> cases;
  for (int level = 0; level < LevelCount(); ++level)
    for (int size = 0; size < static_cast<int>(std::size(kSizes)); ++size) cases.emplace_back(level, size);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Levels, FingerProofTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           const ScreenSize size = kSizes[std::get<1>(info.param)];
                           return "Level" + std::to_string(std::get<0>(info.param) + 1) + "_" + std::to_string(size.width) +
                                  "x" + std::to_string(size.height);
                         });

}  // namespace
}  // namespace rulo

