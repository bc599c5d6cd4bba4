// Pointer routing: which finger the UI keeps, which it lets through to the game, and what its targets hear.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

// Counts what the gesture layer (the game's touch control) hears.
class GameFingers {
 public:
  // The gesture events hold the raw address of this object, so it has to stay in place from here
  // until the destructor runs.
  GameFingers() {
    Gestures::FingerDown.Add(this, &GameFingers::Down);
    Gestures::DragMove.Add(this, &GameFingers::Move);
  }
  // Removal names the same object and method pairs as the constructor. Without it the events,
  // which outlive this local, would call into a dead stack object when a later test puts a finger
  // down.
  ~GameFingers() {
    Gestures::FingerDown.Remove(this, &GameFingers::Down);
    Gestures::DragMove.Remove(this, &GameFingers::Move);
  }
  // Totals since construction with no reset, so a test that wants a count from zero makes its own
  // instance.
  int downs = 0, moves = 0;

 private:
  void Down(const Gesture&) { ++downs; }
  void Move(const Gesture&) { ++moves; }
};

// Records every pointer event it hears, optionally as a drag handler.
class Recorder : public Component, public UiPointerHandler {
 public:
  // Read back through HandlesDrag, so a test can change the answer between two gestures on the
  // same object.
  bool drags = false;
  std::vector<std::string> heard;
  bool HandlesDrag() const override { return drags; }
  void OnPointerDown(const UiPointerData&) override { heard.push_back("down"); }
  void OnPointerUp(const UiPointerData&) override { heard.push_back("up"); }
  void OnPointerClick(const UiPointerData&) override { heard.push_back("click"); }
  // The one entry that carries data: the x position cut to a whole number. Expected strings have
  // to be built with the same cut, or be whole numbers already.
  void OnBeginDrag(const UiPointerData& d) override { heard.push_back("begin@" + std::to_string(int(d.position.x))); }
  void OnDrag(const UiPointerData&) override { heard.push_back("drag"); }
  void OnEndDrag(const UiPointerData&) override { heard.push_back("end"); }
};

// The two outcomes are separate flags because a finger can end with neither: a cover that keeps it
// gives no click and leaves the game silent. No case expects both.
struct RouteCase {
  const char* name;
  // Runs after the button is built and before the tap. Cases reach the panel between the two
  // arguments through the button's parent.
  std::function<void(UiButton& button, GameObject& canvas)> arrange;
  bool clicked;      // the button hears the click
  bool gameHearsIt;  // the gesture layer hears the finger
};

