// Every label the player reads, on every screen and in every state of it (greyed upgrades included), stands out
// from what lies behind it: measured from the window's pixels, not from the template's colours. The game is toured
// through its real buttons; each state is drawn twice, as it is and with every label hidden, and at the cores of a
// label's glyphs the two pictures give the text's colour and the colour behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gl/gl_renderer.h"
#include "app/shared/screenshot.h"
#include "economy/m_money.h"
#include "platform/data/prefs.h"
#include "support/gl_suite.h"
#include "support/screen_tour.h"
#include "support/temp_dir.h"
#include "support/ui_look.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540, kHeight = 960;
// Large text (3:1 is enough): 24 CSS pixels on a 360-pixel-wide phone, in the 720-wide reference layout.
constexpr float kLargeReferencePixels = 48;

double Linear(float channel) {
  const double c = channel;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const Color& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(const Color& a, const Color& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
  std::string screen, text;
  double ratio = 1;
  double needed = 4.5;
};

// The size the label's text is drawn at, in reference pixels of its layer.
float ReferenceSize(UiLabel& label, const GameObject& layer) {
  const float scale = testing::DrawnScale(label.Object()) / testing::DrawnScale(layer);
  const float size = label.bestFit ? std::min(label.fontSize, label.Mesh().extent.y / 1.25f) : label.fontSize;
  return size * scale;
}

// The contrast at the glyphs' cores: the pixels where showing the label changes the picture most.
double ContrastAt(const Image& shown, const Image& behind, const Rect& glyphs) {
  const int x0 = std::max(0, static_cast<int>(glyphs.x)), y0 = std::max(0, static_cast<int>(glyphs.y));
  const int x1 = std::min(shown.width, static_cast<int>(glyphs.x + glyphs.width) + 1);
  const int y1 = std::min(shown.height, static_cast<int>(glyphs.y + glyphs.height) + 1);
  auto change = [&](int x, int y) {
    const Color a = shown.Pixel(x, y), b = behind.Pixel(x, y);
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
  };
  float most = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) most = std::max(most, change(x, y));
  if (most < 0.03f) return 1;  // the text does not show at all
  std::vector<double> ratios;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (change(x, y) >= 0.7f * most) ratios.push_back(Contrast(shown.Pixel(x, y), behind.Pixel(x, y)));
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
  return ratios[ratios.size() / 2];
}

class LabelContrastTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::OpenGlSuite("contrast test", window_, renderer_); }
  static void TearDownTestSuite() { testing::CloseGlSuite(window_, renderer_); }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
  }
  ~LabelContrastTest() override { fs::remove_all(dir); }

  // Measures every label of the top layer the player reads: the rewarded panel when it is up, else the top screen.
  void Measure(testing::ScreenTour& tour, const std::string& state) {
    Engine& engine = tour.GetEngine();
    GameObject* panel = engine.Find("RewardedAdsContainer");
    ScreenUI* top = UIManager::I()->GetTopScreen();
    GameObject* layer = panel ? panel : top ? &top->Object() : nullptr;
    ASSERT_NE(layer, nullptr) << state;
    const std::vector<UiLabel*> labels = testing::DrawnLabels(*layer);
    ASSERT_FALSE(labels.empty()) << state;
    const Image shown = renderer_->RenderToImage(engine, kWidth, kHeight);
    std::vector<std::pair<UiLabel*, float>> hidden;
    for (GameObject* root : engine.Roots())
      for (UiLabel* label : root->GetComponentsInChildren<UiLabel>()) {
        hidden.emplace_back(label, label->color.a);
        label->color.a = 0;
      }
    const Image behind = renderer_->RenderToImage(engine, kWidth, kHeight);
    for (auto& [label, alpha] : hidden) label->color.a = alpha;
    const GameObject& canvas = panel ? *panel : *UIManager::I()->rootLayer.Get();
    for (UiLabel* label : labels) {
      Measured m{state, label->Text()};
      m.ratio = ContrastAt(shown, behind, testing::DrawnText(*label));
      m.needed = ReferenceSize(*label, canvas) >= kLargeReferencePixels ? 3.0 : 4.5;
      measured.push_back(m);
    }
  }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  fs::path dir = testing::UniqueTempDir("rulo-contrast");
  std::vector<Measured> measured;
};

