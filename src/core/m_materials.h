// Candidate floor materials.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class M_Materials : public Component {
 public:
  std::vector<std::shared_ptr<Material>> FloorMaterials;

  static inline Handle<M_Materials> II;
  static M_Materials* I();

  // The first floor material; a setup error when the list is empty.
  std::shared_ptr<Material> GetFloorMaterial() const;

  std::string_view TypeName() const override { return "M_Materials"; }

 protected:
  void OnCreated() override { II = Handle<M_Materials>(this); }
};

}  // namespace rulo
