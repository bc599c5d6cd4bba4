// Touch control of the rolls of one level; it owns the level's roll container.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace rulo {

class Rulo;

class RuloControl : public Component {
 public:
  std::uint32_t RuloLayerMask = 0;  // collision layers on which rolls can be picked
  Handle<Rulo> SelectedRulo;
  Vec3 deltaPos{0, 0, 0};
  bool isTap = false;
  // Its direct children are the level's rolls, in the correct opening order.
  Handle<GameObject> RuloCont;
  std::vector<Handle<Rulo>> AllRulo;
  bool isControlLocked = false;

  // Rolls in the container now (0 without a container).
  int RuloCount() const;

  std::string_view TypeName() const override { return "RuloControl"; }

 protected:
  void OnFirstFrame() override;
};

}  // namespace rulo
