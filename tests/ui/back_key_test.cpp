/*
 * Checks how the back key takes screens off the stack through the top screen's own back button,
 * and which finger gestures on the tutorial panels start play. The stack tests compare the ids
 * left after each press, while the tutorial test counts how often the game start event is raised.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/m_observer.h"
#include "ui/back_key.h"
#include "ui/button_back_screen.h"
#include "ui/hud_containers.h"
#include "ui/screen_fixture.h"
#include "ui/ui_fixture.h"

namespace rulo {
namespace {

using testing::ScreenStackTest;
using Lines = std::vector<std::string>;
using Id = ScreenUI::Id;

class BackKeyTest : public ScreenStackTest {
 protected:
  // The base fixture is constructed first, so its folder is known here, and the template is on
  // disk before a test body makes the manager.
  BackKeyTest() {
    // A screen holding a back button, as the settings and the shop do.
    std::ofstream(dir / "screens" / "Screen_Back.json")
        << R"({"name": "Screen_Back", "components": [{"type": "RecordingScreen"}, {"type": "UiCanvas"}],
              "children": [{"name": "Button_BackScreen", "components": [
                {"type": "UiRect"}, {"type": "UiImage"}, {"type": "UiButton"}, {"type": "Button_BackScreen"}]}]})";
  }
};

TEST_F(BackKeyTest, TheBackKeyPressesTheTopScreensBackButtonOnly) {
  UIManager* screens = MakeManager();
  EXPECT_FALSE(PressBackScreen());  // nothing on the stack
  screens->QueuePush(Id("A"));
  screens->QueuePush(Id("Back"));
  EXPECT_TRUE(PressBackScreen());
  EXPECT_EQ(StackIds(), Lines{"A"});
  EXPECT_FALSE(PressBackScreen());  // A has no back button: it stays
  EXPECT_EQ(StackIds(), Lines{"A"});
}

TEST_F(BackKeyTest, ABackButtonWithAnEmptyStackDoesNothing) {
  UIManager* screens = MakeManager();
  screens->QueuePush(Id("Back"));
  auto* back = screens->GetTopScreen()->GetComponentInChildren<Button_BackScreen>();
  ASSERT_NE(back, nullptr);
  back->ButtonBackScreenOnClick();
  EXPECT_TRUE(StackIds().empty());
  // The same component is clicked again after its own screen has left the stack, so the handler
  // must cope with nothing to pop.
  back->ButtonBackScreenOnClick();
  EXPECT_TRUE(StackIds().empty());
}

class TutorialTest : public testing::UiTest {
 protected:
  TutorialTest() { M_Observer::OnGameStart.Add(this, &TutorialTest::Started); }
  // The event outlives the fixture, so the handler has to come off here or a later raise would
  // call into a destroyed object.
  ~TutorialTest() override { M_Observer::OnGameStart.Remove(this, &TutorialTest::Started); }
  void Started() { ++starts; }
  int starts = 0;
};

TEST_F(TutorialTest, ADragThatBeginsOnATutorialPanelStartsPlayATapDoesNot) {
  MakeUi<UiImage, Container_TutorialDragToPlay>("Container_TutorialDragToPlay", {0, 200}, {400, 100});
  MakeUi<UiImage, Container_TutorialSwipeToPlay>("Container_TutorialSwipeToPlay", {0, -200}, {400, 100});
  Tap(At({0, 200}));
  EXPECT_EQ(starts, 0);
  Drag(At({0, 200}), At({150, 260}));
  EXPECT_EQ(starts, 1);
  // The count runs on through the test: 0 after the tap, 1 after the first panel's drag, 2 here.
  Drag(At({0, -200}), At({-150, -200}));
  EXPECT_EQ(starts, 2);
}

}  // namespace
}  // namespace rulo
