// The level-end screens whole and apart on the screens players bring: the money multiplier's arrow stays on the
// screen at both ends of its sweep, every cheer fits at its largest breath, and the unlock screen's title stands
// alone, the completion screen behind it covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_image.h"
#include "support/screen_tour.h"
#include "support/temp_dir.h"
#include "support/ui_look.h"
#include "ui/level_end_cheers.h"
#include "ui/level_end_complete_animation_screen.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

struct ScreenSize {
  int width, height;
};

// Portrait phones from 9:16 to 9:21 and a tablet. Landscape (2532x1170, 1280x720) waits for a scaler that fits the
// 720 x 1280 reference into a wide screen: today's keeps 720 reference pixels of height there, and every portrait
// layout leaves it at the top and the bottom.
const std::vector<ScreenSize> kSizes = {{540, 960}, {720, 1600}, {1080, 2400}, {1170, 2532}, {640, 1136}, {1536, 2048}};

std::string Name(const ScreenSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

GameObject& ScreenObject(const ScreenUI::Id& id) {
  ScreenUI* screen = UIManager::I()->GetScreen(id);
  EXPECT_NE(screen, nullptr) << id.Name();
  return screen->Object();
}

// Every drawn label of the screen on the screen and clear of every other.
void ExpectLabelsWholeAndApart(GameObject& screen, const Rect& bounds, const std::string& where) {
  const std::vector<UiLabel*> labels = testing::DrawnLabels(screen);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Rect a = testing::DrawnText(*labels[i]);
    EXPECT_TRUE(testing::Inside(a, bounds)) << where << ": \"" << labels[i]->Text() << "\" leaves the screen";
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(testing::Overlap(a, testing::DrawnText(*labels[j])))
          << where << ": \"" << labels[i]->Text() << "\" overlaps \"" << labels[j]->Text() << "\"";
  }
}

class LevelEndFitTest : public ::testing::TestWithParam<ScreenSize> {
 protected:
  ~LevelEndFitTest() override { fs::remove_all(dir); }
  fs::path dir = testing::UniqueTempDir("rulo-level-end-fit");
};

TEST_P(LevelEndFitTest, ArrowCheersAndUnlockTitleWholeAndApart) {
  const ScreenSize size = GetParam();
  testing::ScreenTour tour(dir, size.width, size.height);
  ASSERT_TRUE(tour.Booted());
  ASSERT_TRUE(tour.ReachPlay());
  // What the game draws on: the frame the window gives it (a tall window may frame a narrower game).
  const ScreenState& shown = tour.GetEngine().Screen();
  const Rect screen{0, 0, static_cast<float>(shown.width), static_cast<float>(shown.height)};

  ASSERT_TRUE(tour.Press({"Button_DebugAddMoney", "Button_DebugGameComplete"}));
  ASSERT_TRUE(tour.StepUntil([] { return UIManager::I()->GetScreen(ScreenIds::LevelEndMultiplyCollectedMoney); }, 120));
  GameObject& money = ScreenObject(ScreenIds::LevelEndMultiplyCollectedMoney);
  GameObject* arrow = money.FindChild("MultiplierBar")->FindChild("Arrow");
  ASSERT_NE(arrow, nullptr);
  float leftmost = 1e9f, rightmost = -1e9f;
  for (int frame = 0; frame < 60 * 4; ++frame) {  // more than one sweep there and back
    tour.Frame();
    leftmost = std::min(leftmost, arrow->LocalPosition().x);
    rightmost = std::max(rightmost, arrow->LocalPosition().x);
    const Rect drawn = arrow->GetComponent<UiRect>()->PixelRect();
    ASSERT_TRUE(testing::Inside(drawn, screen)) << "the arrow is cut at x " << arrow->LocalPosition().x;
  }
  EXPECT_LE(leftmost, -345.0f);  // it did reach both ends of its sweep
  EXPECT_GE(rightmost, 345.0f);
  ExpectLabelsWholeAndApart(money, screen, "money multiplier");

  ASSERT_TRUE(tour.Press({"Button_LevelEndMultiplyCollectedMoney_LoseIt", "wait:3.2"}));
  auto* complete = UIManager::I()->GetScreen<LevelEndCompleteAnimationScreen>(ScreenIds::LevelEndCompleteAnimation);
  ASSERT_NE(complete, nullptr);
  UiLabel& greeting = *complete->GreetingText;
  for (const std::string_view cheer : level_end::kCheers) {
    greeting.SetText(std::string(cheer));
    const Vec3 breath = greeting.Object().LocalScale();
    greeting.Object().SetLocalScale({1.5f, 1.5f, 1.5f});  // the cheer at its largest
    ExpectLabelsWholeAndApart(complete->Object(), screen, "completion, " + std::string(cheer));
    greeting.Object().SetLocalScale(breath);
  }

  greeting.SetText("Well done!");
  ASSERT_TRUE(tour.Press({"Button_DebugLevelEndUnlock", "wait:1"}));
  GameObject& unlock = ScreenObject(ScreenIds::LevelEndUnlock);
  ExpectLabelsWholeAndApart(unlock, screen, "unlock");
  // The completion screen stays on the stack below: an opaque backdrop over the whole screen hides its cheer.
  const UiImage* backdrop = unlock.FindChild("Backdrop")->GetComponent<UiImage>();
  EXPECT_GE(backdrop->color.a, 1.0f);
  EXPECT_TRUE(testing::Inside(screen, backdrop->Object().GetComponent<UiRect>()->PixelRect()));
  EXPECT_GT(unlock.GetComponent<UiCanvas>()->sortingOrder, complete->Object().GetComponent<UiCanvas>()->sortingOrder);
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelEndFitTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return Name(info.param); });

}  // namespace
}  // namespace rulo