class RouteTest : public UiFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, SendsTheFingerToTheUiOrToTheGame) {
  const RouteCase c = GetParam();
  GameFingers game;
  GameObject* canvas = Canvas();
  GameObject* panel = engine.CreateObject("Panel", canvas);
  // The panel has a rect but no image, so it does not catch the finger itself; "BesideTheButton"
  // relies on this when it expects the game to hear a tap. It also gives the group and nested
  // layer cases a parent to work on.
  panel->AddComponent<UiRect>()->SetSizeDelta({720, 1280});
  int clicks = 0;
  UiButton* button = ButtonAt(panel, "Button", {0, 0}, {200, 100}, &clicks);
  c.arrange(*button, *canvas);
  // The point lies inside the 200 by 100 button around (0, 0), but outside it once
  // "BesideTheButton" has moved it to (300, 300).
  Tap(Screen({10, 10}));
  EXPECT_EQ(clicks, c.clicked ? 1 : 0);
  // An exact count, so a finger reported twice to the game fails as well as one that leaks through
  // or gets lost.
  EXPECT_EQ(game.downs, c.gameHearsIt ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RouteTest,
    ::testing::Values(
        RouteCase{"OnAButton", [](UiButton&, GameObject&) {}, true, false},
        RouteCase{"BesideTheButton",
                  [](UiButton& b, GameObject&) { b.GetComponent<UiRect>()->SetAnchoredPosition({300, 300}); }, false,
                  true},
        RouteCase{"ButtonHidden", [](UiButton& b, GameObject&) { b.Object().SetActive(false); }, false, true},
        RouteCase{"ButtonNotInteractable", [](UiButton& b, GameObject&) { b.interactable = false; }, false, true},
        RouteCase{"GroupNotInteractable",
                  [](UiButton& b, GameObject&) { b.Object().Parent()->AddComponent<UiGroup>()->interactable = false; },
                  false, true},
        RouteCase{"GroupDoesNotBlock",
                  [](UiButton& b, GameObject&) { b.Object().Parent()->AddComponent<UiGroup>()->blocksInput = false; },
                  false, true},
        RouteCase{"GroupTransparentStillBlocks",
                  [](UiButton& b, GameObject&) { b.Object().Parent()->AddComponent<UiGroup>()->alpha = 0; }, true,
                  false},
        RouteCase{"NotARaycastTarget",
                  [](UiButton& b, GameObject&) { b.GetComponent<UiImage>()->raycastTarget = false; }, false, true},
        RouteCase{"ImageDisabled", [](UiButton& b, GameObject&) { b.GetComponent<UiImage>()->SetEnabled(false); }, false,
                  true},
        RouteCase{"UnderAPanel",
                  [](UiButton& b, GameObject& canvas) {
                    // A later sibling draws over the button and, having no handler, keeps the finger.
                    GameObject* cover = b.GetEngine().CreateObject("Cover", &canvas);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    // The image is what makes the cover catch the finger. With the rect alone it
                    // would let the tap through, as the panel does.
                    cover->AddComponent<UiImage>();
                  },
                  false, false},
        RouteCase{"UnderAClearPanel",
                  [](UiButton& b, GameObject& canvas) {
                    GameObject* cover = b.GetEngine().CreateObject("Cover", &canvas);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    // The only difference from "UnderAPanel": same size, same place among the
                    // siblings, but the image no longer counts as a target.
                    cover->AddComponent<UiImage>()->raycastTarget = false;
                  },
                  true, false},
        RouteCase{"UnderADeadButton",
                  [](UiButton& b, GameObject& canvas) {
                    // A button that is not interactable over this one lets the finger reach it.
                    GameObject* cover = b.GetEngine().CreateObject("Cover", &canvas);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    cover->AddComponent<UiImage>();
                    // The image is still a raycast target here, so it is the disabled button that
                    // turns the cover from one that keeps the finger into one that passes it on.
                    cover->AddComponent<UiButton>()->interactable = false;
                  },
                  true, false},
        RouteCase{"UnderALayerDrawnFirst",
                  [](UiButton& b, GameObject&) {
                    // A layer created later but with a lower draw order lies beneath.
                    GameObject* low = b.GetEngine().CreateObject("Low");
                    low->AddComponent<CanvasScalar>();
                    // This case and the next one bracket the fixture's canvas: at -1 the cover
                    // loses to the button, at 1 it wins. Both layers are created after the canvas,
                    // so creation order cannot explain the two results.
                    low->AddComponent<UiCanvas>()->sortingOrder = -1;
                    GameObject* cover = b.GetEngine().CreateObject("Cover", low);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    cover->AddComponent<UiImage>();
                  },
                  true, false},
        RouteCase{"UnderALayerDrawnLater",
                  [](UiButton& b, GameObject&) {
                    GameObject* high = b.GetEngine().CreateObject("High");
                    high->AddComponent<CanvasScalar>();
                    high->AddComponent<UiCanvas>()->sortingOrder = 1;
                    GameObject* cover = high->GetEngine().CreateObject("Cover", high);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    cover->AddComponent<UiImage>();
                  },
                  false, false},
        RouteCase{"NestedLayerOverridesItsOrder",
                  [](UiButton& b, GameObject& canvas) {
                    // The button's own layer draws last although its parent comes first.
                    UiCanvas* own = b.Object().Parent()->AddComponent<UiCanvas>();
                    // Order 5 lifts the panel and its button over the cover, which stays in the
                    // outer canvas. By sibling order alone the cover would win, as in
                    // "UnderAPanel".
                    own->overrideSorting = true;
                    own->sortingOrder = 5;
                    GameObject* cover = b.GetEngine().CreateObject("Cover", &canvas);
                    cover->AddComponent<UiRect>()->SetSizeDelta({400, 400});
                    cover->AddComponent<UiImage>();
                  },
                  true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, AFingerThatLandsOnTheUiStaysThereWhenItMovesOff) {
  GameFingers game;
  GameObject* canvas = Canvas();
  int clicks = 0;
  ButtonAt(canvas, "Button", {0, 0}, {200, 100}, &clicks);
  Push(PointerEvent::Kind::Down, Screen({0, 0}));
  // A frame after each event lets the down be claimed before the move arrives, so the move tests a
  // finger that already has an owner.
  Frame();
  // With a button 100 high, y = 400 is far outside it and over nothing else. Routing by current
  // position would hand this move to the game.
  Push(PointerEvent::Kind::Move, Screen({0, 400}));
  Frame();
  Push(PointerEvent::Kind::Up, Screen({0, 400}));
  Frame();
  EXPECT_EQ(game.downs, 0);
  EXPECT_EQ(game.moves, 0);
  EXPECT_EQ(clicks, 0);  // it came up off the button
  // An up away from the target must still release the finger's record.
  EXPECT_EQ(engine.Service<UiSystem>().PointerCount(), 0u);
}

TEST_F(UiFixture, ClickVersusDragOnOneTarget) {
  GameObject* canvas = Canvas();
  UiRect* box = Box(canvas, "Switch", {0, 0}, {300, 120});
  // The image makes the box something a finger can hit; the recorder beside it receives the
  // events.
  box->Object().AddComponent<UiImage>();
  Recorder* recorder = box->Object().AddComponent<Recorder>();

  // A short wobble inside the threshold is still a tap.
  Push(PointerEvent::Kind::Down, Screen({0, 0}));
  // All three events are queued before a single frame, so they must be handled one by one in order
  // and not merged into the latest position.
  Push(PointerEvent::Kind::Move, Screen({4, 0}));
  Push(PointerEvent::Kind::Up, Screen({4, 0}));
  Frame();
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"down", "up", "click"}));

