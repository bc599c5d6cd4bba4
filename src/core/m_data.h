// The data assets the game reads (the unlockable items join it with the unlock screens).
#pragma once

#include "platform/engine.h"

namespace rulo {

class M_Data : public Component {
 public:
  static inline Handle<M_Data> II;
  // The scene must hold "M_Data": a setup error otherwise.
  static M_Data* I();

  std::string_view TypeName() const override { return "M_Data"; }

 protected:
  void OnCreated() override { II = Handle<M_Data>(this); }
};

}  // namespace rulo
