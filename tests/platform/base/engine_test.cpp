/*
 * Runs real Engine instances through object creation, frames, hiding, reparenting and destruction,
 * and compares what happens with exact expectations. The callback tests attach Recorder components
 * that append to one shared log. A test builds objects, empties the log, calls Step or changes a
 * flag, then matches the new entries in order, so a missing, extra or misplaced callback fails it.
 * The other tests read state back directly: lookups, poses, chain stamps, sibling order, time and
 * random numbers. Tests on the EngineTest fixture get a fresh engine and log, while the plain
 * tests build their own engines.
 */
#include "platform/base/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rulo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The log entries carry the frame count and not the time, so the callback expectations do not
// depend on the size of this step.
constexpr float kFrame = 1.0f / 60.0f;

// Writes "<name>:<callback>@<frame>" for every callback, and runs optional actions in some of them.
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  // The actions are plain members, set after AddComponent returns. On an attached object created
  // and shown have already run by then, which is why only the later callbacks offer an action.
  std::function<void()> onFirstFrame;
  std::function<void()> onUpdate;

 protected:
  void OnCreated() override { Write("created"); }
  void OnShown() override { Write("shown"); }
  void OnFirstFrame() override {
    // The entry is written before the action runs, so whatever the action causes is logged after
    // it: "a:first@1" comes before "late:created@1".
    Write("first");
    if (onFirstFrame) onFirstFrame();
  }
  void OnUpdate() override {
    Write("update");
    if (onUpdate) onUpdate();
  }
  void OnAfterUpdate() override { Write("after"); }
  void OnHidden() override { Write("hidden"); }
  void OnDestroyed() override { Write("destroyed"); }

 private:
  void Write(const char* what) {
    // The frame count is read at the moment of the call. It is 0 before the first Step and keeps
    // its value between Steps, so hiding an object after one Step logs "@1".
    log_.push_back(name_ + ":" + what + "@" + std::to_string(GetEngine().Time().frameCount));
  }
  // Held by reference so that Recorders on different objects interleave their entries in one list,
  // which makes the order across objects visible.
  std::vector<std::string>& log_;
  std::string name_;
};

class EngineTest : public ::testing::Test {
 protected:
  // With a null parent the object becomes a root of the running scene, so created and shown are
  // already in the log when this returns.
  Recorder* Make(const std::string& name, GameObject* parent = nullptr) {
    return engine.CreateObject(name, parent)->AddComponent<Recorder>(log, name);
  }
  // Hands over the entries and leaves the log empty, so the next expectation covers only what
  // happened since. Calling it without using the result just discards the setup's entries.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

  std::vector<std::string> log;  // outlives the engine, whose objects write to it as they go
  Engine engine;
};