  // Without a drag handler there is no drag, and an up off the target is no click.
  recorder->heard.clear();
  Push(PointerEvent::Kind::Down, Screen({0, 0}));
  Push(PointerEvent::Kind::Move, Screen({0, 300}));
  Push(PointerEvent::Kind::Up, Screen({0, 300}));
  Frame();
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"down", "up"}));

  // A drag handler hears the drag; coming up over itself it still hears the click, after the up.
  recorder->drags = true;
  recorder->heard.clear();
  // Start and end, x = -100 and 100, both lie within the 300 wide box, which is why the click
  // survives the drag.
  Push(PointerEvent::Kind::Down, Screen({-100, 0}));
  Push(PointerEvent::Kind::Move, Screen({-60, 0}));
  Push(PointerEvent::Kind::Move, Screen({100, 0}));
  Push(PointerEvent::Kind::Up, Screen({100, 0}));
  Frame();
  // The move to -60 crosses the threshold and yields both the begin and the first drag; the move
  // to 100 yields the second. The begin reports the position of the crossing move, not that of the
  // down.
  EXPECT_EQ(recorder->heard,
            (std::vector<std::string>{"down", "begin@" + std::to_string(int(Screen({-60, 0}).x)), "drag", "drag", "up",
                                      "click", "end"}));
}

