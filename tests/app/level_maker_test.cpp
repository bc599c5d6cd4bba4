// The level maker (tools/make_level) run as a user runs it: a level made from a photo and a layout, or a proposed
// layout, plays and passes the same proof as the game's own levels; layouts that cannot play are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/level_proof.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(RULO_SOURCE_DIR) / "tests/fixtures/levels";
const std::string kMaker = (fs::path(RULO_BINARY).parent_path() / "make_level").string();

// The same limits as the game's levels (level_proof_test.cpp).
constexpr double kShowsThePicture = 3;
constexpr double kClearlyDifferent = 10;

class LevelMakerTest : public ::testing::Test {
 protected:
  ~LevelMakerTest() override { fs::remove_all(dir); }
  // Runs the maker; stdout and stderr together.
  testing::GameRun Make(const std::string& args) {
    return testing::RunGame("--picture " + (kFixtures / "meadow_photo.png").string() + " " + args, "2>&1", kMaker);
  }
  std::string Layout(const nlohmann::json& strips) {
    const fs::path file = dir / "layout.json";
    fs::create_directories(dir);
    std::ofstream(file) << nlohmann::json{{"strips", strips}}.dump();
    return file.string();
  }
  void ExpectPlaysAndPassesTheProof(const std::string& makerArgs, int rolls) {
    const fs::path content = dir / "content";
    fs::create_directories(dir);
    fs::copy(fs::path(RULO_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    const testing::GameRun made = Make("--name Meadow " + makerArgs + " --content " + content.string());
    ASSERT_EQ(made.status, 0) << (made.lines.empty() ? "" : made.lines.back());
    const int index = testing::AddLevelToGame(content, "levels/Meadow.json");
    ASSERT_GE(index, 5) << "the made level should not be a tutorial level";
    const std::string picture = "pictures/meadow.png";

    const testing::ProofPlay inOrder = testing::PlayAndLook(content.string(), dir / "data", index, picture);
    EXPECT_EQ(inOrder.result, "autoplay level " + std::to_string(index) + ": complete after " + std::to_string(rolls) + " taps");
    EXPECT_TRUE(inOrder.allOpen);
    EXPECT_LE(inOrder.difference, kShowsThePicture);

    fs::remove_all(dir / "data");
    const testing::ProofPlay reversed = testing::OpenInReverseAndLook(content.string(), dir / "data", index, picture);
    EXPECT_EQ(reversed.result, "not complete");
    EXPECT_TRUE(reversed.allOpen);
    EXPECT_GE(reversed.difference, kClearlyDifferent);
  }
  fs::path dir = testing::UniqueTempDir("rulo-level-maker");
};

// Asking for the usage is no error: it goes to stdout with status 0; a bad command line still fails.
TEST_F(LevelMakerTest, HelpPrintsTheUsageAndSucceeds) {
  struct Case {
    const char* args;
    const char* redirect;  // which stream is kept
    int status;
  };
  const Case cases[] = {{"--help", "2>/dev/null", 0}, {"-h", "2>/dev/null", 0}, {"--rolls 3 --help", "2>/dev/null", 0},
                        {"--no-such-option", "2>&1 >/dev/null", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const testing::GameRun run = testing::RunGame(c.args, c.redirect, kMaker);
    EXPECT_EQ(run.status, c.status);
    ASSERT_FALSE(run.lines.empty());
    const bool usage = std::any_of(run.lines.begin(), run.lines.end(),
                                   [](const std::string& line) { return line.rfind("usage: make_level", 0) == 0; });
    EXPECT_TRUE(usage);
    EXPECT_EQ(run.lines.front().find("[error]"), c.status == 0 ? std::string::npos : 0u);
  }
}

TEST_F(LevelMakerTest, APhotoAndALayoutMakeALevelThatPlaysAndShowsThePhoto) {
  ExpectPlaysAndPassesTheProof("--layout " + (kFixtures / "meadow_layout.json").string(), 3);
}

TEST_F(LevelMakerTest, AProposedLayoutPlaysAndShowsThePhoto) {
  ExpectPlaysAndPassesTheProof("--rolls 5 --difficulty 3", 5);
}

// Pairs of strips where the later one covers a quarter of a square unit or more of the earlier one.
int Crossings(const nlohmann::json& layout, float pixelsPerUnit) {
  const nlohmann::json& strips = layout.at("strips");
  int count = 0;
  for (std::size_t i = 0; i < strips.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const auto& a = strips[i].at("rect");
      const auto& b = strips[j].at("rect");
      const float w = std::min(a[0].get<float>() + a[2].get<float>(), b[0].get<float>() + b[2].get<float>()) -
                      std::max(a[0].get<float>(), b[0].get<float>());
      const float h = std::min(a[1].get<float>() + a[3].get<float>(), b[1].get<float>() + b[3].get<float>()) -
                      std::max(a[1].get<float>(), b[1].get<float>());
      if (w > 0 && h > 0 && w * h >= 0.25f * pixelsPerUnit * pixelsPerUnit) ++count;
    }
  return count;
}

TEST_F(LevelMakerTest, AHigherDifficultyProposesMoreStripsCrossingOthers) {
  fs::create_directories(dir);
  std::vector<int> crossings;
  for (const int difficulty : {1, 5}) {
    const fs::path layout = dir / ("d" + std::to_string(difficulty) + ".json");
    const testing::GameRun run = Make("--name Meadow --check --rolls 6 --difficulty " + std::to_string(difficulty) +
                                      " --write-layout " + layout.string());
    ASSERT_EQ(run.status, 0) << (run.lines.empty() ? "" : run.lines.back());
    const nlohmann::json written = nlohmann::json::parse(std::ifstream(layout));
    ASSERT_EQ(written.at("strips").size(), 6u);
    crossings.push_back(Crossings(written, 150));  // the 600-pixel photo is 4 units wide
    // What the maker proposes it accepts as a layout.
    EXPECT_EQ(Make("--name Meadow --check --layout " + layout.string()).status, 0);
  }
  EXPECT_LT(crossings[0], crossings[1]);
}

TEST_F(LevelMakerTest, LayoutsThatCannotPlayAreRefusedNamingTheStrip) {
  // The photo is 600 x 400 pixels.
  const nlohmann::json left = {{"rect", {0, 0, 300, 400}}, {"unroll", "down"}};
  const nlohmann::json right = {{"rect", {300, 0, 300, 400}}, {"unroll", "down"}};
  struct Case {
    nlohmann::json strips;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{left, {{"rect", {300, 0, 320, 400}}, {"unroll", "down"}}},
       "strip 1 leaves the board: [300, 0, 320, 400] px reaches past the picture (600 x 400 px)"},
      {{left, {{"rect", {350, 0, 250, 400}}, {"unroll", "down"}}},
       "the strips leave part of the picture uncovered, around pixel (304, 396); the nearest is strip 0"},
      // Rolled at its left edge, which lies under the left half opened before it.
      {{left, {{"rect", {150, 0, 450, 400}}, {"unroll", "right"}}},
       "strip 1 cannot be opened in its turn: its rolled end (unrolling right) lies under strip 0, opened before it"},
      {{left, {{"rect", {0, 0, 600, 400}}, {"unroll", "left"}}},
       "strip 0 shows nothing of the picture: the strips opened after it cover it whole"},
      {{left, {{"rect", {300, 0, 30, 400}}, {"unroll", "down"}}, right}, "strip 1 is too small to roll"},
      {{{{"rect", {0, 0, 600, 400}}, {"unroll", "sideways"}}}, "/strips/0/unroll: expected \"down\", \"up\", \"left\" or \"right\""},
  };
  for (const Case& c : cases) {
    const std::string layout = Layout(c.strips);
    const testing::GameRun run = Make("--name Meadow --check --layout " + layout);
    EXPECT_EQ(run.status, 1) << c.error;
    ASSERT_FALSE(run.lines.empty()) << c.error;
    EXPECT_EQ(run.lines.back().rfind("[error] " + layout + ": " + c.error, 0), 0u) << run.lines.back();
  }
  // The same layouts made playable are accepted.
  EXPECT_EQ(Make("--name Meadow --check --layout " + Layout({left, right})).status, 0);
}

}  // namespace
}  // namespace rulo