// A phase runs over both objects before the next phase starts: both first frames come before
// either update, and both updates before either after. The second Step shows that the first-frame
// callback is not repeated.
TEST_F(EngineTest, ObjectsBuiltBeforeTheFirstFrameRunEveryPhaseInCreationOrder) {
  Make("a");
  Make("b");
  EXPECT_THAT(TakeLog(), ElementsAre("a:created@0", "a:shown@0", "b:created@0", "b:shown@0"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("a:first@1", "b:first@1", "a:update@1", "b:update@1", "a:after@1", "b:after@1"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("a:update@2", "b:update@2", "a:after@2", "b:after@2"));
}

// The new object appears while first frames are still being run, so its own first frame is taken
// in the same pass and it joins the update and after phases of frame 1.
TEST_F(EngineTest, ObjectBuiltInAFirstFrameCallbackStartsInTheSameFrame) {
  Recorder* a = Make("a");
  a->onFirstFrame = [&] { Make("late"); };
  TakeLog();
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("a:first@1", "late:created@1", "late:shown@1", "late:first@1", "a:update@1",
                                     "late:update@1", "a:after@1", "late:after@1"));
}

TEST_F(EngineTest, ObjectBuiltDuringAnUpdateStartsInTheNextFrame) {
  Recorder* a = Make("a");
  bool built = false;
  a->onUpdate = [&] {
    // The update action runs in both Steps. Without this flag the second Step would build another
    // "late" and the frame 2 expectation would fail.
    if (!std::exchange(built, true)) Make("late");
  };
  TakeLog();
  engine.Step(kFrame);
  // Created and shown run at once, inside the update of "a", but "late" gets no after@1 although
  // that phase is still to come: its frame callbacks begin with its first frame in frame 2.
  EXPECT_THAT(TakeLog(), ElementsAre("a:first@1", "a:update@1", "late:created@1", "late:shown@1", "a:after@1"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("late:first@2", "a:update@2", "late:update@2", "a:after@2", "late:after@2"));
}

TEST_F(EngineTest, AttachingATreeRunsCreatedOnAllThenShownOnTheShownOnes) {
  auto root = engine.CreateDetached("root");
  root->AddComponent<Recorder>(log, "root");
  GameObject* child = engine.CreateObject("child", root.get());
  child->AddComponent<Recorder>(log, "child.1");
  child->AddComponent<Recorder>(log, "child.2");
  GameObject* hidden = engine.CreateObject("hidden", root.get());
  hidden->SetActive(false);
  hidden->AddComponent<Recorder>(log, "hidden");
  // Components added below a detached root get no callbacks yet; they are held back until the tree
  // is attached.
  EXPECT_THAT(log, IsEmpty());

  engine.Attach(root, nullptr);
  // Created reaches the whole tree, the inactive object included, before the first shown, so a
  // shown callback can count on its tree having been created. The inactive object gets no shown.
  EXPECT_THAT(TakeLog(), ElementsAre("root:created@0", "child.1:created@0", "child.2:created@0", "hidden:created@0",
                                     "root:shown@0", "child.1:shown@0", "child.2:shown@0"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("root:first@1", "child.1:first@1", "child.2:first@1", "root:update@1",
                                     "child.1:update@1", "child.2:update@1", "root:after@1", "child.1:after@1",
                                     "child.2:after@1"));
  // Showing the object later sends only shown, because its created already ran on attaching.
  hidden->SetActive(true);
  EXPECT_THAT(TakeLog(), ElementsAre("hidden:shown@1"));
}

TEST_F(EngineTest, HidingAParentHidesItsSubtreeAndStopsItsUpdates) {
  Recorder* parent = Make("parent");
  Make("child", &parent->Object());
  engine.Step(kFrame);
  TakeLog();

  parent->Object().SetActive(false);
  EXPECT_THAT(TakeLog(), ElementsAre("parent:hidden@1", "child:hidden@1"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), IsEmpty());
  parent->Object().SetActive(true);
  // The entries say frame 2 because the Step taken while hidden still counted a frame, though it
  // ran no callbacks here.
  EXPECT_THAT(TakeLog(), ElementsAre("parent:shown@2", "child:shown@2"));
}

TEST_F(EngineTest, DisabledComponentIsHiddenAndSkipsItsFrames) {
  Recorder* a = Make("a");
  a->SetEnabled(false);
  EXPECT_THAT(TakeLog(), ElementsAre("a:created@0", "a:shown@0", "a:hidden@0"));
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), IsEmpty()) << "no first frame while disabled";
  EXPECT_FALSE(a->IsActiveAndEnabled());
  a->SetEnabled(true);
  engine.Step(kFrame);
  // Enabling sends shown at once, still in frame 1. The first frame that was withheld while
  // disabled then comes in frame 2, ahead of the first update.
  EXPECT_THAT(TakeLog(), ElementsAre("a:shown@1", "a:first@2", "a:update@2", "a:after@2"));
}

TEST_F(EngineTest, DestructionTakesEffectAtTheEndOfTheFrameChildrenFirst) {
  Recorder* parent = Make("parent");
  Recorder* child = Make("child", &parent->Object());
  Recorder* other = Make("other");
  // Handles are taken before the destruction because they can be asked afterwards whether their
  // target is gone; the raw pointers parent and child must not be used after the second Step.
  Handle<GameObject> parentHandle(&parent->Object());
  Handle<Recorder> childHandle(child);
  engine.Step(kFrame);
  TakeLog();

  other->onUpdate = [&] {
    // This action would run again in any later frame, so it tests the handle first: once the
    // object is gone the handle is false and nothing is destroyed twice.
    if (parentHandle) engine.Destroy(parentHandle.Get());
  };
  engine.Step(kFrame);
  EXPECT_FALSE(parentHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_EQ(childHandle.Get(), nullptr);
  // The request is made in the update phase of frame 2, yet parent and child still get their after
  // callbacks. At the end of the frame the child receives hidden and destroyed before its parent
  // receives either.
  EXPECT_THAT(TakeLog(), ElementsAre("parent:update@2", "child:update@2", "other:update@2", "parent:after@2",
                                     "child:after@2", "other:after@2", "child:hidden@2", "child:destroyed@2",
                                     "parent:hidden@2", "parent:destroyed@2"));
  EXPECT_THAT(engine.Roots(), ElementsAre(&other->Object()));
}

TEST_F(EngineTest, DestroyingOneComponentLeavesItsObject) {
  Recorder* a = Make("a");
  Recorder* b = a->Object().AddComponent<Recorder>(log, "b");
  engine.Step(kFrame);
  TakeLog();
  engine.Destroy(b);
  engine.Step(kFrame);
  // Marked before the Step, the component gets neither update nor after in that frame, yet its
  // hidden and destroyed still wait for the end of it. This differs from an object destroyed in
  // mid-frame, which still gets its after callback.
  EXPECT_THAT(TakeLog(), ElementsAre("a:update@2", "a:after@2", "b:hidden@2", "b:destroyed@2"));
  EXPECT_THAT(a->Object().Components(), ElementsAre(a));
}

TEST_F(EngineTest, DestroyingAHiddenObjectSendsNoSecondHidden) {
  Recorder* a = Make("a");
  a->Object().SetActive(false);
  // Drops the hidden entry sent by SetActive, so a second one sent on destruction would stand out
  // below.
  TakeLog();
  engine.Destroy(&a->Object());
  engine.Step(kFrame);
  EXPECT_THAT(TakeLog(), ElementsAre("a:destroyed@1"));
}

TEST_F(EngineTest, FindByNameFindsShownObjectsOnly) {
  GameObject* level = engine.CreateObject("Level");
  GameObject* cont = engine.CreateObject("RuloCont", level);
  GameObject* hiddenParent = engine.CreateObject("Hidden");
  engine.CreateObject("Deep", hiddenParent);
  hiddenParent->SetActive(false);

  EXPECT_EQ(engine.Find("RuloCont"), cont);
  EXPECT_EQ(engine.Find("Level/RuloCont"), cont);
  // The object's own flag is still on; it is the hidden parent that keeps it from being found,
  // both by bare name and by path.
  EXPECT_EQ(engine.Find("Deep"), nullptr);
  EXPECT_EQ(engine.Find("Hidden/Deep"), nullptr);
  EXPECT_EQ(engine.Find("Hidden"), nullptr);
  EXPECT_NE(hiddenParent->FindChild("Deep"), nullptr) << "a path below an object ignores the shown flag";
  cont->SetActive(false);
  EXPECT_EQ(engine.Find("Level/RuloCont"), nullptr);
}

TEST_F(EngineTest, FindByTagSkipsHiddenObjectsAndKeepsSceneOrder) {
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b", a);
  GameObject* c = engine.CreateObject("c");
  GameObject* hidden = engine.CreateObject("hidden");
  for (GameObject* o : {a, b, c, hidden}) o->SetTag("Rulo");
  hidden->SetActive(false);
  EXPECT_EQ(engine.FindWithTag("Rulo"), a);
  EXPECT_THAT(engine.FindAllWithTag("Rulo"), ElementsAre(a, b, c));
  EXPECT_EQ(engine.FindWithTag("None"), nullptr);
}

// Compares axis by axis with an absolute tolerance that absorbs float rounding. Angles are not
// wrapped: 359.999 and 0 count as far apart, so expected angles must be given in the range the
// engine returns.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

TEST_F(EngineTest, WorldAndLocalPosesComposeThroughTheParent) {
  GameObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalEulerAngles({0, 0, 90});
  parent->SetLocalScale({2, 2, 2});
  GameObject* child = engine.CreateObject("child", parent);
  child->SetLocalPosition({1, 0, 0});

  // The parent's scale, rotation and position apply in that order: (1,0,0) doubles to (2,0,0),
  // turns 90 degrees about Z to (0,2,0), and moves by (10,0,0) to (10,2,0).
  ExpectNear(child->Position(), {10, 2, 0});
  ExpectNear(child->EulerAngles(), {0, 0, 90});
  ExpectNear(child->LossyScale(), {2, 2, 2});
  ExpectNear(child->Right(), {0, 1, 0});
  // The way back: (10,4,0) less the parent's position is (0,4,0), turned back it is (4,0,0),
  // halved it is (2,0,0), and less the child's local (1,0,0) it is (1,0,0).
  ExpectNear(child->InverseTransformPoint({10, 4, 0}), {1, 0, 0});

  child->SetPosition({10, 0, 0});
  ExpectNear(child->LocalPosition(), {0, 0, 0});
  child->SetEulerAngles({0, 0, 0});
  // A world angle of 0 under a parent turned by 90 needs a local angle of -90, which reads back as
  // 270.
  ExpectNear(child->LocalEulerAngles(), {0, 0, 270});
}

// Angles go in as given and come back wrapped into [0, 360), giving the same rotation.
struct EulerCase {
  Vec3 in;
  Vec3 out;
};

class EulerReadBack : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerReadBack, AnglesComeBackInRangeForTheSameRotation) {
  const EulerCase& c = GetParam();
  Engine engine;
  GameObject* o = engine.CreateObject("o");
  o->SetLocalEulerAngles(c.in);
  const Vec3 back = o->LocalEulerAngles();
  // The range needs its own check because the tolerance below is too loose for it: where 359.999
  // is expected, a result of 360 would pass ExpectNear at 0.01.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f);
    EXPECT_LT(back[i], 360.0f);
  }
  ExpectNear(back, c.out, 1e-2f);
  const Quat q = QuatFromEuler(c.in), r = QuatFromEuler(back);
  // A quaternion and its negative stand for the same rotation, so the dot product may be 1 or -1;
  // only its size is compared.
  EXPECT_NEAR(std::abs(glm::dot(q, r)), 1.0f, 1e-5f);
}

