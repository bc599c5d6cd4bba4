// The loading curtain: a coloured disc just in front of the picture camera, drawn over everything, that
// slides in over the view while one level is swapped for the next, and slides out when the new level is ready.
#pragma once

#include <functional>
#include <vector>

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
  // Lower it once nothing holds it; the holder hides once the cylinder has slid away.
  void Off();

  // Something the curtain must not bare while it is unsettled (the new board's build, the camera's glide back):
  // lowering waits while `unsettled` holds, at most kMostHoldSeconds. One hold an owner; removed by StopHolding.
  static constexpr float kMostHoldSeconds = 2;
  static void HoldWhile(const void* owner, std::function<bool()> unsettled);
  static void StopHolding(const void* owner);

  std::string_view TypeName() const override { return "M_LevelLoading"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void GameReady() { Off(); }
  static bool Unsettled();
  Routine LowerWhenSettled();

  struct Hold {
    const void* owner;
    std::function<bool()> unsettled;
  };
  static inline std::vector<Hold> holds_;
  RoutineHandle lowering_;
};

}  // namespace rulo
