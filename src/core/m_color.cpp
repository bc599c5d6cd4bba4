#include "core/m_color.h"

#include "core/level_index.h"
#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Color> kRegistration("M_Color", [](FieldTable<M_Color>& f) {
  f.Add("FloorAndLoadingColors", &M_Color::FloorAndLoadingColors);
});

}  // namespace

M_Color* M_Color::I() { return LookUpManager(II, "M_Color", WhenMissing::SetupError); }

Color M_Color::ColorForLevel(int levelNumber, int offset) const {
  if (FloorAndLoadingColors.empty()) throw SetupError("M_Color has no FloorAndLoadingColors");
  // Widened so that the largest stored level number plus one does not overflow.
  const std::int64_t n = static_cast<std::int64_t>(levelNumber) + offset;
  return FloorAndLoadingColors[WrapIndex(n, FloorAndLoadingColors.size())];
}

}  // namespace rulo
