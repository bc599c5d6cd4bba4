// The browser's haptics: navigator.vibrate, one buzz as long as the haptic's pattern. A phone's motor
// has no strength to set, so continuous updates change nothing. The game gates every call by the
// vibration switch before it gets here, as on the desktop.
#pragma once

#include <memory>

#include "platform/media/haptics.h"

namespace rulo::app::web {

std::shared_ptr<HapticsBackend> MakeVibration();

}  // namespace rulo::app::web
