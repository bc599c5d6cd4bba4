// A burst of small coloured quads flung out from their object while it is shown: showing the
// object plays the burst, hiding it clears the pieces.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

class ParticleBurst : public Component {
 public:
  int Count = 40;
  float Speed = 4;         // units per second at launch
  float Lifetime = 1.5f;   // seconds until a piece has shrunk away
  float Size = 0.15f;      // edge of a piece
  Vec3 Gravity{0, -6, 0};  // units per second squared
  std::vector<Color> Colors;

  // Pieces in flight.
  std::size_t Alive() const { return pieces_.size(); }

  std::string_view TypeName() const override { return "ParticleBurst"; }

 protected:
  void OnShown() override;
  void OnUpdate() override;
  void OnHidden() override;

 private:
  struct Piece {
    Handle<GameObject> object;
    Vec3 velocity;
    float age = 0;
  };
  std::shared_ptr<Material> MaterialFor(std::size_t index);
  void Clear();

  std::vector<Piece> pieces_;
  std::vector<std::shared_ptr<Material>> materials_;
};

}  // namespace rulo
