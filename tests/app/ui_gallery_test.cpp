// The UI gallery scene run by the game binary, driven by pointer scripts as a finger would drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::GameRun;
using testing::RunGame;

class UiGalleryRunTest : public ::testing::Test {
 protected:
  ~UiGalleryRunTest() override { std::filesystem::remove_all(dir); }

  // Runs the gallery headless for a second with this script; the trace lines without their frames.
  std::vector<std::string> Traced(const std::string& script) {
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "script.txt").string();
    std::ofstream(file) << script;
    const GameRun run = RunGame("--headless --scene 2 --trace --frames 60 --data-dir " + dir.string() +
                                " --script " + file);
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> traced;
    for (const std::string& line : run.lines)
      if (line.rfind("[trace] ", 0) == 0) traced.push_back(line.substr(line.find(' ', 8) + 1));
    return traced;
  }

  std::filesystem::path dir = testing::UniqueTempDir("rulo-ui-gallery");
};

// Screen points of the gallery's controls at 540 x 960 (the reference layout at 0.75).
constexpr const char* kNormal = "97 757";
constexpr const char* kDisabled = "439 757";
constexpr const char* kDropdown = "157 217";

TEST_F(UiGalleryRunTest, AScriptedTapClicksTheButtonUnderIt) {
  EXPECT_EQ(Traced(std::string("0.2 down ") + kNormal + "\n0.3 up " + kNormal + "\n"),
            (std::vector<std::string>{"click Button_Normal"}));
  // The one that is not interactable lets the finger through, to nothing.
  EXPECT_TRUE(Traced(std::string("0.2 down ") + kDisabled + "\n0.3 up " + kDisabled + "\n").empty());
  // A finger that slides off before it lifts clicks nothing.
  EXPECT_TRUE(Traced(std::string("0.2 down ") + kNormal + "\n0.25 move 97 600\n0.3 up 97 600\n").empty());
}

TEST_F(UiGalleryRunTest, AScriptPicksAnOptionOfTheDropDown) {
  // Open the list, then tap its third item (60 reference pixels apart, below the drop-down).
  const std::vector<std::string> traced =
      Traced(std::string("0.2 down ") + kDropdown + "\n0.25 up " + kDropdown + "\n0.5 down 157 78\n0.55 up 157 78\n");
  EXPECT_EQ(traced, (std::vector<std::string>{"click Dropdown", "click Item 2: Three"}));
}

}  // namespace
}  // namespace rulo
