// Haptics on game controllers: SDL rumble on every open controller, hot-plugged ones included.
#pragma once

#include <cstdint>
#include <memory>

#include "app/shared/haptic_patterns.h"
#include "platform/media/haptics.h"

namespace rulo::app {

// The window frontend's haptics: engine.Service<Haptics>().SetBackend(MakeSdlRumble()).
// Without a controller subsystem it warns once and does nothing.
std::shared_ptr<HapticsBackend> MakeSdlRumble();

}  // namespace rulo::app
