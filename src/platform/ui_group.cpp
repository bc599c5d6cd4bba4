/*
 * Folds the groups on an object and its ancestors into one state. UiGroupStateOf walks upwards
 * from the object and Apply adds each level's enabled groups: alphas multiply, and each flag stays
 * true only while the groups met so far agree.
 */
#include "platform/ui_group.h"

#include <algorithm>

#include "platform/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<UiGroup> kRegistration("UiGroup", [](FieldTable<UiGroup>& f) {
  f.Add("alpha", &UiGroup::alpha);
  f.Add("interactable", &UiGroup::interactable);
  f.Add("blocksInput", &UiGroup::blocksInput);
  f.Add("ignoreParentGroups", &UiGroup::ignoreParentGroups);
});

}  // namespace

void UiGroupState::Apply(const GameObject& object, bool& stop) {
  for (const UiGroup* group : object.GetComponents<UiGroup>()) {
    if (!group->Enabled()) continue;
    alpha *= UiClamp01(group->alpha);
    interactable = interactable && group->interactable;
    blocksInput = blocksInput && group->blocksInput;
    // Ends the walk after this object, not at once: its remaining groups still count.
    if (group->ignoreParentGroups) stop = true;
  }
}

UiGroupState UiGroupStateOf(const GameObject& object) {
  UiGroupState state;
  bool stop = false;
  for (const GameObject* o = &object; o && !stop; o = o->Parent()) state.Apply(*o, stop);
  return state;
}

}  // namespace rulo