// At the poles only one combination of yaw and roll matters: for pitch 90 it is the difference, 30
// - 10 = 20, and for pitch -90 the sum, 30 + 10 = 40. The case at -89 stays just off the pole.
INSTANTIATE_TEST_SUITE_P(Engine, EulerReadBack,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-90 + 1, 0, 0}, {271, 0, 0}},
                                           EulerCase{{0, -30, 0}, {0, 330, 0}}, EulerCase{{0, 0, 370}, {0, 0, 10}},
                                           EulerCase{{0, 0, -0.001f}, {0, 0, 359.999f}},
                                           EulerCase{{45, 180, 270}, {45, 180, 270}},
                                           // Pitch straight up: the yaw and roll fold into the yaw.
                                           EulerCase{{90, 30, 10}, {90, 20, 0}},
                                           EulerCase{{-90, 30, 10}, {270, 40, 0}}));

// The vectors are picked so that another order gives another result. Pitching (1,0,0) first would
// leave it in place, and the roll would then end at +Y instead of +Z.
TEST(EngineRotation, AnglesApplyRollThenPitchThenYaw) {
  // (1,0,0): roll 90 about Z gives +Y, pitch 90 about X takes it to +Z.
  ExpectNear(QuatFromEuler({90, 0, 90}) * Vec3(1, 0, 0), {0, 0, 1});
  // (0,1,0): pitch 90 gives +Z, yaw 90 about Y takes it to +X.
  ExpectNear(QuatFromEuler({90, 90, 0}) * Vec3(0, 1, 0), {1, 0, 0});
}

