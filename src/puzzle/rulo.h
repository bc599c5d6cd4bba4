// A roll piece: one strip of the level's picture, rolled up or unrolled on the board.
#pragma once

#include "platform/engine.h"

namespace rulo {

class Rulo : public Component {
 public:
  bool IsOpen = false;          // unrolled
  bool IsTutorialRulo = false;  // may be touched on a tutorial level
  bool IsLocked = false;        // the current touch was refused
  float depth = 0.1f;           // slab thickness of the strip's mesh

  std::string_view TypeName() const override { return "Rulo"; }
};

}  // namespace rulo
