// Shows its object only on the listed platforms.
#pragma once

#include <string>
#include <vector>

#include "platform/base/engine.h"

namespace rulo {

class ActivateIfPlatform : public Component {
 public:
  std::vector<std::string> platforms;  // identifiers as RuntimePlatformUtility gives them

  std::string_view TypeName() const override { return "ActivateIfPlatform"; }

 protected:
  void OnCreated() override;
};

}  // namespace rulo
