#include "core/dont_destroy.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<DontDestroy> kRegistration("DontDestroy", [](FieldTable<DontDestroy>&) {});

}  // namespace

void DontDestroy::OnCreated() {
  if (created) {
    // Hidden at once, so the duplicate never starts before its destruction lands.
    Object().SetActive(false);
    GetEngine().Destroy(&Object());
    return;
  }
  Object().SetPersistent(true);
  created = true;
}

}  // namespace rulo
