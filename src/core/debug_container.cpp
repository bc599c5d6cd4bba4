#include "core/debug_container.h"

#include "core/m_config.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<DebugContainer> kRegistration("DebugContainer", [](FieldTable<DebugContainer>&) {});

}  // namespace

void DebugContainer::OnCreated() {
  if (M_Config::IsDebugOn()) return;
  // Hidden at once, so nothing inside it reaches its first frame before the destruction lands.
  Object().SetActive(false);
  GetEngine().Destroy(&Object());
}

}  // namespace rulo
