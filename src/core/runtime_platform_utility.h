// The identifier of the platform the game runs on.
#pragma once

#include <string>

#include "platform/base/engine.h"

namespace rulo {

class RuntimePlatformUtility {
 public:
  // "Linux", "Windows", "macOS", "Android", "iOS" or "Web".
  static std::string GetPlatform() { return Engine::Current().Platform(); }
};

}  // namespace rulo
