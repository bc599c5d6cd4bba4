// Touch control of the rolls of one level: finger 0 picks the roll under it, drags the roll's
// reference node (rolling or unrolling the strip live) and toggles the roll on release. It owns the
// level's roll container.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/engine.h"
#include "platform/input/gestures.h"
#include "platform/base/math.h"

namespace rulo {

class Rulo;

class RuloControl : public Component {
 public:
  std::uint32_t RuloLayerMask = 0;  // collision layers on which rolls can be picked
  Handle<Rulo> SelectedRulo;        // the roll the current gesture acts on
  Vec3 deltaPos{0, 0, 0};           // reference node to finger on the board, taken at finger down
  bool isTap = false;               // no drag move since the last accepted finger down
  // Its direct children are the level's rolls, in the correct opening order.
  Handle<GameObject> RuloCont;
  std::vector<Handle<Rulo>> AllRulo;  // the container's rolls in child order, from the first frame
  bool isControlLocked = false;       // the current gesture is refused as a whole

  // Rolls in the container now (0 without a container).
  int RuloCount() const;

  // The object under a screen point on the roll layers (3D colliders first, then 2D), or none.
  // Autoplay picks with this too, so that it touches what a finger would.
  GameObject* PickObject(Vec2 screenPos) const;
  // Where the main camera's ray through a screen point crosses the board plane z = 0; none without
  // a camera or for a ray that runs parallel to the board.
  std::optional<Vec3> GetWorldPos(Vec2 screenPos) const;
  // Whether any roll of the level is opening or closing.
  bool AnyRuloAnimating() const;

  std::string_view TypeName() const override { return "RuloControl"; }

 protected:
  void OnFirstFrame() override;
  void OnShown() override;
  void OnHidden() override;

 private:
  void FingerDown(const Gesture& gesture);
  void FingerUp(const Gesture& gesture);
  void DragBegin(const Gesture& gesture);
  void DragMove(const Gesture& gesture);
  void FingerStationary(const Gesture& gesture);

  // The roll under a screen point, or none: a picked object tagged "Rulo" that carries one.
  Rulo* RollUnder(Vec2 screenPos) const;
  // The level's rules count a finger put down on a roll.
  void CountTap();
  // The accepted roll of the current gesture of finger 0, or none.
  Rulo* AcceptedRulo(const Gesture& gesture) const;
  // On a tutorial level, only the tutorial roll may be touched until it has been once.
  bool AdmitOnTutorialLevel(Rulo& roll);
};

}  // namespace rulo
