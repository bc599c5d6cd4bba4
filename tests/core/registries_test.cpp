/*
 * Exercises small scene components in a live engine: the variant picker, the debug switch, objects
 * kept across scenes, platform filtering and the render size. Fields are set before a component's
 * created callback runs, and objects that need several components are built detached and attached
 * when complete. Some results are checked straight after attaching and others after one frame, so
 * the place of Frames(1) is part of what a test proves. Tables that need a clean scene drop the
 * old engine before making the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activate_if_platform.h"
#include "core/debug_container.h"
#include "core/dont_destroy.h"
#include "core/game_fixture.h"
#include "core/layout_rect.h"
#include "core/m_ab.h"
#include "core/m_config.h"
#include "core/m_quality.h"

namespace rulo {
namespace {

using testing::GameTest;

// Counts the per-frame callbacks it receives.
class FrameCounter : public Component {
 public:
  // Static, so it can be read after the counting object is destroyed. All instances share it, and
  // a test sets it to 0 before use.
  static inline int firstFrames = 0;

 protected:
  void OnFirstFrame() override { ++firstFrames; }
};

using RegistriesTest = GameTest;

TEST_F(RegistriesTest, ChangeABWipesTheStoreKeepsOnlyTheVariantAndQuits) {
  prefs->SetInt("LevelNumber", 9);
  prefs->SetInt("TotalMoney", 300);
  auto* ab = engine->CreateObject("M_AB")->AddComponent<M_AB>();
  // There is one variant, so picks beyond either end, 3 and -2, are stored as 0 just like a valid
  // 0.
  for (int picked : {3, -2, 0}) {
    // Written again on each pass, so that every wipe has something to remove; the two keys above
    // are already gone after the first.
    prefs->SetInt("IsHapticActive", 1);
    ab->ChangeAB(picked);
    EXPECT_EQ(prefs->GetInt("Debug_AB", -1), 0) << picked;
    EXPECT_FALSE(prefs->HasKey("LevelNumber"));
    EXPECT_FALSE(prefs->HasKey("TotalMoney"));
    EXPECT_FALSE(prefs->HasKey("IsHapticActive"));
  }
  EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(RegistriesTest, ThePickerIsHiddenOutsideDebugRunsAndListsOneVariant) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    engine.reset();
    engine = std::make_unique<Engine>();
    // The config comes before M_AB, which consults the debug switch while it is being created: the
    // panel's state is checked below before any frame has run.
    Make<M_Config>("M_Config", [&](M_Config& c) { c.IsDebug = debug; });
    GameObject* panel = engine->CreateObject("DebugPanel");
    UiDropdown* picker = engine->CreateObject("Picker", panel)->AddComponent<UiDropdown>();
    // M_AB is given only the dropdown, yet it is the dropdown's parent panel that gets hidden.
    M_AB* ab = Make<M_AB>("M_AB", [&](M_AB& m) { m.ABChangeDropdown = Handle<UiDropdown>(picker); });
    EXPECT_EQ(panel->ActiveSelf(), debug);
    Frames(1);
    EXPECT_EQ(ab->ABList, std::vector<std::string>{"Control"});
    EXPECT_FALSE(ab->IsWinAB(AB::Control));
  }
}

TEST_F(RegistriesTest, DebugFromTheCommandLineOverridesTheScene) {
  M_Config::DebugFromCommandLine = true;
  // The setup stores false before the created callback runs, so the true read below was put there
  // by the callback.
  M_Config* config = Make<M_Config>("M_Config", [](M_Config& c) { c.IsDebug = false; });
  EXPECT_TRUE(config->IsDebug);
  EXPECT_TRUE(M_Config::IsDebugOn());
  // Set away from 60 after the config was created, so the 60 below can only have been written
  // during the frame.
  engine->Time().targetFrameRate = 30;
  Frames(1);
  EXPECT_EQ(engine->Time().targetFrameRate, 60);
}

TEST_F(RegistriesTest, OnlyTheFirstDontDestroyObjectIsKept) {
  GameObject* first = engine->CreateObject("Keeper");
  first->AddComponent<DontDestroy>();
  // Built detached so that the counter is already on the object when attaching brings DontDestroy
  // to life.
  auto duplicate = engine->CreateDetached("Keeper");
  duplicate->AddComponent<DontDestroy>();
  duplicate->AddComponent<FrameCounter>();
  FrameCounter::firstFrames = 0;
  GameObject* second = engine->Attach(std::move(duplicate), nullptr);
  // A handle turns empty when its object is destroyed, whereas the raw pointer could not be tested
  // after the frame.
  Handle<GameObject> secondHandle(second);
  Frames(1);
  EXPECT_TRUE(first->Persistent());
  EXPECT_FALSE(secondHandle);
  // The duplicate goes before its first frame, so the other components on it never start.
  EXPECT_EQ(FrameCounter::firstFrames, 0);
  engine->DestroyNonPersistentNow();  // a scene change
  EXPECT_EQ(engine->Find("Keeper"), first);
}

TEST_F(RegistriesTest, ADebugContainerIsGoneBeforeItsFirstFrameUnlessDebugIsOn) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    engine.reset();
    engine = std::make_unique<Engine>();
    Make<M_Config>("M_Config", [&](M_Config& c) { c.IsDebug = debug; });
    FrameCounter::firstFrames = 0;
    auto root = engine->CreateDetached("DebugButtons");
    root->AddComponent<DebugContainer>();
    // Shares the object with the container, so its count tells whether that object lived to see a
    // first frame.
    root->AddComponent<FrameCounter>();
    Handle<GameObject> container(engine->Attach(std::move(root), nullptr));
    Frames(1);
    EXPECT_EQ(static_cast<bool>(container), debug);
    EXPECT_EQ(FrameCounter::firstFrames, debug ? 1 : 0);
  }
}

TEST_F(RegistriesTest, ActivateIfPlatformShowsOnlyOnListedPlatforms) {
  struct Case {
    std::vector<std::string> platforms;
    bool shown;
  };
  // An empty list shows the object nowhere. The last case takes the running engine's own platform
  // name, so it matches on whatever host runs the test; the second relies on that host being
  // neither of the two listed.
  const Case cases[] = {{{}, false}, {{"Android", "iOS"}, false}, {{"iOS", engine->Platform()}, true}};
  for (const Case& c : cases) {
    auto* a = Make<ActivateIfPlatform>("Platformed", [&](ActivateIfPlatform& p) { p.platforms = c.platforms; });
    EXPECT_EQ(a->Object().ActiveSelf(), c.shown) << c.platforms.size();
  }
}

TEST_F(RegistriesTest, TheRenderSizeFollowsTheReferenceLayoutOnTallEnoughScreens) {
  struct Case {
    int screenHeight;
    int expectedWidth;
    int expectedHeight;
  };
  // The layout is 720.9 x 1280.6: truncated to whole pixels.
  // A taller screen keeps its own shape at the layout's height: 700 x 1920 renders 467 x 1280.
  const Case cases[] = {{1280, 700, 1280}, {1920, 467, 1280}, {1279, 700, 1279}};
  // The width is rounded, not cut: 700 * 1280 / 1920 = 466.67 gives 467. A screen of 1279 is below
  // the layout's height and keeps its size, and at exactly 1280 there is nothing to scale.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenHeight);
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->Screen().width = 700;
    engine->Screen().height = c.screenHeight;
    auto* layout = engine->CreateObject("ReferenceLayout")->AddComponent<LayoutRect>();
    layout->Size = {720.9f, 1280.6f};
    Handle<GameObject> layoutObject(&layout->Object());
    M_Quality* q = Make<M_Quality>("M_Quality", [&](M_Quality& m) { m.ReferanceCanvas = Handle<LayoutRect>(layout); });
    Frames(1);
    EXPECT_EQ(q->width, c.expectedWidth);
    EXPECT_EQ(q->height, c.expectedHeight);
    EXPECT_EQ(engine->Screen().width, c.expectedWidth);
    EXPECT_EQ(engine->Screen().height, c.expectedHeight);
    EXPECT_FALSE(engine->Screen().fullScreen);
    // The frontends keep choosing frames no taller than the layout, whatever the window does later.
    EXPECT_EQ(engine->Screen().layoutHeight, 1280);
    // The layout object is needed only for measuring and is gone after the frame; its height lives
    // on in layoutHeight.
    EXPECT_FALSE(layoutObject);
  }
}

}  // namespace
}  // namespace rulo