TEST_F(EngineTest, SetParentKeepsTheWorldPoseOnlyWhenAsked) {
  GameObject* parent = engine.CreateObject("parent");
  parent->SetPosition({5, 0, 0});
  parent->SetEulerAngles({0, 0, 90});
  parent->SetLocalScale({2, 2, 2});

  GameObject* kept = engine.CreateObject("kept");
  kept->SetPosition({1, 2, 3});
  kept->SetEulerAngles({0, 0, 30});
  kept->SetParent(parent);
  ExpectNear(kept->Position(), {1, 2, 3});
  ExpectNear(kept->EulerAngles(), {0, 0, 30});
  ExpectNear(kept->LossyScale(), {1, 1, 1});
  // Keeping a world scale of 1 under a parent scaled by 2 takes a local scale of 0.5.
  ExpectNear(kept->LocalScale(), {0.5f, 0.5f, 0.5f});

  GameObject* moved = engine.CreateObject("moved");
  moved->SetPosition({1, 0, 0});
  moved->SetParent(parent, false);
  ExpectNear(moved->LocalPosition(), {1, 0, 0});
  // The local position stays (1,0,0) and is now read through the new parent: doubled to (2,0,0),
  // turned to (0,2,0), moved by (5,0,0) to (5,2,0).
  ExpectNear(moved->Position(), {5, 2, 0});

  // Leaving a parent follows the same default as joining one: the world pose is kept.
  moved->SetParent(nullptr);
  ExpectNear(moved->Position(), {5, 2, 0});
  EXPECT_THAT(parent->Children(), ElementsAre(kept));
  EXPECT_EQ(moved->SiblingIndex(), 1) << "a new root goes after the existing ones";
}

