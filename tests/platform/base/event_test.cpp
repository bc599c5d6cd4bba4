/*
 * Checks the order in which an Event calls its handlers, and what happens when handlers come and
 * go, even in the middle of a raise. Handlers record themselves in one global list, which the
 * tests compare after raising. Two ways of registering are contrasted: Add and Remove work on
 * pairs of owner and handler, and a raise under way keeps to the pairs it started with, while
 * Subscribe returns a handle whose end takes effect at once. The last tests cover Callback, which
 * does nothing once its owner is gone.
 */
#include "platform/base/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rulo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shared by the handlers of Listener and Ender. The EventTest fixture clears it before its tests;
// a test outside the fixture has to clear it itself.
std::vector<std::string> g_calls;

struct Listener {
  std::string name;
  // Only the handlers that add or remove another use these three pointers, and they do so without
  // a null check, so a test must set them before registering such a handler.
  Event<>* event = nullptr;
  Listener* toAdd = nullptr;
  Listener* toRemove = nullptr;

  void GameCreate() { g_calls.push_back(name + ".create"); }
  void GameReady() { g_calls.push_back(name + ".ready"); }
  void AddsAnother() {
    g_calls.push_back(name + ".adds");
    event->Add(toAdd, &Listener::GameCreate);
  }
  void RemovesAnother() {
    g_calls.push_back(name + ".removes");
    event->Remove(toRemove, &Listener::GameCreate);
  }
  void Scored(int points) { g_calls.push_back(name + ".scored " + std::to_string(points)); }
};

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  // Clears the list first and empties it again on return, so the result holds the calls of this
  // one raise.
  std::vector<std::string> Raise() {
    g_calls.clear();
    event.Raise();
    return std::exchange(g_calls, {});
  }
  Event<> event;
  Listener a{"a", &event}, b{"b", &event}, c{"c", &event};
};

TEST_F(EventTest, RaiseCallsHandlersInTheOrderAdded) {
  EXPECT_FALSE(event.HasHandlers());
  event.Add(&b, &Listener::GameCreate);
  event.Add(&a, &Listener::GameReady);
  event.Add(&a, &Listener::GameCreate);
  EXPECT_TRUE(event.HasHandlers());
  EXPECT_THAT(Raise(), ElementsAre("b.create", "a.ready", "a.create"));
}

TEST_F(EventTest, RaisePassesArguments) {
  Event<int> scored;
  scored.Add(&a, &Listener::Scored);
  scored.Raise(7);
  EXPECT_THAT(g_calls, ElementsAre("a.scored 7"));
}

TEST_F(EventTest, RemoveTakesOutTheLastPairMatchingOwnerAndHandler) {
  event.Add(&a, &Listener::GameCreate);
  event.Add(&a, &Listener::GameReady);
  event.Add(&a, &Listener::GameCreate);
  event.Remove(&a, &Listener::GameCreate);
  // From create, ready, create the last entry goes. Had the first one gone, the order would be
  // ready, create.
  EXPECT_THAT(Raise(), ElementsAre("a.create", "a.ready")) << "the later of two identical pairs goes";

  event.Remove(&b, &Listener::GameCreate);  // same handler, other owner
  event.Remove(&a, &Listener::AddsAnother);  // same owner, other handler
  EXPECT_EQ(event.Count(), 2u);
  event.Remove(&a, &Listener::GameCreate);
  event.Remove(&a, &Listener::GameReady);
  EXPECT_FALSE(event.HasHandlers());
  event.Remove(&a, &Listener::GameReady);  // nothing left: no effect
  EXPECT_THAT(Raise(), IsEmpty());
}

TEST_F(EventTest, HandlerAddedDuringARaiseWaitsForTheNextRaise) {
  a.toAdd = &b;
  event.Add(&a, &Listener::AddsAnother);
  EXPECT_THAT(Raise(), ElementsAre("a.adds"));
  // The handler adds "b" again in this raise too, but only the pair present at its start is
  // called, so "b.create" appears once.
  EXPECT_THAT(Raise(), ElementsAre("a.adds", "b.create"));
}

TEST_F(EventTest, HandlerRemovedDuringARaiseIsStillCalledInThatRaise) {
  a.toRemove = &b;
  event.Add(&a, &Listener::RemovesAnother);
  event.Add(&b, &Listener::GameCreate);
  event.Add(&c, &Listener::GameCreate);
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "b.create", "c.create"));
  // The handler asks again to remove "b", which is no longer there; that has no effect.
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "c.create"));
}

TEST_F(EventTest, HandlerRemovingItselfDuringARaiseLeavesTheRestOfTheRaise) {
  a.toRemove = &a;
  event.Add(&a, &Listener::GameCreate);
  event.Add(&a, &Listener::RemovesAnother);
  event.Add(&b, &Listener::GameCreate);
  // The pair taken out stands before the running one and has already been called. If the raise
  // followed the shifted positions, it would skip "b".
  EXPECT_THAT(Raise(), ElementsAre("a.create", "a.removes", "b.create"));
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "b.create"));
}

// Ways a subscription's pair leaves its event; each case ends one of two subscriptions, a's.
struct EndingCase {
  const char* name;
  // Takes the optional by reference so that a case can destroy the handle, move from it or assign
  // over it.
  std::function<void(std::optional<Subscription>& handle)> end;
};

