// The loading curtain: a coloured disc just in front of the picture camera, drawn over everything, that
// slides in over the view while one level is swapped for the next, and slides out when the new level is ready.
#pragma once

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class M_LevelLoading : public Component {
 public:
  Handle<GameObject> LevelLoadingCont;
  Handle<GameObject> LevelLoadingCylinderCont;
  Handle<MeshRenderer> CylinderMeshrRenderer;

  static inline Handle<M_LevelLoading> II;
  static M_LevelLoading* I();

  // Raise the curtain in the colour one past the current level's floor colour.
  void On();
  // Lower it; the holder hides once the cylinder has slid away.
  void Off();

  std::string_view TypeName() const override { return "M_LevelLoading"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;

 private:
  void GameReady() { Off(); }
  // Standing still over the whole view, as from creation until the first lowering.
  bool covering_ = true;
};

}  // namespace rulo
