// Cuts every sliceable sprite of the scene into horizontal bands, extrudes them and merges them
// into one mesh on this object, leaving its pose alone.
#pragma once

#include <string_view>

#include "platform/base/engine.h"

namespace rulo {

class AddHorizontalEdge : public Component {
 public:
  std::string_view TypeName() const override { return "AddHorizontalEdge"; }

 protected:
  void OnFirstFrame() override;

 private:
  Routine Build();
};

}  // namespace rulo
