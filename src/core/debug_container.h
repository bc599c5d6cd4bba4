// Removes its object unless the run is a debug one.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class DebugContainer : public Component {
 public:
  std::string_view TypeName() const override { return "DebugContainer"; }

 protected:
  void OnCreated() override;
};

}  // namespace rulo
