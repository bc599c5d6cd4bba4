// The reveal as the window draws it: level 1 solved by autoplay's finger taps, rendered offscreen at moments of
// the reveal. The growing stage cylinder never shows as a grey wall, the picture ends at full brightness under the
// completion screen, and the next-level button comes only once the picture has landed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/autoplay.h"
#include "app/gl/gl_renderer.h"
#include "app/desktop/sdl_gl_window.h"
#include "core/m_level_loading.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"
#include "stage/m_camera.h"
#include "support/gl_suite.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 270, kHeight = 480;
// The picture lands when its bounce onto the landing point ends: 1.75 s + 0.5 s up + 0.5 s down.
constexpr float kLandedAfter = 2.75f;

struct FrameLook {
  double grey = 0;           // share of the frame in mid-tone greys (channels within 0.06 of each other)
  double brightest = 0;      // luminance reached by the brightest 1 % of the frame
};

FrameLook Judge(const Image& image) {
  FrameLook look;
  std::vector<double> luminance;
  luminance.reserve(static_cast<std::size_t>(image.width * image.height));
  int grey = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Color c = image.Pixel(x, y);
      const double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
      luminance.push_back(l);
      if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 0.06f && l > 0.25 && l < 0.9) ++grey;
    }
  look.grey = static_cast<double>(grey) / static_cast<double>(luminance.size());
  std::nth_element(luminance.begin(), luminance.begin() + static_cast<long>(luminance.size() * 99 / 100), luminance.end());
  look.brightest = luminance[luminance.size() * 99 / 100];
  return look;
}

// The size a UI node is drawn at, through the scales of its parents.
float DrawnScale(const GameObject& object) { return glm::length(Vec3(object.LocalToWorld()[0])); }

class RevealLookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::OpenGlSuite("reveal test", window_, renderer_);  // without a context the tests skip
  }
  // One window and renderer for the suite, closed at its end.
  static void TearDownTestSuite() {
    testing::CloseGlSuite(window_, renderer_);
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
  }
  ~RevealLookTest() override { fs::remove_all(dir); }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  fs::path dir = testing::UniqueTempDir("rulo-reveal-look");
};

SdlGlWindow* RevealLookTest::window_ = nullptr;
GlRenderer* RevealLookTest::renderer_ = nullptr;

TEST_F(RevealLookTest, NoGreyWallThePictureAtFullBrightnessAndTheNextButtonAfterTheLanding) {
  testing::ProofSession session((fs::path(RULO_SOURCE_DIR) / "content").string(), dir, 0, kWidth, kHeight);
  ASSERT_TRUE(session.Booted());
  Engine& engine = session.GetEngine();
  renderer_->Attach(engine);
  Autoplay autoplay(AutoplayPlan{});
  ASSERT_TRUE(session.StepUntil(
      [&] {
        autoplay.BeforeFrame(engine);
        return M_Observer::IsGameComplete;
      },
      60 * 30));
  // GameComplete, and with it the reveal, comes half a second after the level is complete.
  const float complete = engine.Time().time + 0.5f;
  const std::vector<float> moments = {0.05f, 0.1f, 0.15f, 0.2f, 0.3f, 0.5f, 1.0f, 1.75f, 2.5f, 3.5f};
  std::size_t next = 0;
  FrameLook last;
  float buttonShownAt = -1;  // seconds into the reveal
  while (next < moments.size()) {
    session.Frame();
    const float since = engine.Time().time - complete;
    if (const GameObject* button = engine.Find("Button_LevelEndCompleteAnimation_NextLevel")) {
      if (DrawnScale(*button) > 0.01f && buttonShownAt < 0) buttonShownAt = since;
    }
    if (since + 1e-4f < moments[next]) continue;
    last = Judge(renderer_->RenderToImage(engine, kWidth, kHeight));
    // The board's own margin is a soft grey: a few percent of the frame at most.
    EXPECT_LT(last.grey, 0.1) << "grey over the frame " << moments[next] << " s into the reveal";
    ++next;
  }
  EXPECT_GE(buttonShownAt, kLandedAfter) << "the next-level button shows before the picture has landed";
  // Nothing dims the landed picture: its white cloud and the sun shine at full strength.
  EXPECT_GT(last.brightest, 0.93);
  renderer_->Detach();
}

// After Next Level the curtain lowers only over a whole board and a camera at rest: the glide back from the
// reveal's framing and the rolls' build frames stay behind it. Frame by frame through the level-end flow's own press.
TEST_F(RevealLookTest, AfterNextLevelTheCurtainOpensOnAWholeBoardAndACameraAtRest) {
  testing::ProofSession session((fs::path(RULO_SOURCE_DIR) / "content").string(), dir, 0, kWidth, kHeight);
  ASSERT_TRUE(session.Booted());
  Engine& engine = session.GetEngine();
  Autoplay autoplay(AutoplayPlan{.levels = 2});
  // Up, standing over the whole view (the game scene and its curtain come a few frames after the boot).
  const auto covering = [] {
    const M_LevelLoading* curtain = M_LevelLoading::I();
    const GameObject* cont = curtain ? curtain->LevelLoadingCont.Get() : nullptr;
    const GameObject* cylinder = curtain ? curtain->LevelLoadingCylinderCont.Get() : nullptr;
    return cont && cylinder && cont->ActiveSelf() && std::fabs(cylinder->LocalPosition().x) < 1e-3f;
  };
  const auto boardWhole = [&] {
    const RuloControl* control = testing::ProofSession::Control();
    if (!control || control->AllRulo.empty()) return false;
    for (const Handle<Rulo>& roll : control->AllRulo)
      if (!roll || !roll->Built()) return false;
    return true;
  };
  bool complete = false, swapped = false, bared = false;
  ASSERT_TRUE(session.StepUntil(
      [&] {
        autoplay.BeforeFrame(engine);
        complete = complete || M_Observer::IsGameComplete;
        swapped = swapped || (complete && covering());  // the next level is being made behind it
        if (!swapped || covering()) return false;
        bared = true;
        EXPECT_TRUE(boardWhole()) << "the curtain bares a board still building";
        EXPECT_TRUE(M_Camera::I()->AtRestInPlay()) << "the curtain bares the camera gliding back";
        return !M_LevelLoading::I()->LevelLoadingCont->ActiveSelf();
      },
      60 * 40));
  EXPECT_TRUE(bared);
}

}  // namespace
}  // namespace rulo::app
