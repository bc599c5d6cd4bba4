/*
 * Keeps an index of the UI components by object and uses it for layout, draw order, hit testing
 * and pointer routing. Registering or unregistering only marks the index stale; the next lookup
 * rebuilds it and raises the counters that cached nodes and sizes depend on. Hit testing and
 * drawing both update the layout and then rebuild the same shared draw order, one reading it from
 * the front and the other from the back. A pointer's targets are chosen at its down and kept until
 * its up, and handlers may change the UI during any call, so state is looked up again after them.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/text/text.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_graphic.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rect.h"

namespace rulo {
namespace {

template <class T>
void Drop(std::vector<Handle<T>>& list, T* item) {
  // Also sweeps out handles whose target is already gone.
  list.erase(std::remove_if(list.begin(), list.end(), [item](const Handle<T>& h) { return !h || h.Get() == item; }),
             list.end());
}

// The enabled pointer handlers of one object.
std::vector<UiPointerHandler*> HandlersOf(GameObject& object) {
  std::vector<UiPointerHandler*> found;
  for (Component* c : object.Components())
    if (auto* h = dynamic_cast<UiPointerHandler*>(c); h && c->Enabled()) found.push_back(h);
  return found;
}

// A handler's own flag is not enough: a group on the object or above it can switch it off too.
bool Live(GameObject& object, UiPointerHandler& handler) {
  return handler.TakesPointer() && UiGroupStateOf(object).interactable;
}

// Calls fn on every live handler of the object, re-checking it between calls (a handler may hide or
// destroy what the next one sits on).
template <class F>
void Send(const Handle<GameObject>& target, F fn) {
  GameObject* object = target.Get();
  if (!object || !object->ActiveInHierarchy()) return;
  std::vector<Handle<Component>> handlers;
  // The handlers are kept as component handles, since a raw pointer could dangle once an earlier
  // call destroys its component.
  for (UiPointerHandler* h : HandlersOf(*object)) handlers.emplace_back(dynamic_cast<Component*>(h));
  for (const Handle<Component>& h : handlers) {
    Component* c = h.Get();
    // The object is used below only after one of its components was found alive, so a handler that
    // destroys the whole object ends the round here.
    if (!c || !c->IsActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<UiPointerHandler*>(c);
    if (handler && Live(*object, *handler)) fn(*handler);
  }
}

}  // namespace

// Climbs to the nearest node with suitable handlers. For a press, a node whose handlers are all
// dead ends the search and sets the flag; for a drag the climb goes on past it, so a parent can
// still take the drag. One live handler is enough to choose a node.
GameObject* UiPointerReceiver(GameObject& object, bool needDrag, bool& blockedByDeadControl) {
  blockedByDeadControl = false;
  for (GameObject* o = &object; o; o = o->Parent()) {
    const std::vector<UiPointerHandler*> handlers = HandlersOf(*o);
    if (handlers.empty()) continue;
    bool any = false, live = false;
    for (UiPointerHandler* h : handlers) {
      if (needDrag && !h->HandlesDrag()) continue;
      any = true;
      live = live || Live(*o, *h);
    }
    if (!any) continue;
    if (live) return o;
    if (!needDrag) {
      blockedByDeadControl = true;
      return nullptr;
    }
  }
  return nullptr;
}

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  PointerInput& input = engine.Service<PointerInput>();
  input.SetUiHitTest([this](Vec2 p) { return Raycast(p) != nullptr; });
  input.SetUiPointerSink([this](const PointerEvent& e) { HandlePointer(e); });
  // Set last, so the destructor clears the two callbacks only if they were installed.
  hooked_ = true;
  // Before the pointers are delivered (order 0), so that this frame's fingers meet this frame's layout.
  hook_ = engine.AddFrameHook(FramePhase::Input, -1, [this] { UpdateLayout(); });
}

// The hook and both callbacks capture this, so they must be gone before the object is. The input
// service is searched for rather than demanded, because it may already have been removed.
UiSystem::~UiSystem() {
  engine_.RemoveFrameHook(hook_);
  if (!hooked_) return;
  if (PointerInput* input = engine_.FindService<PointerInput>()) {
    input->SetUiHitTest({});
    input->SetUiPointerSink({});
  }
}

void UiSystem::Register(UiCanvas* canvas) {
  canvases_.emplace_back(canvas);
  indexStale_ = true;
}
void UiSystem::Unregister(UiCanvas* canvas) {
  Drop(canvases_, canvas);
  indexStale_ = true;
}
void UiSystem::Register(UiRect* rect) {
  rects_.emplace_back(rect);
  indexStale_ = true;
}
void UiSystem::Unregister(UiRect* rect) {
  Drop(rects_, rect);
  indexStale_ = true;
}
void UiSystem::Register(UiGraphic* graphic) {
  graphics_.emplace_back(graphic);
  indexStale_ = true;
}
void UiSystem::Unregister(UiGraphic* graphic) {
  Drop(graphics_, graphic);
  indexStale_ = true;
}
void UiSystem::Register(UiGroup* group) {
  groups_.emplace_back(group);
  indexStale_ = true;
}
void UiSystem::Unregister(UiGroup* group) {
  Drop(groups_, group);
  indexStale_ = true;
}

// Clearing the map ends the life of the nodes handed out before; raising the generation tells
// their holders to fetch them again. The layout version rises too, since a node's rectangle may
// now have another source. If an object has several rects or layers, the last one registered wins.
void UiSystem::Reindex() {
  nodes_.clear();
  // Handles of components being destroyed already read absent; the pointers below are dropped with them.
  for (const Handle<UiRect>& h : rects_)
    if (UiRect* r = h.Get()) nodes_[&r->Object()].rect = r;
  for (const Handle<UiCanvas>& h : canvases_)
    if (UiCanvas* c = h.Get()) nodes_[&c->Object()].canvas = c;
  for (const Handle<UiGraphic>& h : graphics_)
    if (UiGraphic* g = h.Get()) nodes_[&g->Object()].graphics.push_back(g);
  for (const Handle<UiGroup>& h : groups_)
    if (UiGroup* g = h.Get()) nodes_[&g->Object()].groups.push_back(g);
  indexStale_ = false;
  ++generation_;
  ++layoutVersion_;
}

// Looks up without inserting, so an object without UI components adds no empty node.
const UiSystem::Node* UiSystem::NodeOf(const GameObject* object) {
  if (indexStale_) Reindex();
  auto it = nodes_.find(object);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Counts a layer above whether or not it is enabled.
bool UiSystem::IsRootLayer(const UiCanvas& canvas) {
  for (const GameObject* o = canvas.Object().Parent(); o; o = o->Parent())
    if (const Node* node = NodeOf(o); node && node->canvas) return false;
  return true;
}

// Layers go first because the rectangles below are measured from their sizes. The order among the
// rects in the last loop does not matter: Sync() changes only local positions, and no size depends
// on those.
void UiSystem::UpdateLayout() {
  for (const Handle<UiCanvas>& canvas : canvases_)
    if (UiCanvas* c = canvas.Get()) c->Apply();
  // Every node notices a new parent first, so no size kept from the old one is used below.
  for (const Handle<UiRect>& rect : rects_)
    if (UiRect* r = rect.Get()) r->Link();
  for (const Handle<UiRect>& rect : rects_)
    if (UiRect* r = rect.Get()) r->Sync();
}

void UiSystem::Collect(GameObject& object, UiGroupState groups) {
  // An inactive object ends the walk, so its whole subtree is left out.
  if (!object.ActiveSelf()) return;
  const Node* node = NodeOf(&object);
  UiGroupState here = groups;
  if (node && !node->groups.empty()) {
    bool stop = false;
    UiGroupState own;
    own.Apply(node->groups, stop);
    if (!stop) {  // a group that ignores its parents starts afresh
      // Alphas multiply while the two flags must both hold: a group at 0.5 inside another at 0.5
      // draws at 0.25, and one blocked level blocks what is beneath it.
      own.alpha *= groups.alpha;
      own.interactable = own.interactable && groups.interactable;
      own.blocksInput = own.blocksInput && groups.blocksInput;
    }
    here = own;
  }
  if (node)
    for (UiGraphic* g : node->graphics)
      if (g->Enabled()) order_.push_back({g, here});
  // Children come after the object's own graphics, so they are drawn over their parent, and later
  // siblings over earlier ones.
  for (std::size_t i = 0; i < object.ChildCount(); ++i) {
    GameObject* child = object.Child(i);
    // A nested layer with its own draw order is drawn in its own turn.
    const Node* childNode = NodeOf(child);
    // With its layer component disabled, such a child is collected here in its place like an
    // ordinary node.
    if (childNode && childNode->canvas && childNode->canvas->Enabled() && childNode->canvas->overrideSorting) continue;
    Collect(*child, here);
  }
}

// Returns the shared list, which the next call clears and refills; a reference held across a
// Raycast() sees the new contents.
const std::vector<UiSystem::Item>& UiSystem::DrawOrder() {
  order_.clear();
  std::vector<UiCanvas*> roots;
  for (const Handle<UiCanvas>& handle : canvases_) {
    UiCanvas* canvas = handle.Get();
    if (canvas && canvas->IsActiveAndEnabled() && canvas->IsSortingRoot()) roots.push_back(canvas);
  }
  // Stable, so layers with equal sortingOrder keep their creation order from one frame to the
  // next.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const UiCanvas* a, const UiCanvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (UiCanvas* canvas : roots) {
    GameObject& object = canvas->Object();
    // The groups above a nested layer still apply to it.
    UiGroupState above = object.Parent() ? UiGroupStateOf(*object.Parent()) : UiGroupState{};
    Collect(object, above);
  }
  return order_;
}

UiGraphic* UiSystem::Raycast(Vec2 screen) {
  UpdateLayout();
  const std::vector<Item>& items = DrawOrder();
  // Walks from the last drawn item to the first, so the topmost match is found first.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    UiGraphic* g = it->graphic;
    if (!g->raycastTarget || !it->groups.blocksInput) continue;
    const UiRect* rect = g->Rect();
    if (!rect || !UiQuadContains(rect->WorldCorners(), screen)) continue;
    bool dead = false;
    // Only the flag matters here. A graphic without any handler above it leaves dead false and is
    // still returned, which is how a plain panel stops the pointer.
    UiPointerReceiver(g->Object(), false, dead);
    if (dead) continue;  // a control that is not interactable lets the finger pass
    return g;
  }
  return nullptr;
}

void UiSystem::BuildDrawList(UiDrawList& list) {
  list.Clear();
  UpdateLayout();
  const std::vector<Item>& items = DrawOrder();
  // Lay out the labels first: a label that adds glyphs may move the atlas under the ones before it,
  // which then read their quads again.
  labels_.clear();
  for (const Item& item : items)
    if (auto* label = dynamic_cast<UiLabel*>(item.graphic)) labels_.push_back(label);
  if (!labels_.empty()) {
    TextService& text = engine_.Service<TextService>();
    // Repeats until a whole pass leaves the atlas version unchanged, which shows that no label
    // read its quads before a later one moved them. The limit of three keeps the work per frame
    // bounded.
    for (int pass = 0; pass < 3; ++pass) {
      const std::uint64_t version = text.Atlas().version;
      for (UiLabel* label : labels_) label->Refresh();
      if (text.Atlas().version == version) break;
    }
  }
  for (const Item& item : items) item.graphic->Draw(list, item.groups.alpha);
}

// The result points into pointers_, so it holds only until a pointer is added or removed; callers
// look it up again after handlers have run.
UiSystem::Pointer* UiSystem::Find(std::int64_t id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

UiPointerData UiSystem::Data(const Pointer& pointer, Vec2 delta) const {
  return {pointer.id, pointer.position, pointer.pressPosition, delta, pointer.dragging};
}

void UiSystem::HandlePointer(const PointerEvent& event) {
  switch (event.kind) {
    case PointerEvent::Kind::Down: OnDown(event); break;
    case PointerEvent::Kind::Move: OnMove(event); break;
    case PointerEvent::Kind::Up: OnUp(event); break;
  }
}

void UiSystem::OnDown(const PointerEvent& event) {
  if (Pointer* lost = Find(event.pointerId)) {
    // Its up was lost: end it where it was last seen, without a click.
    lost->clickEligible = false;
    // Sends the handlers their closing up, and an end of drag if one was running, and removes the
    // old entry so that an id is held by one pointer at a time.
    OnUp({PointerEvent::Kind::Up, lost->id, lost->position});
  }
  Pointer pointer;
  pointer.id = event.pointerId;
  pointer.pressPosition = pointer.position = event.position;
  if (UiGraphic* hit = Raycast(event.position)) {
    bool dead = false;
    pointer.press = Handle<GameObject>(UiPointerReceiver(hit->Object(), false, dead));
    // The two targets may differ: over a pressable item inside a draggable list, the item takes
    // the press and the list the drag.
    pointer.drag = Handle<GameObject>(UiPointerReceiver(hit->Object(), true, dead));
  }
  // Stored before the handlers run, so they already find this pointer counted. The data sent to
  // them comes from the local copy.
  pointers_.push_back(pointer);
  const UiPointerData data = Data(pointer);
  Send(pointer.press, [&](UiPointerHandler& h) { h.OnPointerDown(data); });
}

void UiSystem::OnMove(const PointerEvent& event) {
  Pointer* pointer = Find(event.pointerId);
  if (!pointer) return;
  // Taken before the stored position is overwritten, since it is the step from the previous event.
  const Vec2 delta = event.position - pointer->position;
  pointer->position = event.position;
  // The distance is measured from the press, not from the last event. With a threshold of 10,
  // three moves of 4 in one direction start the drag on the third, at 12.
  if (!pointer->dragging && pointer->drag &&
      glm::length(pointer->position - pointer->pressPosition) >= Gestures::DragThreshold(engine_.Screen())) {
    pointer->dragging = true;
    const Handle<GameObject> drag = pointer->drag;
    if (!(drag == pointer->press.Get())) {
      // Another node took the drag: the press ends here, without a click.
      const Handle<GameObject> press = pointer->press;
      pointer->clickEligible = false;
      // Emptied before the up is sent, so the final up does not reach the old press target a
      // second time. A copy of the handle keeps the target for this call.
      pointer->press = {};
      const UiPointerData up = Data(*pointer);
      Send(press, [&](UiPointerHandler& h) { h.OnPointerUp(up); });
      // The handlers may have added or ended pointers, which can move or remove this entry.
      pointer = Find(event.pointerId);
      if (!pointer) return;
    }
    const UiPointerData begin = Data(*pointer, delta);
    Send(drag, [&](UiPointerHandler& h) { h.OnBeginDrag(begin); });
    pointer = Find(event.pointerId);
    if (!pointer) return;
  }
  // The move that starts a drag also gets here, so its target hears OnBeginDrag and then OnDrag
  // with the same delta.
  if (pointer->dragging) {
    const UiPointerData data = Data(*pointer, delta);
    Send(pointer->drag, [&](UiPointerHandler& h) { h.OnDrag(data); });
  }
}

void UiSystem::OnUp(const PointerEvent& event) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == event.pointerId; });
  if (it == pointers_.end()) return;
  // Copied and removed before any handler runs, so a handler that feeds in further events finds
  // this pointer already finished.
  Pointer pointer = *it;
  pointers_.erase(it);
  pointer.position = event.position;
  const UiPointerData data = Data(pointer);
  Send(pointer.press, [&](UiPointerHandler& h) { h.OnPointerUp(data); });
  // The press handle is tested again because the up handlers may have destroyed the node. The hit
  // test below also sees the layout as they left it.
  if (pointer.clickEligible && pointer.press) {
    // A click needs the finger to come up over the node that took the down.
    bool dead = false;
    UiGraphic* hit = Raycast(event.position);
    GameObject* under = hit ? UiPointerReceiver(hit->Object(), false, dead) : nullptr;
    if (under && pointer.press == under) {
      if (TraceEnabled()) Trace("click " + under->Name());
      Send(pointer.press, [&](UiPointerHandler& h) { h.OnPointerClick(data); });
    }
  }
  // The end of the drag comes last, after the up and a possible click. A target that was hidden or
  // switched off during the drag does not hear it, since Send() skips dead handlers.
  if (pointer.dragging) Send(pointer.drag, [&](UiPointerHandler& h) { h.OnEndDrag(data); });
}

}  // namespace rulo
