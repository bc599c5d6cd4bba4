/*
 * Checks the lifecycle hub: which flag is set after an event, in what order handlers run, and what
 * the managers' static accessors give when their object is absent, present or destroyed. Listeners
 * write to one shared journal and copy the hub's flags while they are being called, so the tests
 * can see the state in the middle of a raise. The hub sets its flags through handlers of its own,
 * so whether a listener is added before or after it decides what that listener sees. Events and
 * flags are static; the fixture clears the flags before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "core/m_color.h"
#include "core/m_level.h"
#include "core/m_level_loading.h"
#include "core/m_observer.h"
#include "economy/m_audio.h"
#include "economy/m_korvan.h"

namespace rulo {
namespace {

using testing::GameTest;

// A listener that writes down what it saw, including the hub's flags at that moment.
class Listener : public Component {
 public:
  // Belongs to the test and is shared by its listeners, so the entries show the order between
  // them. It must be set before an event is raised, since the handlers use it unchecked.
  std::vector<std::string>* journal = nullptr;
  std::string label;
  bool sawCreateFlag = false;
  bool sawReadyFlag = false;
  int readyCalls = 0;
  bool raiseStartInReady = false;

  // Called by hand instead of from a created callback, which would run inside AddComponent, before
  // journal and label are set.
  void Subscribe() {
    M_Observer::OnGameCreate.Add(this, &Listener::GameCreate);
    M_Observer::OnGameReady.Add(this, &Listener::GameReady);
  }

 protected:
  void OnDestroyed() override {
    M_Observer::OnGameCreate.Remove(this, &Listener::GameCreate);
    M_Observer::OnGameReady.Remove(this, &Listener::GameReady);
  }

 private:
  void GameCreate() { journal->push_back(label + " create"); }
  void GameReady() {
    ++readyCalls;
    sawCreateFlag = M_Observer::IsGameCreate;
    sawReadyFlag = M_Observer::IsGameReady;
    journal->push_back(label + " ready");
    // Raises GameStart from inside the GameReady handler, after the flags have been copied, so
    // this listener's own record is of the outer event.
    if (raiseStartInReady) M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
  }
};

class ObserverTest : public GameTest {
 protected:
  Listener* AddListener(const std::string& label) {
    auto* l = engine->CreateObject(label)->AddComponent<Listener>();
    l->journal = &journal;
    l->label = label;
    l->Subscribe();
    return l;
  }
  std::vector<std::string> journal;
};

TEST_F(ObserverTest, EachEventLeavesOnlyItsOwnFlagSet) {
  engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  struct Case {
    const LifecycleEvent* event;
    const bool* flag;
  };
  const Case cases[] = {
      {&M_Observer::OnGameCreate, &M_Observer::IsGameCreate},
      {&M_Observer::OnGameReady, &M_Observer::IsGameReady},
      {&M_Observer::OnGameStart, &M_Observer::IsGameStart},
      {&M_Observer::OnGameFail, &M_Observer::IsGameFail},
      {&M_Observer::OnGameComplete, &M_Observer::IsGameComplete},
      {&M_Observer::OnGameRetry, &M_Observer::IsGameRetry},
      {&M_Observer::OnGameContinue, &M_Observer::IsGameContinue},
      {&M_Observer::OnGameNextLevel, &M_Observer::IsGameNextLevel},
  };
  const bool* all[] = {&M_Observer::IsGameCreate, &M_Observer::IsGameReady,    &M_Observer::IsGameStart,
                       &M_Observer::IsGameFail,   &M_Observer::IsGameComplete, &M_Observer::IsGameRetry,
                       &M_Observer::IsGameContinue, &M_Observer::IsGameNextLevel};
  for (const Case& c : cases) {
    M_Observer::RaiseIfHandled(*c.event);
    // Compares addresses: the flag must be true exactly when it is the one paired with the raised
    // event. As the events follow one another without a reset, this also shows that each raise
    // clears the flag before it.
    for (const bool* f : all) EXPECT_EQ(*f, f == c.flag) << c.event->Name();
  }
}

TEST_F(ObserverTest, AHandlerAddedBeforeTheHubSeesThePreviousFlags) {
  Listener* early = AddListener("early");
  engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  Listener* late = AddListener("late");
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  // The order on GameReady is early, hub, late. Early runs while the create flag from the previous
  // event is still set; late runs after the hub has switched to the ready flag.
  EXPECT_TRUE(early->sawCreateFlag);
  EXPECT_FALSE(early->sawReadyFlag);
  EXPECT_FALSE(late->sawCreateFlag);
  EXPECT_TRUE(late->sawReadyFlag);
  EXPECT_EQ(journal, (std::vector<std::string>{"early create", "late create", "early ready", "late ready"}));
}

TEST_F(ObserverTest, ANestedRaiseRunsToTheEndBeforeTheOuterOneGoesOn) {
  engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  Listener* first = AddListener("first");
  first->raiseStartInReady = true;
  Listener* second = AddListener("second");
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  // GameStart ran inside the first listener; the second still hears GameReady afterwards.
  EXPECT_TRUE(M_Observer::IsGameStart);
  // The hub had set the ready flag, but the nested GameStart replaced it before the second
  // listener's turn. A GameReady handler therefore cannot count on IsGameReady being true.
  EXPECT_FALSE(second->sawReadyFlag);
  EXPECT_EQ(second->readyCalls, 1);
}

TEST_F(ObserverTest, ADestroyedListenerIsNotCalled) {
  Listener* gone = AddListener("gone");
  AddListener("kept");
  engine->Destroy(&gone->Object());
  // Destroy takes effect during a frame, and the listener's removal from the events comes with it.
  // There is no hub in this scene, so the frame itself raises nothing.
  Frames(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  EXPECT_EQ(journal, (std::vector<std::string>{"kept create"}));
}

TEST_F(ObserverTest, RaisingWithoutHandlersChangesNoFlag) {
  // The flags are set by the hub's handlers, not by the raise, so without a hub they keep the
  // fixture's false.
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_FALSE(M_Observer::IsGameReady);
}

TEST_F(ObserverTest, EveryRaisedEventIsTracedWithItsFrame) {
  std::vector<std::string> traces;
  SetTraceEnabled(true);
  SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
  engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  Frames(1);
  // The sink writes to a local vector, so it is taken off before the test can return.
  SetTraceSink({});
  SetTraceEnabled(false);
  EXPECT_EQ(traces, (std::vector<std::string>{"[trace] 1 GameCreate"}));
}

// Two kinds of accessor: the first three give null when the object is absent, so callers have to
// check; the other three throw a SetupError, and M_Level's names the object it looked for.
TEST_F(ObserverTest, AccessorsReturnNothingOrReportASetupErrorAsTheirTableSays) {
  EXPECT_EQ(M_Observer::I(), nullptr);
  EXPECT_EQ(M_LevelLoading::I(), nullptr);
  EXPECT_EQ(M_Korvan::I(), nullptr);
  try {
    M_Level::I();
    FAIL() << "no setup error";
  } catch (const SetupError& e) {
    EXPECT_STREQ(e.what(), "scene has no object named \"M_Level\"");
  }
  EXPECT_THROW(M_Color::I(), SetupError);
  EXPECT_THROW(M_Audio::I(), SetupError);
}

TEST_F(ObserverTest, AnAccessorThatFoundNothingSearchesAgain) {
  EXPECT_EQ(M_Color::II.Get(), nullptr);
  // This failed search must not be remembered, or the object created next would not be found.
  EXPECT_THROW(M_Color::I(), SetupError);
  // M_Color never stores itself: the accessor finds it by name once it exists.
  M_Color* color = engine->CreateObject("M_Color")->AddComponent<M_Color>();
  EXPECT_EQ(M_Color::I(), color);
  EXPECT_EQ(M_Observer::I(), nullptr);
  M_Observer* hub = engine->CreateObject("M_Game")->AddComponent<M_Observer>();
  EXPECT_EQ(M_Observer::I(), hub);
}

TEST_F(ObserverTest, ACachedManagerReadsAsAbsentOnceDestroyed) {
  GameObject* object = engine->CreateObject("M_Game");
  object->AddComponent<M_Observer>();
  engine->Destroy(object);
  Frames(1);
  // The accessor must give null here, not a pointer to the destroyed hub.
  EXPECT_EQ(M_Observer::I(), nullptr);
}

}  // namespace
}  // namespace rulo
