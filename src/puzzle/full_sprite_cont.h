// The full picture of a level: built into one hidden extruded slab while the level starts, and
// revealed when the level is complete (full_sprite_reveal.cpp).
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

class FullSpriteCont : public Component {
 public:
  // The merged picture's renderer: empty until the build ends, hidden until the reveal.
  Handle<MeshRenderer> PictureRenderer;

  // Slab thickness of the picture; the reveal scales it along local Y.
  static constexpr float kThickness = 1.25f;

  std::string_view TypeName() const override { return "FullSpriteCont"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;

 private:
  Routine Build();
  // The completion reveal: shows the picture, swells and lands it, fades the silhouette.
  void GameComplete();
  Routine CompletionReveal();

  // Kept for the build's duration.
  Vec3 beginPosition_{0, 0, 0};
  Vec3 beginLocalEulerAngles_{0, 0, 0};
  std::vector<Handle<GameObject>> pieces_;
};

}  // namespace rulo
