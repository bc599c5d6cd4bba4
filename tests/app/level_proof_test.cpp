// Proof for every level of the game: autoplay opens the rolls in their container order with finger taps, each
// roll reachable at its turn, and the level completes; seen from above just before the reveal, the strips show
// the level's picture, and through the play camera they meet at their seams as one picture, with no roll under a
// HUD button; the reverse order, opened fully, shows something clearly different.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/level_proof.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using testing::LevelFacts;
using testing::ProofPlay;

// Mean absolute difference per channel, 0 to 255, over the whole picture. Opened in order, only seams differ (the
// strips' cut bands and samples on pixel borders): 0.08 to 0.67 on the game's levels. A single square unit of paper
// or of the wrong strip left on top of a 4 x 6 picture adds about 3, so 3 is the most that still shows the picture.
// The reverse order leaves paper on top of every overlap: 16.7 to 79 on the game's levels; 10 keeps a clear gap.
constexpr double kShowsThePicture = 3;
constexpr double kClearlyDifferent = 10;
// Seen through the play camera, within 0.1 units of the seams between open strips (SeamDifferenceAsSeen). Against
// the picture where each seen surface lies: card showing through a step, a wall of side material, a strip drawn
// out of place. The chosen layouts give 0.03 to 8.5; the layouts this threshold turned away showed a strip standing
// up as a fin or card along a seam, at 11.5 to 27, and a pale wall along each step alone added about 2 to 6.
constexpr double kSeamSurfaces = 10;
// Against the picture at the board point looked at: this adds each step's shift, 0.04 units up the board for every
// slab a strip lies above its neighbour (a roll's slab is 0.1 thick). It grows with how deep strips stack: 1.1 to
// 20.6 on the game's levels, the deepest stacks last; a replaced layout of level 6 gave 33. 30 bounds it so that
// a new layout stacks no deeper than the game's.
constexpr double kSeamSteps = 30;
// Reference-layout pixels between any HUD button and the nearest point of the screen that shows a roll.
constexpr float kHudClearance = 1;

const fs::path& GameContent() {
  static const fs::path content = fs::path(RULO_SOURCE_DIR) / "content";
  return content;
}

class LevelProofTest : public ::testing::TestWithParam<int> {
 protected:
  ~LevelProofTest() override { fs::remove_all(dir); }
  int Index() const { return GetParam(); }
  int LevelCount() const { return static_cast<int>(testing::LevelTemplatePaths(GameContent()).size()); }
  LevelFacts Facts() const {
    return testing::ReadLevelFacts(GameContent(), testing::LevelTemplatePaths(GameContent()).at(static_cast<std::size_t>(Index())));
  }
  fs::path dir = testing::UniqueTempDir("rulo-level-proof");
};

TEST_P(LevelProofTest, ContainerOrderCompletesThroughTheFingerPathAndShowsThePicture) {
  const LevelFacts facts = Facts();
  // The real level number: the first levels play as tutorial levels, with the hand on the first roll.
  const ProofPlay play = testing::PlayAndLook(GameContent().string(), dir, Index(), facts.picture);
  // Every roll was reached by a finger at its turn: autoplay names a roll it cannot reach and stops there.
  EXPECT_EQ(play.result, "autoplay level " + std::to_string(Index()) + ": complete after " + std::to_string(facts.rolls) + " taps");
  EXPECT_TRUE(play.allOpen);
  EXPECT_LE(play.difference, kShowsThePicture) << facts.picture;
  std::printf("difference from the picture: %.2f\n", play.difference);
  // The open strips read as one picture where they meet.
  EXPECT_LE(play.seams.surface, kSeamSurfaces) << facts.picture;
  EXPECT_LE(play.seams.seams, kSeamSteps) << facts.picture;
  // No roll lies under a HUD button, rolled before the first touch nor open at the end.
  EXPECT_GE(play.clearanceRolled, kHudClearance);
  EXPECT_GE(play.clearanceOpen, kHudClearance);
  std::printf("seams as seen: surface %.2f, shifted %.2f, over %.1f%% of the picture\n", play.seams.surface, play.seams.seams,
              100 * play.seams.share);
  std::printf("HUD clearance: %.0f px rolled, %.0f px open\n", play.clearanceRolled, play.clearanceOpen);
}

TEST_P(LevelProofTest, ReverseOrderOpenedFullyDoesNotShowThePicture) {
  const LevelFacts facts = Facts();
  // The same template five rounds on is past the tutorial levels (at most five), so any roll may be opened first.
  const int number = Index() + 5 * LevelCount();
  const ProofPlay play = testing::OpenInReverseAndLook(GameContent().string(), dir, number, facts.picture);
  EXPECT_EQ(play.result, "not complete");
  EXPECT_TRUE(play.allOpen);
  EXPECT_GE(play.difference, kClearlyDifferent) << facts.picture;
  std::printf("difference from the picture: %.2f\n", play.difference);
}

std::vector<int> LevelIndices() {
  std::vector<int> indices;
  for (std::size_t i = 0; i < testing::LevelTemplatePaths(GameContent()).size(); ++i) indices.push_back(static_cast<int>(i));
  return indices;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelProofTest, ::testing::ValuesIn(LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param + 1); });

}  // namespace
}  // namespace rulo
