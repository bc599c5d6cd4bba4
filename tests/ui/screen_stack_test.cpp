/*
 * Exercises the screen stack manager through its queue calls and checks what each call leaves
 * behind, then tests the id and data types that pushes carry. A test makes a manager, queues
 * pushes and pops, and compares the screens' own event log, the stack and the logged warnings with
 * exact lists. Reading the event log also empties it, so each comparison covers only what happened
 * since the last one. The stack is listed from the top down. Requests on an idle manager run
 * inside the queue call itself, while a screen that holds its transition makes later requests wait
 * until the test releases it.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/base/log.h"
#include "platform/ui/ui_group.h"
#include "ui/screen_fixture.h"
#include "ui/screen_layers.h"

namespace rulo {
namespace {

using testing::RecordingScreen;
using testing::ScreenStackTest;
using Lines = std::vector<std::string>;
using Id = ScreenUI::Id;

// Slow holds its transitions until the test finishes them, Cached survives its pop hidden, Over
// keeps a draw order of its own and NoLayer has none.
const Id A{"A"}, B{"B"}, C{"C"}, M{"M"}, Cached{"Cached"}, Over{"Over"}, Slow{"Slow"}, NoLayer{"NoLayer"};

// The order of the log is the contract: the new screen is set up before the old top loses focus,
// and on a pop the screen beneath gains focus before the popped one logs its pop.
TEST_F(ScreenStackTest, FocusCallsAroundAPushAndAPop) {
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  EXPECT_EQ(TakeLog(), (Lines{"A setup", "A push", "A focus"}));
  screens->QueuePush(B);
  EXPECT_EQ(TakeLog(), (Lines{"B setup", "A focuslost", "B push", "B focus"}));
  EXPECT_EQ(StackIds(), (Lines{"B", "A"}));
  screens->QueuePop();
  EXPECT_EQ(TakeLog(), (Lines{"B focuslost", "A focus", "B pop"}));
  EXPECT_EQ(StackIds(), (Lines{"A"}));
  EXPECT_EQ(screens->GetTopScreen()->id(), A);
}

// M is uncovered when A goes but gets no focus, because its own pop is already waiting. It still
// logs a focuslost before that pop.
TEST_F(ScreenStackTest, PopAllThenPushGivesNoFocusToTheScreensOnTheWay) {
  UIManager* screens = MakeManager();
  screens->QueuePush(M);
  screens->QueuePush(A);
  TakeLog();
  screens->AllScreensPop();
  screens->QueuePush(B);
  EXPECT_EQ(TakeLog(), (Lines{"A focuslost", "A pop", "M focuslost", "M pop", "B setup", "B push", "B focus"}));
  EXPECT_EQ(StackIds(), (Lines{"B"}));
}

TEST_F(ScreenStackTest, RequestsWaitWhileATransitionRuns) {
  UIManager* screens = MakeManager();
  screens->QueuePush(Slow);
  // The lookup works although the push still runs: a screen is on the stack from the start of its
  // push, not from its end.
  auto* slow = static_cast<RecordingScreen*>(screens->GetScreen(Slow));
  EXPECT_EQ(screens->CurrentState(), UIManager::State::Push);
  // Both pushes of A are accepted: the test looks at the stack, not at the queue.
  screens->QueuePush(A);
  screens->QueuePush(A);
  screens->QueuePush(B);
  EXPECT_EQ(StackIds(), (Lines{"Slow"}));
  // The queue was empty when Slow was pushed, so it has its focus though its push still runs.
  EXPECT_EQ(TakeLog(), (Lines{"Slow setup", "Slow push", "Slow focus"}));

  // One call drains the whole queue, since A, A and B each finish at once and let the next request
  // start.
  slow->PushFinished();
  EXPECT_EQ(StackIds(), (Lines{"B", "A", "A", "Slow"}));
  // Neither A logs a focus, because another request was still waiting when its push ended. Only B,
  // the last in the queue, is focused.
  EXPECT_EQ(TakeLog(), (Lines{"A setup", "Slow focuslost", "A push", "A setup", "A focuslost", "A push", "B setup",
                              "A focuslost", "B push", "B focus"}));
  EXPECT_EQ(screens->CurrentState(), UIManager::State::Ready);
  // Index 0 is the top, so 1 and 2 are the two entries of A. They must be separate screens, not
  // one listed twice.
  EXPECT_NE(screens->Stack()[1], screens->Stack()[2]);
}

TEST_F(ScreenStackTest, APushOfAScreenOnTheStackIsIgnoredWithAWarning) {
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  // Drops the lines logged so far, such as the version line from the manager's start, so that the
  // warning stands alone.
  logLines.clear();
  screens->QueuePush(A);
  EXPECT_EQ(StackIds(), (Lines{"A"}));
  EXPECT_EQ(logLines, (Lines{"Screen A already exists in the stack. Ignoring push request."}));
  screens->QueuePush(std::optional<Id>());  // an absent id is ignored silently
  screens->QueuePop();
  screens->QueuePop();  // an empty stack: nothing
  // Still the one warning from the second push of A: neither the absent id nor the pop of an empty
  // stack added a line.
  EXPECT_EQ(logLines.size(), 1u);
  EXPECT_TRUE(StackIds().empty());
}

TEST_F(ScreenStackTest, ACachedScreenIsHiddenAndReusedWithoutASecondSetup) {
  UIManager* screens = MakeManager();
  screens->QueuePush(Cached);
  ScreenUI* first = screens->GetScreen(Cached);
  screens->QueuePop();
  EXPECT_FALSE(first->Object().ActiveSelf());
  Frames(1);  // not destroyed at the end of the frame
  screens->QueuePush(M);
  TakeLog();
  screens->QueuePush(Cached);
  EXPECT_EQ(screens->GetScreen(Cached), first);
  EXPECT_TRUE(first->Object().ActiveSelf());
  // M was pushed while the cached screen was hidden, so the reused screen has to move to the last
  // sibling place to lie in front of it.
  EXPECT_EQ(first->Object().SiblingIndex(), static_cast<int>(root->ChildCount()) - 1);
  EXPECT_EQ(TakeLog(), (Lines{"M focuslost", "Cached push", "Cached focus"}));
}

TEST_F(ScreenStackTest, ACachedScreenIsReusedOnlyUnderItsTemplateNameAndOnlyOneIsKept) {
  UIManager* screens = MakeManager();
  const Id X{"X"}, Y{"Y"};
  // Two ids share one template here, so both screens compete for the same place in the cache when
  // they are popped.
  screens->QueuePush(X, nullptr, std::string("Screen_Cached"), {});
  screens->QueuePush(Y, nullptr, std::string("Screen_Cached"), {});
  ScreenUI* x = screens->GetScreen(X);
  ScreenUI* y = screens->GetScreen(Y);
  screens->AllScreensPop();  // Y enters the cache; X is hidden but not entered
  Frames(1);
  EXPECT_FALSE(x->Object().ActiveSelf());
  // The template name alone decides the reuse, so this push of B brings back the screen that was
  // set up as Y.
  screens->QueuePush(B, nullptr, std::string("Screen_Cached"), {});
  // A reused screen is not set up again: it keeps the id it was first pushed under.
  EXPECT_EQ(screens->GetScreen(Y), y);
  EXPECT_EQ(screens->GetScreen(B), nullptr);
  screens->QueuePush(X, nullptr, std::string("Screen_Cached"), {});
  EXPECT_NE(screens->GetScreen(X), x);  // the cache was empty: cloned anew
}

TEST_F(ScreenStackTest, AnUncachedScreenIsHiddenAtOnceAndDestroyedAtTheEndOfTheFrame) {
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  // The handle turns false once its object is destroyed, which a raw pointer could not show.
  Handle<GameObject> a(&screens->GetScreen(A)->Object());
  screens->QueuePop();
  EXPECT_FALSE(a->ActiveSelf());
  Frames(1);
  EXPECT_FALSE(a);
}

TEST_F(ScreenStackTest, DrawOrdersFollowTheSiblingsWithOverridesApart) {
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  screens->QueuePush(NoLayer);  // no layer of its own: skipped, the counter does not move
  screens->QueuePush(Over);
  screens->QueuePush(C);
  auto order = [&](const Id& id) { return screen_layers::DrawOrder(screens->GetScreen(id)->Object()); };
  // Over takes no number from the count either: A, NoLayer, Over and C come out as 0, none, 100
  // and 1.
  EXPECT_EQ(order(A), 0);
  EXPECT_EQ(order(Over), 100);
  EXPECT_EQ(order(C), 1);
  EXPECT_EQ(order(NoLayer), std::nullopt);
  EXPECT_TRUE(screens->GetScreen(C)->Object().GetComponent<UiCanvas>()->overrideSorting);
}

TEST_F(ScreenStackTest, VisibilityOfTheWholeLayer) {
  UIManager* screens = MakeManager();
  EXPECT_TRUE(screens->IsVisible());
  screens->SetVisibility(false);
  EXPECT_FALSE(screens->IsVisible());
  // Hiding works through a group on the root: alpha 0 makes the layer invisible, and blocksInput
  // must go off with it or the unseen layer would still catch touches.
  const UiGroup* group = root->GetComponent<UiGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksInput);
  screens->SetVisibility(true);
  EXPECT_TRUE(screens->IsVisible());
}

TEST_F(ScreenStackTest, CallbacksRunOnceTheTransitionHasFinished) {
  UIManager* screens = MakeManager();
  ScreenUI* pushed = nullptr;
  ScreenUI::Data data;
  data.Add("level", 3);
  screens->QueuePush(A, data, [&](ScreenUI* s) { pushed = s; });
  ASSERT_NE(pushed, nullptr);  // a screen that reports at once: before QueuePush returns
  EXPECT_EQ(pushed->id(), A);
  EXPECT_EQ(static_cast<RecordingScreen*>(pushed)->lastData->Get<int>("level"), 3);

  screens->QueuePush(Slow);
  ScreenUI* slow = screens->GetScreen(Slow);
  std::optional<Id> popped;
  // This pop waits behind Slow's unfinished push, so two releases are needed: PushFinished starts
  // the pop, and PopFinished ends it and runs the callback.
  screens->QueuePop([&](const Id& id) { popped = id; });
  slow->PushFinished();  // the pop now runs, and Slow holds it too
  EXPECT_FALSE(popped);
  slow->PopFinished();
  EXPECT_EQ(popped, Slow);
}

TEST_F(ScreenStackTest, PopToStopsAtTheTargetAndWarnsWhenItIsMissing) {
  UIManager* screens = MakeManager();
  for (const Id& id : {M, A, B}) screens->QueuePush(id);
  // The flag says whether the target goes too: false leaves M on top, true pops it as well.
  screens->QueuePopTo(M, false);
  EXPECT_EQ(StackIds(), (Lines{"M"}));
  screens->QueuePush(A);
  screens->QueuePopTo(M, true);
  EXPECT_TRUE(StackIds().empty());
  screens->QueuePush(A);
  logLines.clear();
  // A missing target is found out only by emptying the stack, so A is lost along with the warning.
  screens->QueuePopTo(C, false);
  EXPECT_TRUE(StackIds().empty());
  EXPECT_EQ(logLines, (Lines{"[UIManager] C was not in the stack. All screens have been popped."}));
}

TEST_F(ScreenStackTest, APopThatNoLongerMatchesTheTopFailsAndLeavesTheManagerReady) {
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  screens->QueuePush(Slow);
  ScreenUI* slow = screens->GetScreen(Slow);
  screens->QueuePop();
  screens->QueuePop();  // both name Slow, the top when they were queued
  screens->QueuePush(B);
  slow->PushFinished();  // the first pop runs and waits on Slow
  try {
    // The error leaves through the call that finished the previous transition, not through the
    // QueuePop that queued the bad request.
    slow->PopFinished();  // the second pop meets A on top
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "The top screen does not match the queued pop. TopScreen: A, QueuedPop: Slow");
  }
  // Without the return to Ready, later requests would wait for a transition that never ends.
  EXPECT_EQ(screens->CurrentState(), UIManager::State::Ready);
  EXPECT_EQ(StackIds(), (Lines{"A"}));
  screens->QueuePush(C);  // the next queue operation runs the waiting push of B first
  EXPECT_EQ(StackIds(), (Lines{"C", "B", "A"}));
}

TEST_F(ScreenStackTest, AMissingTemplateFailsThePushAndKeepsTheQueue) {
  UIManager* screens = MakeManager();
  EXPECT_THROW(screens->QueuePush(Id("Nowhere")), ContentError);
  EXPECT_EQ(screens->CurrentState(), UIManager::State::Ready);
  // The failed request has left the queue. Had it stayed at the front, this push would meet the
  // same error again.
  screens->QueuePush(A);
  EXPECT_EQ(StackIds(), (Lines{"A"}));
}

TEST_F(ScreenStackTest, TheManagerNeedsAScaler) {
  // Caught by hand rather than with EXPECT_THROW, so that the message can be compared as well.
  try {
    MakeManager(false);
    ADD_FAILURE() << "no error";
  } catch (const SetupError& e) {
    EXPECT_STREQ(e.what(), "Canvas must have a CanvasScalar component attached to it for UIManager.");
  }
}

TEST_F(ScreenStackTest, TheManagerClearsTheRootAndLogsItsVersion) {
  // Built by hand so that a child already hangs under the root layer when the manager starts.
  auto canvas = engine->CreateDetached("Canvas");
  canvas->AddComponent<UiCanvas>();
  canvas->AddComponent<CanvasScalar>()->referenceResolution = {1080, 1920};
  canvas->AddComponent<UIManager>()->rootLayer = Handle<GameObject>(canvas.get());
  auto designTime = engine->CreateDetached("DesignTimeScreen");
  designTime->SetParent(canvas.get());
  Handle<GameObject> child(designTime.get());
  // Gives up the test's own reference, which would otherwise keep the child alive past the end of
  // the frame.
  designTime.reset();
  root = engine->Attach(canvas, nullptr);
  EXPECT_FALSE(child->ActiveSelf());
  Frames(1);
  EXPECT_FALSE(child);
  EXPECT_EQ(UIManager::I()->ReferenceResolution(), Vec2(1080, 1920));
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "[UIManager] Version: 1.0.0"), logLines.end());
}

TEST_F(ScreenStackTest, PushesAndPopsAreTraced) {
  std::vector<std::string> traces;
  SetTraceEnabled(true);
  SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
  UIManager* screens = MakeManager();
  screens->QueuePush(A);
  screens->QueuePop();
  // The sink writes into a local vector, so it is removed before the ASSERT below, which can leave
  // the test early.
  SetTraceSink({});
  SetTraceEnabled(false);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_NE(traces[0].find(" push A"), std::string::npos) << traces[0];
  EXPECT_NE(traces[1].find(" pop A"), std::string::npos) << traces[1];
}

TEST(ScreenIdTest, IdsCompareAndHashByName) {
  const Id game("Game");
  // The second argument is a template name, which takes no part in equality or hashing. The name
  // is joined at run time so that the match rests on the characters, not on a shared literal.
  const Id other(std::string("Ga") + "me", "Screen_Other");
  EXPECT_EQ(game, other);
  EXPECT_EQ(std::hash<Id>()(game), std::hash<Id>()(other));
  EXPECT_FALSE(game == Id("game"));  // ordinal
  std::optional<Id> absent, alsoAbsent;
  EXPECT_EQ(absent, alsoAbsent);
  EXPECT_NE(absent, std::optional<Id>(game));
  EXPECT_NE(std::optional<Id>(game), absent);
  std::unordered_set<Id> set{game};
  EXPECT_TRUE(set.count(Id("Game")));
  EXPECT_EQ(game.ToString(), "Game");
}

TEST(ScreenDataTest, MissingKeysAbsentValuesAndWrongTypes) {
  ScreenUI::Data data(4);
  data.Add("count", 7);
  // A key stored with an empty value counts as present: Get returns nullopt instead of throwing,
  // and TryGet returns true.
  data.Add("nothing", std::any());
  EXPECT_THROW(data.Add("count", 8), std::invalid_argument);

  EXPECT_EQ(data.Get<int>("count"), 7);
  EXPECT_EQ(data.Get<int>("nothing"), std::nullopt);
  try {
    data.Get("missing");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "[Quillet.Screen.Data] No object found for key 'missing'");
  }
  try {
    data.Get<std::string>("count");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    // The type name is spelled as libstdc++ spells std::string, so this text holds only with that
    // library.
    EXPECT_STREQ(e.what(),
                 "[Quillet.Screen.Data] Could not cast data object 'count' to type "
                 "'std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >'");
  }

  // Starts with a value to show that a failed TryGet clears its output rather than leaving the old
  // 1 in it.
  std::optional<int> value = 1;
  EXPECT_FALSE(data.TryGet("missing", value));
  EXPECT_EQ(value, std::nullopt);
  EXPECT_TRUE(data.TryGet("nothing", value));
  EXPECT_EQ(value, std::nullopt);
  std::optional<float> wrong;
  EXPECT_THROW(data.TryGet("count", wrong), std::runtime_error);  // a cast error, not false
  // With std::any as the output no type is asked for, so the result tells only whether the key
  // exists.
  std::any any;
  EXPECT_TRUE(data.TryGet("count", any));
  EXPECT_FALSE(data.TryGet("missing", any));
}

}  // namespace
}  // namespace rulo
