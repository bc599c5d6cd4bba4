/*
 * Reads and sets the scaler, canvas and group components of UI objects on behalf of the screen
 * stack. The state lives in those components, and a missing one has a defined answer in each
 * function.
 */
#include "ui/screen_layers.h"

#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_group.h"

namespace rulo::screen_layers {

bool HasScaler(const GameObject& root) { return root.GetComponent<CanvasScalar>() != nullptr; }

Vec2 ReferenceResolution(const GameObject& root) {
  const CanvasScalar* scaler = root.GetComponent<CanvasScalar>();
  // A zero size stands for a root without a scaler; HasScaler tells the two apart.
  return scaler ? scaler->referenceResolution : Vec2{0, 0};
}

bool HasOwnLayer(const GameObject& object) { return object.GetComponent<UiCanvas>() != nullptr; }

// An object without its own canvas is left as it is.
void SetDrawOrder(GameObject& object, int order) {
  if (UiCanvas* canvas = object.GetComponent<UiCanvas>()) {
    canvas->overrideSorting = true;
    canvas->sortingOrder = order;
  }
}

std::optional<int> DrawOrder(const GameObject& object) {
  const UiCanvas* canvas = object.GetComponent<UiCanvas>();
  if (!canvas) return std::nullopt;
  return canvas->sortingOrder;
}

void SetGroupVisible(GameObject& root, bool visible) {
  UiGroup* group = root.GetComponent<UiGroup>();
  if (!group) group = root.AddComponent<UiGroup>();
  group->alpha = visible ? 1.0f : 0.0f;
  group->interactable = visible;
  group->blocksInput = visible;
}

bool GroupVisible(const GameObject& root) {
  const UiGroup* group = root.GetComponent<UiGroup>();
  // All three settings must agree, though opacity need only be above zero: 0.5 still counts as
  // visible.
  return !group || (group->alpha > 0 && group->interactable && group->blocksInput);
}

}  // namespace rulo::screen_layers
