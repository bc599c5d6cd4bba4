/*
 * Checks the order in which an event calls its handlers, what adding and removing does before and
 * during a raise, and how a callback follows the life of its owner. Listeners append a line to the
 * global g_calls whenever they are called, so an expectation on that list checks both which
 * handlers ran and in what order. The fixture's Raise empties the list on both sides of a raise,
 * which keeps consecutive raises apart. The Callback tests need no fixture and count through
 * captured locals.
 */
#include "platform/base/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rulo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> g_calls;

struct Listener {
  std::string name;
  Event<>* event = nullptr;
  Listener* toAdd = nullptr;
  Listener* toRemove = nullptr;

  void GameCreate() { g_calls.push_back(name + ".create"); }
  void GameReady() { g_calls.push_back(name + ".ready"); }
  // Changes the event from inside one of its own handlers; toAdd must be set before the raise,
  // since it is passed on as it is.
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
  std::vector<std::string> Raise() {
    g_calls.clear();
    event.Raise();
    // The exchange leaves g_calls empty, so a later direct check does not see these calls again.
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
  // Goes past the fixture's Raise, so the expectation relies on SetUp having cleared g_calls.
  scored.Raise(7);
  EXPECT_THAT(g_calls, ElementsAre("a.scored 7"));
}

TEST_F(EventTest, RemoveTakesOutTheLastPairMatchingOwnerAndHandler) {
  event.Add(&a, &Listener::GameCreate);
  event.Add(&a, &Listener::GameReady);
  event.Add(&a, &Listener::GameCreate);
  event.Remove(&a, &Listener::GameCreate);
  // Taking out the first pair instead would give "a.ready", "a.create", so the order shows which
  // one went.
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
  // This raise adds b a second time, yet b.create shows once because that new entry waits as well.
  EXPECT_THAT(Raise(), ElementsAre("a.adds", "b.create"));
}

TEST_F(EventTest, HandlerRemovedDuringARaiseIsStillCalledInThatRaise) {
  a.toRemove = &b;
  event.Add(&a, &Listener::RemovesAnother);
  event.Add(&b, &Listener::GameCreate);
  event.Add(&c, &Listener::GameCreate);
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "b.create", "c.create"));
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "c.create"));
}

TEST_F(EventTest, HandlerRemovingItselfDuringARaiseLeavesTheRestOfTheRaise) {
  a.toRemove = &a;
  event.Add(&a, &Listener::GameCreate);
  // With toRemove set to a, this takes out a's GameCreate, an entry ahead of the running one; b
  // must not be skipped when the entries behind it move up.
  event.Add(&a, &Listener::RemovesAnother);
  event.Add(&b, &Listener::GameCreate);
  EXPECT_THAT(Raise(), ElementsAre("a.create", "a.removes", "b.create"));
  EXPECT_THAT(Raise(), ElementsAre("a.removes", "b.create"));
}

TEST(Callback, CallsWhileItsOwnerLivesAndIsANoOpAfter) {
  int calls = 0;
  auto owner = std::make_shared<int>(0);
  Callback<int> owned(owner, [&](int n) { calls += n; });
  EXPECT_TRUE(owned);
  owned(2);
  // Dropping the last shared pointer must expire the callback, so the callback may not keep the
  // owner alive itself.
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
  EXPECT_NO_THROW(empty());
}

TEST(Callback, OwnerThatNeverLivedCountsAsExpired) {
  int calls = 0;
  // An empty weak pointer is given as owner here, which differs from giving no owner: the callback
  // made from a function alone stays callable.
  Callback<> callback(std::weak_ptr<const void>{}, [&] { ++calls; });
  callback();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace rulo
