// The real game, booted from its content: a finger on a UI button over a roll presses the button and
// leaves the roll alone; the same finger without the button opens the roll. A level continued after a
// fail takes fingers again.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shared/press_by_name.h"
#include "app/shared/session.h"
#include "core/game_fixture.h"
#include "core/m_observer.h"
#include "platform/input/gestures.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

class UiOverARollTest : public ::testing::Test {
 protected:
  UiOverARollTest() {
    testing::ResetLifecycleFlags();
    DontDestroy::created = false;
  }
  ~UiOverARollTest() override {
    session.reset();
    std::filesystem::remove_all(dir);
  }

  Engine& engine() { return session->GetEngine(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) session->Frame(1.0f / 60.0f);
  }
  // Boots (with the debug aids when asked) and plays until the level is on and its rolls are built.
  void StartLevel(bool debug = false) {
    app::Options options;
    options.headless = true;
    options.debug = debug;
    options.dataDir = dir.string();
    session = std::make_unique<app::Session>(options);
    ASSERT_TRUE(session->Boot());
    for (int i = 0; i < 600 && !M_Observer::IsGameStart; ++i) Frames(1);
    ASSERT_TRUE(M_Observer::IsGameStart);
    Frames(30);
    control = engine().FindComponent<RuloControl>();
    ASSERT_NE(control, nullptr);
  }
  // A point on the screen that picks this roll.
  bool PointOn(const Rulo& roll, Vec2& at) {
    const Camera* camera = Camera::Main();
    const Bounds bounds = roll.deformHost->Bounds();
    for (int along = 0; along <= 20; ++along)
      for (float across : {0.0f, -0.3f, 0.3f}) {
        const Vec3 size = bounds.Size();
        const Vec3 local{across * size.x, 0, (along / 20.0f - 0.5f) * size.z};
        const Vec3 s = camera->WorldToScreenPoint(roll.Object().TransformPoint(local));
        if (control->PickObject({s.x, s.y}) == &roll.Object() && !engine().Service<UiSystem>().Raycast({s.x, s.y})) {
          at = {s.x, s.y};
          return true;
        }
      }
    return false;
  }
  // A drag across the roll, as a finger that opens it would make.
  void Swipe(Vec2 at) {
    PointerInput& input = engine().Service<PointerInput>();
    input.Push({PointerEvent::Kind::Down, 0, at});
    Frames(2);
    input.Push({PointerEvent::Kind::Move, 0, at + Vec2(0, 40)});
    Frames(2);
    input.Push({PointerEvent::Kind::Up, 0, at + Vec2(0, 40)});
    Frames(90);
  }
  // Presses UI objects by name through the pointer path, as a player's taps.
  void Press(std::vector<std::string> names) {
    app::PressList presses(std::move(names));
    for (int i = 0; i < 1200 && !presses.Done(); ++i) {
      presses.BeforeFrame(engine());
      Frames(1);
    }
    ASSERT_TRUE(presses.Done() && !presses.Failed()) << (presses.Failure() ? *presses.Failure() : "timed out");
  }
  Rulo* FirstRoll() {
    const auto tagged = engine().FindAllWithTag("Rulo");
    return tagged.empty() ? nullptr : tagged.front()->GetComponent<Rulo>();
  }

  std::filesystem::path dir = testing::UniqueTempDir("rulo-ui-over-roll");
  std::unique_ptr<app::Session> session;
  RuloControl* control = nullptr;
};

TEST_F(UiOverARollTest, AFingerOnAButtonOverARollLeavesTheRollAlone) {
  StartLevel();
  Rulo* roll = FirstRoll();
  ASSERT_NE(roll, nullptr);
  Vec2 at;
  ASSERT_TRUE(PointOn(*roll, at)) << "no free screen point on the first roll";

  // A layer of our own with a button right there, over the game's screens.
  GameObject* layer = engine().CreateObject("TestLayer");
  layer->AddComponent<CanvasScalar>();
  layer->AddComponent<UiCanvas>()->sortingOrder = 100;
  GameObject* node = engine().CreateObject("Button_OverRoll", layer);
  UiRect* rect = node->AddComponent<UiRect>();
  rect->SetAnchors({0, 0}, {0, 0});
  rect->SetSizeDelta({160, 160});
  rect->SetAnchoredPosition(at / layer->GetComponent<UiCanvas>()->ScaleFactor());
  node->AddComponent<UiImage>();
  int clicks = 0;
  node->AddComponent<UiButton>()->onClick.AddListener([&] { ++clicks; });

  const bool openBefore = roll->IsOpen;
  Swipe(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(roll->IsOpen, openBefore);
  EXPECT_FALSE(control->AnyRuloAnimating());

  // Without the button the same finger reaches the roll.
  node->SetActive(false);
  Swipe(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(roll->IsOpen, openBefore);
}

// The debug fail button, then the fail screen's continue with a watched video: the game screen comes
// back and the same level plays on from where it was.
TEST_F(UiOverARollTest, ALevelContinuedAfterAFailTakesFingersAgain) {
  StartLevel(/*debug=*/true);
  Rulo* roll = FirstRoll();
  ASSERT_NE(roll, nullptr);
  // A video is offered 5 s after the start.
  Press({"wait:5", "Button_DebugGameFail", "Button_Continue", "Button_RewardedWatched"});
  ASSERT_TRUE(M_Observer::IsGameContinue);
  EXPECT_EQ(FirstRoll(), roll) << "the level is left as it was";
  EXPECT_EQ(engine().Time().timeScale, 1.0f);
  Vec2 at;
  ASSERT_TRUE(PointOn(*roll, at)) << "no free screen point on the first roll";
  const bool openBefore = roll->IsOpen;
  Swipe(at);
  EXPECT_NE(roll->IsOpen, openBefore);
}

}  // namespace
}  // namespace rulo