TEST_F(UiFixture, ADragTakenByAParentCancelsTheClick) {
  GameObject* canvas = Canvas();
  UiRect* list = Box(canvas, "List", {0, 0}, {600, 600});
  list->Object().AddComponent<UiImage>();
  Recorder* scroller = list->Object().AddComponent<Recorder>();
  scroller->drags = true;
  int clicks = 0;
  UiButton* item = ButtonAt(&list->Object(), "Item", {0, 0}, {500, 100}, &clicks);
  Push(PointerEvent::Kind::Down, Screen({0, 0}));
  Frame();
  EXPECT_TRUE(item->IsPressed());
  // At y = 40 the finger is still on the item, which reaches 50 up from its centre. The press can
  // therefore end only because of the drag, not because the finger left.
  Push(PointerEvent::Kind::Move, Screen({0, 40}));
  Frame();
  EXPECT_FALSE(item->IsPressed());  // the press ended when the list took the drag
  // The finger comes back to where it landed, so a click judged by position alone would fire here.
  Push(PointerEvent::Kind::Up, Screen({0, 0}));
  Frame();
  EXPECT_EQ(clicks, 0);
  // The list hears no down or up because the press belonged to the item. The finger moves only in
  // y, so x is 270 on screen at the down and at the move alike.
  EXPECT_EQ(scroller->heard, (std::vector<std::string>{"begin@270", "drag", "end"}));
}

TEST_F(UiFixture, PressedButtonsShowTheirTint) {
  GameObject* canvas = Canvas();
  UiButton* button = ButtonAt(canvas, "Button", {0, 0}, {200, 100}, nullptr);
  UiImage* image = button->GetComponent<UiImage>();
  button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  Push(PointerEvent::Kind::Down, Screen({0, 0}));
  Frame();
  EXPECT_EQ(image->stateTint, button->pressedColor);
  // The tint above is only a stored value; this checks that it reaches the colour drawn.
  EXPECT_FLOAT_EQ(image->DrawColor(1).r, 0.5f);
  Push(PointerEvent::Kind::Up, Screen({0, 0}));
  Frame();
  EXPECT_EQ(image->stateTint, button->normalColor);
  button->interactable = false;
  // No pointer event is queued for this frame, so the tint has to follow the flag itself.
  Frame();
  EXPECT_EQ(image->stateTint, button->disabledColor);
}

TEST_F(UiFixture, TwoFingersPressTwoButtonsApart) {
  GameObject* canvas = Canvas();
  int left = 0, right = 0;
  ButtonAt(canvas, "Left", {-200, 0}, {200, 100}, &left);
  ButtonAt(canvas, "Right", {200, 0}, {200, 100}, &right);
  Push(PointerEvent::Kind::Down, Screen({-200, 0}), 1);
  Push(PointerEvent::Kind::Down, Screen({200, 0}), 2);
  Frame();
  // The second finger lifts first, while the first still holds its button. Its up must click only
  // the right button and leave the left press alive for the up that follows.
  Push(PointerEvent::Kind::Up, Screen({200, 0}), 2);
  Frame();
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 0);
  Push(PointerEvent::Kind::Up, Screen({-200, 0}), 1);
  Frame();
  EXPECT_EQ(left, 1);
}

TEST_F(UiFixture, AButtonThatHidesItselfOnClickEndsCleanly) {
  GameObject* canvas = Canvas();
  UiButton* button = ButtonAt(canvas, "Close", {0, 0}, {200, 100}, nullptr);
  // Added after the button on the same object, so it comes later when handlers are called in
  // component order.
  Recorder* recorder = button->Object().AddComponent<Recorder>();
  // The listener hides the object but does not destroy it, so the captured pointer stays valid
  // while the click is still being delivered.
  button->onClick.AddListener([button] { button->Object().SetActive(false); });
  Tap(Screen({0, 0}));
  // The click hid the object: the handlers after the button on it hear no more.
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"down", "up"}));
  // The finger's record must go even though its target became inactive in the middle of the up.
  EXPECT_EQ(engine.Service<UiSystem>().PointerCount(), 0u);
}

}  // namespace
}  // namespace rulo
