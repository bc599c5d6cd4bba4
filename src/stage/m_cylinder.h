// The stage cylinder: shrinks away when a level is ready; the rolls place it and the reveal grows it.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class M_Cylinder : public Component {
 public:
  Handle<GameObject> Cylinder;  // the manager's own node

  static inline Handle<M_Cylinder> II;
  static M_Cylinder* I();

  std::string_view TypeName() const override { return "M_Cylinder"; }

 protected:
  void OnCreated() override;

 private:
  void GameReady();
};

}  // namespace rulo
