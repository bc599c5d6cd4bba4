/*
 * Checks how the menu turns lifecycle events into screens, using recording screens in place of the
 * real ones. An event raised on M_Observer makes M_Menu change the stack in UIManager, and the
 * test reads the result either from the stack or from the traced pushes and pops. GoToNextScreen
 * then walks the level-end screens, and going past the last one raises GameCreate, which the
 * fixture counts. The templates have to be written before the screens are pushed, and the trace
 * sink and the event handler are removed again when the fixture ends.
 */
#include <gtest/gtest.h>

#include "core/m_observer.h"
#include "ui/m_menu.h"
#include "ui/screen_fixture.h"

namespace rulo {
namespace {

using testing::ScreenStackTest;
using Lines = std::vector<std::string>;

// The menu flow over recording screens named after the game's screen ids.
class MenuFlowTest : public ScreenStackTest {
 protected:
  MenuFlowTest() {
    for (const char* name : {"MainMenu", "FailMenu", "Game", "LevelEndMultiplyCollectedMoney",
                             "LevelEndCompleteAnimation"})
      WriteScreen(std::string("Screen_") + name);
    Make<M_Observer>("M_Game");
    MakeManager();
    menu = Make<M_Menu>("M_Menu");
    M_Observer::OnGameCreate.Add(this, &MenuFlowTest::CountCreate);
    SetTraceEnabled(true);
    SetTraceSink([this](std::string_view line) {
      // "[trace] <frame> push <id>": keep what follows the frame.
      const std::string text(line);
      const std::size_t at = text.find(' ', text.find(' ') + 1);
      shown.push_back(text.substr(at + 1));
    });
  }
  ~MenuFlowTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    M_Observer::OnGameCreate.Remove(this, &MenuFlowTest::CountCreate);
  }
  void CountCreate() { ++creates; }
  // Only the pushes and pops, in order.
  Lines Changes() {
    Lines changes;
    // Reading the changes also empties the record, so each call returns only what happened since
    // the one before.
    for (const std::string& line : shown)
      if (line.rfind("push ", 0) == 0 || line.rfind("pop ", 0) == 0) changes.push_back(line);
    shown.clear();
    return changes;
  }

  M_Menu* menu = nullptr;
  Lines shown;
  int creates = 0;
};

// The events are raised one after another on the same stack, so each check also shows that the
// previous screen has gone.
TEST_F(MenuFlowTest, EachLifecycleEventShowsItsOneScreen) {
  struct Case {
    LifecycleEvent* event;
    const char* screen;
  };
  const Case cases[] = {
      {&M_Observer::OnGameReady, "MainMenu"},   {&M_Observer::OnGameStart, "Game"},
      {&M_Observer::OnGameFail, "FailMenu"},    {&M_Observer::OnGameRetry, "MainMenu"},
      {&M_Observer::OnGameContinue, "Game"},    {&M_Observer::OnGameNextLevel, "MainMenu"},
      {&M_Observer::OnGameComplete, "LevelEndMultiplyCollectedMoney"},
  };
  for (const Case& c : cases) {
    M_Observer::RaiseIfHandled(*c.event);
    EXPECT_EQ(StackIds(), Lines{c.screen}) << c.event->Name();
  }
  // Drops the changes of the loop, so the last check sees only what GameCreate did, which must be
  // nothing.
  Changes();
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  EXPECT_EQ(StackIds(), Lines{"LevelEndMultiplyCollectedMoney"});
  EXPECT_EQ(Changes(), Lines{});
}

TEST_F(MenuFlowTest, ACompletedLevelRunsTheLevelEndScreensThenCreatesTheNextLevel) {
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  // Completion has already shown the first level-end screen. This call moves to the second, and
  // the next one finds no more, closes it and creates the level.
  menu->GoToNextScreen();
  EXPECT_EQ(creates, 0);
  menu->GoToNextScreen();
  EXPECT_EQ(creates, 1);
  EXPECT_TRUE(StackIds().empty());
  EXPECT_EQ(Changes(), (Lines{"push MainMenu", "pop MainMenu", "push Game", "pop Game", "push LevelEndMultiplyCollectedMoney", "pop LevelEndMultiplyCollectedMoney",
                              "push LevelEndCompleteAnimation", "pop LevelEndCompleteAnimation"}));
  // Past the end the index stays on MainMenu: each further call creates again.
  menu->GoToNextScreen();
  EXPECT_EQ(creates, 2);
  EXPECT_EQ(menu->getScreenIdIndex, 2);
}

TEST_F(MenuFlowTest, GameStartTwiceLeavesOneGameScreen) {
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
  EXPECT_EQ(StackIds(), Lines{"Game"});
}

// An index outside the flow on either side gives no screen, and asking for the next one raises
// GameCreate as the normal end does. Passing true starts the flow again at its first screen,
// whatever the index was.
TEST_F(MenuFlowTest, AStrayFlowIndexReadsAsTheEndOfTheFlow) {
  menu->getScreenIdIndex = 99;
  EXPECT_EQ(menu->GetNextScreenId(false), std::nullopt);
  EXPECT_EQ(creates, 1);
  menu->getScreenIdIndex = -3;
  EXPECT_EQ(menu->GetNextScreenId(false), std::nullopt);
  EXPECT_EQ(menu->GetNextScreenId(true), ScreenIds::LevelEndMultiplyCollectedMoney);
}

}  // namespace
}  // namespace rulo
