// The UI system (engine service): keeps the layers laid out on the screen, lists what they draw in
// draw order, finds the topmost graphic under a finger and routes pointers to the UI's handlers.
//
// It takes pointers from PointerInput before the gesture layer (in the input phase, step 2 of the
// frame): a pointer whose down lands on a graphic that takes input belongs to the UI for its whole life
// and never reaches the gestures; one that lands elsewhere never reaches the UI.
//
// What takes input: the topmost shown raycast-target graphic under the point whose groups block input,
// unless its nearest handler up the hierarchy is a control that is not interactable (its own flag, or a
// group's): that one lets the finger pass to what lies beneath. A graphic with no handler above it (a
// panel) keeps the finger from the game.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/engine.h"
#include "platform/input/gestures.h"
#include "platform/base/math.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_group.h"

namespace rulo {

class UiCanvas;
class UiGraphic;
class UiGroup;
class UiRect;
class UiLabel;

// What a UI pointer handler hears.
struct UiPointerData {
  std::int64_t pointerId = 0;
  Vec2 position{0, 0};       // screen pixels now
  Vec2 pressPosition{0, 0};  // where it went down
  Vec2 delta{0, 0};          // movement since the previous event of this pointer
  bool dragging = false;
};

// Pointer events of a UI node, bubbled from the graphic under the finger to the nearest node with a
// handler. Components implement this next to Component.
//
// Down, up and click go to the handlers of the nearest node that has any; drags to the nearest node
// whose handler takes drags. A click follows an up over the node that took the down, also after a drag
// that node handled; a drag taken by another node (a parent) cancels the click.
class UiPointerHandler {
 public:
  virtual ~UiPointerHandler() = default;
  // Whether this handler responds now (a control that is not interactable does not).
  virtual bool TakesPointer() const { return true; }
  virtual bool HandlesDrag() const { return false; }
  virtual void OnPointerDown(const UiPointerData&) {}
  virtual void OnPointerUp(const UiPointerData&) {}
  virtual void OnPointerClick(const UiPointerData&) {}
  virtual void OnBeginDrag(const UiPointerData&) {}
  virtual void OnDrag(const UiPointerData&) {}
  virtual void OnEndDrag(const UiPointerData&) {}
};

class UiSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // A graphic in draw order with what its groups say.
  struct Item {
    UiGraphic* graphic;
    UiGroupState groups;
  };

  // Places the root layers on the screen as it is now and moves anchored nodes with their parents.
  void UpdateLayout();
  // Every shown graphic, back to front: layers in ascending draw order, each depth first in sibling order.
  const std::vector<Item>& DrawOrder();
  // The topmost graphic that takes input at a screen point, or nullptr.
  UiGraphic* Raycast(Vec2 screen);
  // Lays out and fills the draw list (labels shape only when their text, style or box changed).
  void BuildDrawList(UiDrawList& list);

  // Pointers that belong to the UI, from PointerInput (or a test).
  void HandlePointer(const PointerEvent& event);
  // Pointers the UI follows now.
  std::size_t PointerCount() const { return pointers_.size(); }

  void Register(UiCanvas* canvas);
  void Unregister(UiCanvas* canvas);
  void Register(UiRect* rect);
  void Unregister(UiRect* rect);
  void Register(UiGraphic* graphic);
  void Unregister(UiGraphic* graphic);
  void Register(UiGroup* group);
  void Unregister(UiGroup* group);

  // The UI components of one object, indexed once per change of the UI's components, so that layout and
  // drawing look them up instead of searching each object's components every frame.
  struct Node {
    UiRect* rect = nullptr;
    UiCanvas* canvas = nullptr;
    std::vector<UiGraphic*> graphics;
    std::vector<UiGroup*> groups;
  };
  // nullptr for an object without UI components. Valid until the next change of the UI's components.
  const Node* NodeOf(const GameObject* object);
  // Counts the re-indexings: a Node pointer kept with this number is valid while it is unchanged.
  std::uint64_t Generation() {
    if (indexStale_) Reindex();
    return generation_;
  }
  // Rect sizes are kept until this number changes: any change of anchors, pivot, size, parent, UI
  // components or a root layer's scale moves it on.
  std::uint64_t LayoutVersion() {
    if (indexStale_) Reindex();
    return layoutVersion_;
  }
  void LayoutChanged() { ++layoutVersion_; }
  // Whether a layer is a root: no UI layer above it.
  bool IsRootLayer(const UiCanvas& canvas);

 private:
  struct Pointer {
    std::int64_t id = 0;
    Vec2 pressPosition{0, 0};
    Vec2 position{0, 0};
    Handle<GameObject> press;  // nearest node with a handler, took the down
    Handle<GameObject> drag;   // nearest node with a drag handler
    bool dragging = false;
    bool clickEligible = true;
  };

  void OnDown(const PointerEvent& event);
  void OnMove(const PointerEvent& event);
  void OnUp(const PointerEvent& event);
  Pointer* Find(std::int64_t id);
  void Collect(GameObject& object, UiGroupState groups);
  UiPointerData Data(const Pointer& pointer, Vec2 delta = {0, 0}) const;

  void Reindex();

  Engine& engine_;
  std::vector<Handle<UiCanvas>> canvases_;  // in creation order
  std::vector<Handle<UiRect>> rects_;
  std::vector<Handle<UiGraphic>> graphics_;
  std::vector<Handle<UiGroup>> groups_;
  std::unordered_map<const GameObject*, Node> nodes_;
  bool indexStale_ = true;
  std::uint64_t generation_ = 0;
  std::uint64_t layoutVersion_ = 1;
  std::vector<Item> order_;
  std::vector<Pointer> pointers_;
  std::vector<UiLabel*> labels_;  // scratch for BuildDrawList
  bool hooked_ = false;
  int hook_ = 0;
};

// The nearest node from `object` upwards (itself included) with a handler that takes the pointer, and
// whether a node with handlers that do not take it came first (a dead control).
GameObject* UiPointerReceiver(GameObject& object, bool needDrag, bool& blockedByDeadControl);

}  // namespace rulo