SdlGlWindow* LabelContrastTest::window_ = nullptr;
GlRenderer* LabelContrastTest::renderer_ = nullptr;

TEST_F(LabelContrastTest, EveryLabelOfEveryScreenMeetsItsContrast) {
  testing::ScreenTour tour(dir, kWidth, kHeight);
  ASSERT_TRUE(tour.Booted());
  renderer_->Attach(tour.GetEngine());
  ASSERT_TRUE(tour.ReachPlay());
  Measure(tour, "game (debug row)");
  UIManager::I()->QueuePush(ScreenIds::MainMenu);  // in play it shows for one frame only: looked at over the board
  tour.Frame();
  Measure(tour, "main menu");
  UIManager::I()->QueuePop();
  tour.Frame();
  ASSERT_TRUE(tour.Press({"Button_Settings"}));
  Measure(tour, "settings");
  ASSERT_TRUE(tour.Press({"Button_BackScreen", "Button_Shop"}));
  Measure(tour, "shop, empty purse, no video yet: every upgrade greyed");
  ASSERT_TRUE(tour.Press({"Button_BackScreen", "wait:5"}));
  M_Money::I()->SetTotalMoney(120);
  ASSERT_TRUE(tour.Press({"Button_Shop"}));
  Measure(tour, "shop, 120 and a video: one upgrade for money, two for a video");
  ASSERT_TRUE(tour.Press({"Button_UpgradeSystem_Power"}));
  Measure(tour, "rewarded video panel");
  ASSERT_TRUE(tour.Press({"Button_RewardedCancelled", "Button_BackScreen", "Button_DebugGameFail"}));
  Measure(tour, "fail");
  ASSERT_TRUE(tour.Press({"Button_Continue", "Button_RewardedWatched", "wait:1"}));
  ASSERT_TRUE(tour.Press({"Button_DebugAddMoney", "Button_DebugGameComplete", "wait:0.5"}));
  Measure(tour, "money multiplier");
  ASSERT_TRUE(tour.Press({"Button_LevelEndMultiplyCollectedMoney_LoseIt", "wait:3.2"}));
  Measure(tour, "completion");
  ASSERT_TRUE(tour.Press({"Button_DebugLevelEndUnlock", "wait:1.5"}));
  Measure(tour, "unlock");
  // The burst of light rays behind the text: the item's last level, from a store one level short of it.
  ASSERT_TRUE(tour.Press({"Button_LevelEndUnlock_NoThanks", "wait:2"}));
  Prefs::Current().SetInt("LevelNumber", 4);
  ASSERT_TRUE(tour.Press({"Button_DebugGameComplete", "wait:1", "Button_DebugLevelEndUnlock", "wait:2.5"}));
  Measure(tour, "unlock, the burst at 100 %");
  UIManager::I()->AllScreensPop();
  UIManager::I()->QueuePush(ScreenIds::CompleteMenu);  // a screen of its own that the flow does not push today
  tour.Frame();
  Measure(tour, "complete menu");
  renderer_->Detach();

  // The table of docs/ui.md.
  std::printf("| screen | label | contrast | needs |\n|---|---|---:|---:|\n");
  for (const Measured& m : measured) {
    std::string text = m.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::printf("| %s | %s | %.1f | %.1f |\n", m.screen.c_str(), text.c_str(), m.ratio, m.needed);
    EXPECT_GE(m.ratio, m.needed) << m.screen << ": \"" << text << "\"";
  }
}

}  // namespace
}  // namespace rulo::app