// The chain stamp moves for an object and everything below it at any change to their world pose or shown state,
// and for nothing beside them: "grand" > "parent" > "child", with "aside" apart.
TEST_F(EngineTest, ChainStampsMoveBelowEveryChangeAndNowhereElse) {
  const struct Case {
    const char* change;
    std::function<void(Engine&, GameObject& grand, GameObject& parent, GameObject& aside)> make;
    // Whether the stamps of "grand", "parent" and "child" are expected to change. The stamp of
    // "aside" is not checked, not even where "parent" is moved under it.
    bool grandMoves, parentMoves, childMoves;
  } cases[] = {
      {"grandparent moved", [](Engine&, GameObject& g, GameObject&, GameObject&) { g.SetLocalPosition({1, 0, 0}); }, true, true, true},
      {"parent turned", [](Engine&, GameObject&, GameObject& p, GameObject&) { p.Rotate({0, 0, 30}); }, false, true, true},
      {"parent scaled", [](Engine&, GameObject&, GameObject& p, GameObject&) { p.SetLocalScale({2, 2, 2}); }, false, true, true},
      {"parent hidden", [](Engine&, GameObject&, GameObject& p, GameObject&) { p.SetActive(false); }, false, true, true},
      {"parent on another layer", [](Engine&, GameObject&, GameObject& p, GameObject&) { p.SetLayer(5); }, false, true, true},
      {"parent put under another", [](Engine&, GameObject&, GameObject& p, GameObject& a) { p.SetParent(&a); }, false, true, true},
      {"another object moved", [](Engine&, GameObject&, GameObject&, GameObject& a) { a.SetLocalPosition({0, 3, 0}); }, false, false, false},
      {"a child made elsewhere", [](Engine& e, GameObject&, GameObject&, GameObject& a) { e.CreateObject("new", &a); }, false, false, false},
      {"a component disabled", [](Engine&, GameObject&, GameObject& p, GameObject&) {
         p.GetComponent<Recorder>()->SetEnabled(false);
       }, false, false, false},
  };
  for (const Case& c : cases) {
    // A new engine per case keeps one change from affecting the next.
    Engine e;
    GameObject* grand = e.CreateObject("grand");
    GameObject* parent = e.CreateObject("parent", grand);
    GameObject* child = e.CreateObject("child", parent);
    GameObject* aside = e.CreateObject("aside");
    // Needed by the last case, which disables this component: that must leave the stamps alone,
    // unlike hiding the object that carries it.
    parent->AddComponent<Recorder>(log, "parent");
    const std::uint64_t stamps[] = {grand->ChainStamp(), parent->ChainStamp(), child->ChainStamp()};
    c.make(e, *grand, *parent, *aside);
    // Stamps are compared only for being different; the test relies on no direction or step size.
    EXPECT_EQ(grand->ChainStamp() != stamps[0], c.grandMoves) << c.change;
    EXPECT_EQ(parent->ChainStamp() != stamps[1], c.parentMoves) << c.change;
    EXPECT_EQ(child->ChainStamp() != stamps[2], c.childMoves) << c.change;
  }
}

