// Proof for every level of the game: autoplay opens the rolls in their container order with finger taps, each
// roll reachable at its turn, and the level completes; seen from above just before the reveal, the strips show
// the level's picture, while the reverse order, opened fully, shows something clearly different.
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
