// The projector: sweeps back and forth across the stage from a second after completion until the
// next level is ready.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class M_Projector : public Component {
 public:
  Handle<GameObject> ProjectorCont;

  static inline Handle<M_Projector> II;
  static M_Projector* I();

  void StartAnimation();

  std::string_view TypeName() const override { return "M_Projector"; }

 protected:
  void OnCreated() override { II = Handle<M_Projector>(this); }
  void OnFirstFrame() override;

 private:
  Routine Sweep();
  void GameComplete() { StartAnimation(); }
  void GameReady();

  RoutineHandle sweepRoutine_;
};

}  // namespace rulo
