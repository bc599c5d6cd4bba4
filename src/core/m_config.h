// Build configuration: the debug switch, and the frame rate the game runs at.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class M_Config : public Component {
 public:
  bool IsDebug = false;

  // Set by the session from --debug: turns IsDebug on for this run whatever the scene says.
  static inline bool DebugFromCommandLine = false;

  static inline Handle<M_Config> II;
  // Found by name only; nothing when "M_Config" is missing.
  static M_Config* I();
  // The debug switch as the game sees it, also before M_Config's own creation ran.
  static bool IsDebugOn();

  std::string_view TypeName() const override { return "M_Config"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
};

}  // namespace rulo
