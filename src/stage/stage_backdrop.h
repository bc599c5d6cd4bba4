// The look of the stage cylinder: a soft backdrop in the level's colours that rises from the floor's own shade
// to a light tint, painted into the cylinder's material for each level, so the cylinder that grows around the
// camera during the reveal reads as a stage and never as a grey wall.
#pragma once

#include <memory>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

class StageBackdrop : public Component {
 public:
  Handle<MeshRenderer> CylinderRenderer;
  float tintToWhite = 0.5f;    // how far the top of the backdrop goes towards white
  float riseHeight = 0.12f;    // fraction of the cylinder's height over which the tint rises from the floor

  // The backdrop's colour at a height along the cylinder (0 bottom, 1 top) for a floor colour as lit.
  Color At(float v, Color floorAsLit) const;

  std::string_view TypeName() const override { return "StageBackdrop"; }

 protected:
  void OnShown() override;

 private:
  void GameReady();
  std::shared_ptr<Texture> texture_;
};

// The colour a lit, upward-facing surface of this colour shows under the scene's first light, as the renderer
// shades it.
Color AsLitFacingUp(const Engine& engine, Color colour);

}  // namespace rulo