TEST_F(EngineTest, SetParentRefusesACycle) {
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b", a);
  // "b" is already below "a", so obeying would close a loop of parents. The request is ignored and
  // both links stay as they were.
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(b->Parent(), a);
}

TEST_F(EngineTest, SetParentUnderAHiddenParentHidesIt) {
  GameObject* hidden = engine.CreateObject("hidden");
  hidden->SetActive(false);
  Recorder* r = Make("r");
  TakeLog();
  r->Object().SetParent(hidden);
  // The object's own flag was not touched; moving below a hidden parent is enough to send hidden.
  EXPECT_THAT(TakeLog(), ElementsAre("r:hidden@0"));
}

TEST_F(EngineTest, SiblingIndexOrdersChildrenAndClampsOutOfRange) {
  GameObject* parent = engine.CreateObject("parent");
  GameObject* a = engine.CreateObject("a", parent);
  GameObject* b = engine.CreateObject("b", parent);
  GameObject* c = engine.CreateObject("c", parent);
  EXPECT_EQ(c->SiblingIndex(), 2);
  c->SetSiblingIndex(0);
  EXPECT_THAT(parent->Children(), ElementsAre(c, a, b));
  // An index past the end puts the child last and a negative one puts it first, while reading a
  // child out of range gives null.
  c->SetSiblingIndex(99);
  EXPECT_THAT(parent->Children(), ElementsAre(a, b, c));
  b->SetSiblingIndex(-5);
  EXPECT_THAT(parent->Children(), ElementsAre(b, a, c));
  EXPECT_EQ(a->SiblingIndex(), 1);
  EXPECT_EQ(parent->Child(7), nullptr);
}

TEST_F(EngineTest, SiblingIndexOfADetachedRootLeavesTheSceneAlone) {
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b");
  auto detached = engine.CreateDetached("detached");
  // A detached root has no place among the scene's roots, so index 1 must neither insert it there
  // nor move "a" or "b".
  detached->SetSiblingIndex(1);
  EXPECT_THAT(engine.Roots(), ElementsAre(a, b));
}

