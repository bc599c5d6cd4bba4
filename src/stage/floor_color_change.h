// Recolours the floor's shared material for each level.
#pragma once

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class FloorColorChange : public Component {
 public:
  Handle<MeshRenderer> FloorRenderer;

  std::string_view TypeName() const override { return "FloorColorChange"; }

 protected:
  void OnShown() override;

 private:
  void GameReady();
};

}  // namespace rulo
