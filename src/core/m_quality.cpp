#include "core/m_quality.h"

#include <algorithm>
#include <cmath>

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Quality> kRegistration("M_Quality", [](FieldTable<M_Quality>& f) {
  f.Add("ReferanceCanvas", &M_Quality::ReferanceCanvas);
});

}  // namespace

M_Quality* M_Quality::I() { return LookUpManager(II, "M_Quality", WhenMissing::SetupError); }

void M_Quality::OnFirstFrame() {
  LayoutRect* reference = ReferanceCanvas.Get();
  if (!reference) throw SetupError("M_Quality has no ReferanceCanvas");
  width = static_cast<int>(reference->Size.x);
  height = static_cast<int>(reference->Size.y);
  ScreenState& screen = GetEngine().Screen();
  if (screen.height < height) {
    width = screen.width;
    height = screen.height;
  } else {
    // As tall as the layout, as wide as the screen's own shape asks: a tall phone fills its screen.
    width = std::max(1, static_cast<int>(std::lround(static_cast<double>(screen.width) * height / screen.height)));
    screen.width = width;
    screen.height = height;
  }
  // The frontends choose the frame again by this rule whenever the window or canvas changes size.
  screen.LimitToLayoutHeight(static_cast<int>(reference->Size.y));
  GetEngine().Destroy(&reference->Object());
}

}  // namespace rulo