// A scene switch takes each root out in one step (it used to shift every later root, quadratic in their number):
// each root's callbacks still see the roots not yet destroyed, in order, and not those already gone.
TEST_F(EngineTest, SwitchingScenesDestroysRootsInOrderEachSeeingOnlyThoseLeft) {
  class Watcher : public Component {
   public:
    // Null turns the component silent. That matters for the persistent root, which is destroyed
    // with the engine, after the list it would write to has gone.
    std::vector<std::string>* seen = nullptr;

   protected:
    void OnDestroyed() override {
      if (!seen) return;
      std::string line = Object().Name() + " at " + std::to_string(Object().SiblingIndex()) + " sees";
      for (GameObject* root : GetEngine().Roots()) line += " " + root->Name();
      if (GetEngine().Find("b")) line += ", finds b";
      seen->push_back(line);
    }
  };
  std::vector<std::string> seen;
  for (const char* name : {"a", "keep", "b", "c"}) engine.CreateObject(name)->AddComponent<Watcher>()->seen = &seen;
  engine.Find("keep")->SetPersistent(true);
  engine.DestroyNonPersistentNow();
  // A root is still listed and can still be found during its own callback. With "a" gone, "keep"
  // stands at 0 and "b" at 1; once "b" has gone too, "c" moves up to 1.
  EXPECT_THAT(seen, ElementsAre("a at 0 sees a keep b c, finds b", "b at 1 sees keep b c, finds b", "c at 1 sees keep c"));
  ASSERT_EQ(engine.Roots().size(), 1u);
  EXPECT_EQ(engine.Roots()[0]->Name(), "keep");
  EXPECT_EQ(engine.Roots()[0]->SiblingIndex(), 0);
  engine.Roots()[0]->GetComponent<Watcher>()->seen = nullptr;  // the engine outlives `seen`
  // The list of roots must still work after the switch: "d" is appended at index 1 and can then be
  // moved to the front.
  engine.CreateObject("d");
  engine.Roots()[1]->SetSiblingIndex(0);
  EXPECT_EQ(engine.Roots()[0]->Name(), "d");
}

TEST(EngineCurrent, TracksTheNewestLiveEngineWhateverTheOrderOfDestruction) {
  auto first = std::make_unique<Engine>();
  auto second = std::make_unique<Engine>();
  EXPECT_EQ(&Engine::Current(), second.get());
  // Destroying the older engine must not disturb the newer one, which stays current.
  first.reset();
  EXPECT_EQ(&Engine::Current(), second.get());
  second.reset();
  EXPECT_FALSE(Engine::HasCurrent()) << "no destroyed engine may remain current";
  EXPECT_THROW(Engine::Current(), std::logic_error);
}

TEST(EngineTime, FrameTimeScalesAndCountsFrames) {
  Engine engine;
  engine.Step(0.25f);
  engine.Time().timeScale = 0.5f;
  engine.Step(0.25f);
  const TimeState& t = engine.Time();
  EXPECT_EQ(t.frameCount, 2);
  EXPECT_FLOAT_EQ(t.deltaTime, 0.125f);
  // Scaling applies from the Step after it is set: 0.25 at scale 1 plus 0.25 * 0.5 = 0.125 makes
  // 0.375, while the unscaled clock reaches 0.5.
  EXPECT_FLOAT_EQ(t.time, 0.375f);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.25f);
  EXPECT_FLOAT_EQ(t.unscaledTime, 0.5f);
}

TEST(EngineRandom, SameSeedSameSequenceAndRangesHold) {
  Random a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t x = a.Next();
    EXPECT_EQ(x, b.Next());
    // Single equal draws from different seeds are allowed; one difference among the hundred is
    // enough.
    differs = differs || x != c.Next();
  }
  EXPECT_TRUE(differs);
  for (int i = 0; i < 1000; ++i) {
    const int n = a.Range(-3, 4);
    EXPECT_GE(n, -3);
    // The upper bound of the integer range is excluded, so the largest result here is 3. Value, in
    // contrast, may return 1 itself.
    EXPECT_LT(n, 4);
    const float f = a.Value();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
  }
  // An empty range gives back its bound.
  EXPECT_EQ(a.Range(5, 5), 5);
  // The width of this range does not fit in an int, so computing it as max - min in int would
  // overflow.
  const int wide = a.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace rulo
