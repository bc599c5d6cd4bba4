/*
 * Drives a Level through its creation, start announcement and completion rule on a stepped engine,
 * and checks what comes out on M_Observer. A Journal component subscribes to the ready, start and
 * complete events and stamps each with the current frame count, so a test can judge both order and
 * timing. MakeLevel assembles the level detached and attaches it last. Tests then step frames, or
 * call LevelCompleteCheck and RemoveListItem directly in place of rolls that finish moving. The
 * IsGameComplete flag lives in M_Observer and not in a level, so it outlasts the level that set
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "core/m_observer.h"
#include "puzzle/level.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"

namespace rulo {
namespace {

using testing::GameTest;

// Writes down the lifecycle events with the frame they came in.
class Journal : public Component {
 public:
  std::vector<std::string> events;

 protected:
  // Each Add needs its matching Remove in OnDestroyed: the events belong to M_Observer, so a
  // handler left behind would outlast this component.
  void OnCreated() override {
    M_Observer::OnGameReady.Add(this, &Journal::GameReady);
    M_Observer::OnGameStart.Add(this, &Journal::GameStart);
    M_Observer::OnGameComplete.Add(this, &Journal::GameComplete);
  }
  void OnDestroyed() override {
    M_Observer::OnGameReady.Remove(this, &Journal::GameReady);
    M_Observer::OnGameStart.Remove(this, &Journal::GameStart);
    M_Observer::OnGameComplete.Remove(this, &Journal::GameComplete);
  }

 private:
  // An event in frame 31 is stored as "Ready@31"; the tests cut the text at the fixed length of
  // the name plus the "@".
  void Note(const char* name) { events.push_back(std::string(name) + "@" + std::to_string(GetEngine().Time().frameCount)); }
  void GameReady() { Note("Ready"); }
  void GameStart() { Note("Start"); }
  void GameComplete() { Note("Complete"); }
};

class LevelTest : public GameTest {
 protected:
  // The journal exists before any level is made, so it cannot miss an announcement.
  LevelTest() { journal = engine->CreateObject("Journal")->AddComponent<Journal>(); }

  // A level whose roll container holds rolls of these names, in this order.
  Level* MakeLevel(const std::vector<std::string>& rolls) {
    // Built detached because the handles are filled in after their components are added; the work
    // of creation, such as hiding the sketch, must find them set when Attach runs.
    auto root = engine->CreateDetached("Level_00");
    GameObject* cont = engine->CreateObject("RuloCont", root.get());
    for (const std::string& name : rolls) engine->CreateObject(name, cont)->AddComponent<Rulo>();
    GameObject* sketch = engine->CreateObject("EskizSprite_00", root.get());
    root->AddComponent<RuloControl>()->RuloCont = Handle<GameObject>(cont);
    Level* level = root->AddComponent<Level>();
    level->EskizSprite_00 = Handle<GameObject>(sketch);
    engine->Attach(root, nullptr);
    return level;
  }
  Journal* journal = nullptr;
};

TEST_F(LevelTest, CreationRecordsTheOrderAndHidesTheSketch) {
  Level* level = MakeLevel({"A", "B", "C"});
  EXPECT_EQ(level->Rules().CorrectOrderList, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(level->Rules().CurrentOrderList.empty());
  EXPECT_FALSE(level->EskizSprite_00->ActiveSelf());
  EXPECT_EQ(level->RuloControl.Get(), level->GetComponent<RuloControl>());
  // Everything above holds before a single frame has run; the control's list of rolls is checked
  // only after one.
  Frames(1);
  EXPECT_EQ(level->RuloControl->AllRulo.size(), 3u);
}

TEST_F(LevelTest, HalfASecondAfterItsFirstFrameItAnnouncesReadyThenStartAtTheFramesEnd) {
  MakeLevel({"A"});
  Advance(1);
  ASSERT_EQ(journal->events.size(), 2u);
  const std::string ready = journal->events[0];
  EXPECT_EQ(ready.substr(0, 6), "Ready@");
  // The frame number is taken from the first event, so "Ready@31" demands exactly "Start@31": the
  // same frame, with ready first.
  EXPECT_EQ(journal->events[1], "Start@" + ready.substr(6));
  // Frame 1 is the first frame; 30 frames of 1/60 s later the wait is over.
  const int frame = std::stoi(ready.substr(6));
  // The extra frame leaves room for rounding when steps of 1/60 s are summed.
  EXPECT_GE(frame, 31);
  EXPECT_LE(frame, 32);
}

TEST_F(LevelTest, ALevelDestroyedWithinItsFirstHalfSecondAnnouncesNothing) {
  Level* level = MakeLevel({"A"});
  // Ten frames are about 0.17 s, well inside the wait; the full second after the destruction would
  // let a surviving timer show itself.
  Frames(10);
  engine->Destroy(&level->Object());
  Advance(1);
  EXPECT_TRUE(journal->events.empty());
}

TEST_F(LevelTest, TheCompletionRule) {
  // Each step is "+X" (X finished opening) or "-X" (X finished closing).
  struct Case {
    const char* name;
    std::vector<std::string> rolls;
    std::vector<std::string> steps;
    std::vector<std::string> list;
    bool complete;
  };
  // The list is a window as long as the number of rolls. With three rolls, +B +A +C gives B A C;
  // -A changes nothing because C is last; +A then pushes out B and leaves A C A.
  const Case cases[] = {
      {"in order", {"A", "B", "C"}, {"+A", "+B", "+C"}, {"A", "B", "C"}, true},
      {"out of order", {"A", "B", "C"}, {"+B", "+A", "+C"}, {"B", "A", "C"}, false},
      {"closed back then reopened",
       {"A", "B", "C"},
       {"+B", "+A", "+C", "-C", "-A", "-B", "+A", "+B", "+C"},
       {"A", "B", "C"},
       true},
      {"closing a roll that is not the last changes nothing", {"A", "B", "C"}, {"+B", "+A", "+C", "-A"},
       {"B", "A", "C"}, false},
      {"the oldest opening drops out", {"A", "B", "C"}, {"+B", "+A", "+C", "-A", "+A"}, {"A", "C", "A"}, false},
      {"one roll completes at its first opening", {"A"}, {"+A"}, {"A"}, true},
      {"the same opening twice in a row counts once", {"A", "B"}, {"+A", "+A"}, {"A"}, false},
      {"closing on an empty list does nothing", {"A", "B"}, {"-A", "-B"}, {}, false},
      {"unknown names never match", {"A", "B"}, {"+X", "+Y"}, {"X", "Y"}, false},
      {"a late window can still complete", {"A", "B"}, {"+B", "+A", "+B"}, {"A", "B"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that completes leaves the flag true, which would fail the next case that expects
    // false.
    M_Observer::IsGameComplete = false;
    Level* level = MakeLevel(c.rolls);
    for (const std::string& step : c.steps) {
      if (step[0] == '+')
        level->LevelCompleteCheck(step.substr(1));
      else
        level->RemoveListItem(step.substr(1));
    }
    EXPECT_EQ(level->Rules().CurrentOrderList, c.list);
    EXPECT_EQ(M_Observer::IsGameComplete, c.complete);
    engine->Destroy(&level->Object());
    Frames(1);
  }
}

TEST_F(LevelTest, CompletionSetsTheFlagAtOnceAndRaisesGameCompleteHalfASecondLater) {
  Level* level = MakeLevel({"A", "B"});
  Advance(1);
  // Drops the ready and start entries, so that only completion can appear below.
  journal->events.clear();
  level->LevelCompleteCheck("A");
  level->LevelCompleteCheck("B");
  EXPECT_TRUE(M_Observer::IsGameComplete);
  // 0.45 s stays short of the half-second delay; the next 0.1 s carries it past, to 0.55 s.
  Advance(0.45f);
  EXPECT_TRUE(journal->events.empty());
  Advance(0.1f);
  ASSERT_EQ(journal->events.size(), 1u);
  EXPECT_EQ(journal->events[0].substr(0, 9), "Complete@");
}

TEST_F(LevelTest, ALevelDestroyedBeforeItsCompletionDelayEndsRaisesNoGameComplete) {
  Level* level = MakeLevel({"A"});
  Advance(1);
  journal->events.clear();
  level->LevelCompleteCheck("A");
  engine->Destroy(&level->Object());
  Advance(1);
  EXPECT_TRUE(journal->events.empty());
}

TEST_F(LevelTest, RollsAddedAfterCreationNeverReadPastTheRecordedOrder) {
  Level* level = MakeLevel({"A"});
  // The container now has two children but the recorded order one name. Opening A alone would
  // complete a one-roll level, so the false result below also shows that the added child counts.
  engine->CreateObject("B", level->RuloControl->RuloCont.Get());
  level->LevelCompleteCheck("A");
  level->LevelCompleteCheck("B");
  EXPECT_FALSE(M_Observer::IsGameComplete);
}

}  // namespace
}  // namespace rulo
