// The level-complete particles: shown for two seconds, which is what plays them.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class M_Particle : public Component {
 public:
  Handle<GameObject> LevelCompleteParticle;

  static inline Handle<M_Particle> II;
  static M_Particle* I();

  void StartAnimation();

  std::string_view TypeName() const override { return "M_Particle"; }

 protected:
  void OnCreated() override;

 private:
  Routine PlayParticles();
};

}  // namespace rulo
