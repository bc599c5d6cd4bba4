// The UI gallery scene run by the game binary, driven by pointer scripts as a finger would drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/ui/ui.h"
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
      if (line.rfind("[trace] ", 0) == 0 && line.find(" seed ") == std::string::npos)  // every run opens with its seed
        traced.push_back(line.substr(line.find(' ', 8) + 1));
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

TEST(UiGallery, ShowsEveryControlInItsStates) {
  Engine engine;
  engine.Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
  engine.Service<SceneManager>().LoadSceneNow(2);
  engine.Step(1.0f / 60.0f);
  auto component = [&]<class T>(const char* path, T*) {
    GameObject* object = engine.Find(std::string("GalleryCanvas/") + path);
    return object ? object->GetComponent<T>() : nullptr;
  };
  ASSERT_NE(component("Button_Normal", (UiButton*)nullptr), nullptr);
  EXPECT_FALSE(component("Button_Disabled", (UiButton*)nullptr)->interactable);
  const UiImage* ring = component("Ring", (UiImage*)nullptr);
  EXPECT_EQ(ring->fillMethod, UiFillMethod::Radial360);
  EXPECT_FLOAT_EQ(ring->FillAmount(), 0.5f);
  EXPECT_EQ(component("Backdrop", (UiImage*)nullptr)->type, UiImageType::Sliced);
  EXPECT_FLOAT_EQ(component("Slider", (UiSlider*)nullptr)->Value(), 0.35f);
  EXPECT_FLOAT_EQ(component("Switch", (UiSlider*)nullptr)->Value(), 1);
  EXPECT_EQ(component("Dropdown/Caption", (UiLabel*)nullptr)->Text(), "One");
  EXPECT_FLOAT_EQ(component("HalfGroup", (UiGroup*)nullptr)->alpha, 0.5f);
  EXPECT_NE(component("StarSpin", (UiAnimation*)nullptr), nullptr);
  // ScreenName shows its parent's name from its first frame.
  EXPECT_EQ(component("ScreenNameLabel", (UiLabel*)nullptr)->Text(), "GalleryCanvas");
}

// The debug variant picker of the game scene: a drop-down whose value change, bound in the scene, calls
// ChangeAB, which wipes the store, keeps the variant and quits.
TEST_F(UiGalleryRunTest, PickingAVariantInTheDebugPickerWipesTheStoreAndQuits) {
  std::filesystem::create_directories(dir);
  Prefs::Open(dir.string())->SetInt("LevelNumber", 4);
  const std::string file = (dir / "script.txt").string();
  // The picker lies in the bottom left corner (16 reference pixels in, 240 x 64); its list opens upwards, the
  // first option on top.
  std::ofstream(file) << "1.0 down 100 36\n1.05 up 100 36\n1.5 down 100 80\n1.55 up 100 80\n";
  const GameRun run = RunGame("--headless --debug --trace --frames 600 --data-dir " + dir.string() + " --script " + file);
  EXPECT_EQ(run.status, 0);
  const auto picked = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
    return line.size() > 24 && line.compare(line.size() - 24, 24, "click Item 1: ChildCount") == 0;
  });
  EXPECT_NE(picked, run.lines.end());
  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("Debug_AB", -1), 0);
  EXPECT_FALSE(prefs->HasKey("LevelNumber"));
}

}  // namespace
}  // namespace rulo