TEST_F(EventTest, SubscriptionEndsWhenItsHandleGoesWhicheverWayItGoes) {
  const std::vector<EndingCase> cases = {
      {"handle destroyed", [](std::optional<Subscription>& h) { h.reset(); }},
      {"ended twice", [](std::optional<Subscription>& h) {
         h->End();
         h->End();
       }},
      {"moved into another handle that goes",
       [](std::optional<Subscription>& h) { Subscription moved(std::move(*h)); }},
      {"moved from, then the moved-to handle goes",
       [](std::optional<Subscription>& h) {
         std::vector<Subscription> kept;
         kept.push_back(std::move(*h));
         h.reset();  // the moved-from handle ends nothing
         EXPECT_TRUE(kept.front().Active());
       }},
      {"assigned over by another subscription",
       [this](std::optional<Subscription>& h) {
         *h = event.Subscribe(&c, &Listener::GameReady);
         EXPECT_TRUE(h->Active());
       }},
  };
  for (const EndingCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    event.Clear();
    std::optional<Subscription> first(event.Subscribe(&a, &Listener::GameCreate));
    Subscription second = event.Subscribe(&b, &Listener::GameCreate);
    EXPECT_THAT(Raise(), ElementsAre("a.create", "b.create"));
    testCase.end(first);
    const std::vector<std::string> calls = Raise();
    // Contains is used instead of an exact list because the last case leaves a new handler of "c"
    // registered, which is called here as well.
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains("a.create")));
    EXPECT_THAT(calls, ::testing::Contains("b.create"));
    EXPECT_TRUE(second.Active());
  }
}

// A handler that ends a subscription (its own or another's) when it is called.
struct Ender {
  std::string name;
  // A pointer to the handle, since the handle is filled only after the Ender exists: subscribing
  // needs the Ender as owner. Null means the handler only records its call.
  Subscription* toEnd = nullptr;
  void Fire() {
    g_calls.push_back(name);
    if (toEnd) toEnd->End();
  }
};

TEST_F(EventTest, SubscriptionEndedDuringARaiseIsNotCalledAgainEvenByThatRaise) {
  // Unlike Remove: the owner of an ended subscription may be going, so the raise under way skips it.
  Subscription own, victim;
  Ender self{"self", &own}, killer{"killer", &victim}, bystander{"bystander"};
  own = event.Subscribe(&self, &Ender::Fire);
  Subscription killerSub = event.Subscribe(&killer, &Ender::Fire);
  victim = event.Subscribe(&a, &Listener::GameCreate);
  Subscription bystanderSub = event.Subscribe(&bystander, &Ender::Fire);

  // The victim stands after the killer and is ended before its turn, so "a.create" is missing even
  // from this raise.
  EXPECT_THAT(Raise(), ElementsAre("self", "killer", "bystander"));
  EXPECT_FALSE(own.Active());
  EXPECT_FALSE(victim.Active());
  // The killer ends the same handle a second time, which has no effect.
  EXPECT_THAT(Raise(), ElementsAre("killer", "bystander"));
  EXPECT_EQ(event.Count(), 2u);
}

TEST(Subscription, OutlivingItsEventEndsNothingAndCrashesNothing) {
  Listener a{"a"};
  g_calls.clear();
  auto event = std::make_unique<Event<>>();
  Subscription kept = event->Subscribe(&a, &Listener::GameCreate);
  Subscription moved;
  {
    Subscription other = event->Subscribe(&a, &Listener::GameReady);
    // The pair now belongs to the outer handle. The moved-from one goes at the end of the block,
    // and "a.ready" below shows that it took nothing with it.
    moved = std::move(other);
  }
  event->Raise();
  EXPECT_THAT(g_calls, ElementsAre("a.create", "a.ready"));
  event.reset();
  EXPECT_FALSE(kept.Active());
  EXPECT_FALSE(moved.Active());
  kept.End();  // and the destructors after it: nothing to reach, nothing touched
}

TEST(Callback, CallsWhileItsOwnerLivesAndIsANoOpAfter) {
  int calls = 0;
  auto owner = std::make_shared<int>(0);
  Callback<int> owned(owner, [&](int n) { calls += n; });
  EXPECT_TRUE(owned);
  owned(2);
  // The callback does not keep its owner alive: dropping this one pointer is enough to expire it,
  // and the call with 5 adds nothing.
  owner.reset();
  EXPECT_FALSE(owned);
  owned(5);
  EXPECT_EQ(calls, 2);

  Callback<int> free([&](int n) { calls += n; });
  EXPECT_TRUE(free);
  free(1);
  EXPECT_EQ(calls, 3);

  Callback<> empty;
  EXPECT_FALSE(empty);
  // Calling an empty std::function throws; an empty Callback does nothing.
  EXPECT_NO_THROW(empty());
}

TEST(Callback, OwnerThatNeverLivedCountsAsExpired) {
  int calls = 0;
  // An owner that is given but already empty differs from no owner at all: the callback counts as
  // expired and must not run like the ownerless one above.
  Callback<> callback(std::weak_ptr<const void>{}, [&] { ++calls; });
  callback();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace rulo
