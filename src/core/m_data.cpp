#include "core/m_data.h"

#include "core/manager_lookup.h"
#include "platform/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Data> kRegistration("M_Data", [](FieldTable<M_Data>&) {});

}  // namespace

M_Data* M_Data::I() { return LookUpManager(II, "M_Data", WhenMissing::SetupError); }

}  // namespace rulo
