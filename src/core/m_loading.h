// The boot scene's loader: brings in the game scene in the background and lets it activate.
#pragma once

#include <memory>

#include "platform/base/engine.h"

namespace rulo {

class SceneLoad;

class M_Loading : public Component {
 public:
  static inline Handle<M_Loading> II;
  // The scene must hold "M_Loading": a setup error otherwise.
  static M_Loading* I();

  std::string_view TypeName() const override { return "M_Loading"; }

 protected:
  void OnCreated() override { II = Handle<M_Loading>(this); }
  void OnFirstFrame() override;

 private:
  Routine LoadGameScene();
  std::shared_ptr<SceneLoad> pendingLoad_;
};

}  // namespace rulo
