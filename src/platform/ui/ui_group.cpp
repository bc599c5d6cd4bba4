/*
 * Combines opacity and input flags from an object up through its parents. Groups register with the
 * UI system, and the walk reads them from its node index until an object's enabled group ignores
 * its parents.
 */
#include "platform/ui/ui_group.h"

#include <algorithm>

#include "platform/data/scene_data.h"
#include "platform/ui/ui_system.h"

namespace rulo {
namespace {

const ComponentRegistration<UiGroup> kRegistration("UiGroup", [](FieldTable<UiGroup>& f) {
  f.Add("alpha", &UiGroup::alpha);
  f.Add("interactable", &UiGroup::interactable);
  f.Add("blocksInput", &UiGroup::blocksInput);
  f.Add("ignoreParentGroups", &UiGroup::ignoreParentGroups);
});

}  // namespace

void UiGroup::OnCreated() { GetEngine().Service<UiSystem>().Register(this); }

void UiGroup::OnDestroyed() {
  if (UiSystem* ui = GetEngine().FindService<UiSystem>()) ui->Unregister(this);
}

void UiGroupState::Apply(const GameObject& object, bool& stop) { Apply(object.GetComponents<UiGroup>(), stop); }

void UiGroupState::Apply(const std::vector<UiGroup*>& groups, bool& stop) {
  for (const UiGroup* group : groups) {
    if (!group->Enabled()) continue;
    // Groups multiply: 0.5 on the object and 0.5 on its parent give 0.25. A flag turned false by
    // one group cannot become true again.
    alpha *= UiClamp01(group->alpha);
    interactable = interactable && group->interactable;
    blocksInput = blocksInput && group->blocksInput;
    // Stops only the climb; other groups on this same object still count.
    if (group->ignoreParentGroups) stop = true;
  }
}

UiGroupState UiGroupStateOf(const GameObject& object) {
  UiGroupState state;
  bool stop = false;
  // Through the UI's index of components: controls ask this every frame.
  UiSystem& ui = object.GetEngine().Service<UiSystem>();
  for (const GameObject* o = &object; o && !stop; o = o->Parent())
    if (const UiSystem::Node* node = ui.NodeOf(o); node && !node->groups.empty()) state.Apply(node->groups, stop);
  return state;
}

}  // namespace rulo
