/*
 * Picks the render size once, on the first frame, from a layout object that serves only as a
 * measure and is then destroyed.
 */
#include "core/m_quality.h"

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
  // Only heights are compared: with a 1080x1920 layout, a 1440x2560 screen is set to 1080x1920,
  // while a 720x1280 screen keeps its own size.
  if (screen.height < height) {
    width = screen.width;
    height = screen.height;
  } else {
    // The window stays a window: only the size frames are rendered at changes.
    screen.SetResolution(width, height);
  }
  GetEngine().Destroy(&reference->Object());
}

}  // namespace rulo
