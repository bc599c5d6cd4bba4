// What autoplay asks of the screens during the level-end flow.
#pragma once

#include <optional>
#include <string_view>

#include "platform/engine.h"
#include "platform/math.h"

namespace rulo::app {

// The screen point at which a press reaches the shown button of that name now, or none while it would
// not (hidden, still at scale 0, covered by another control, not interactable).
std::optional<Vec2> ButtonPressPoint(Engine& engine, std::string_view name);

// Whether the level-end flow stands on its last screen, where the next step starts the next level
// (also true for a scene without the flow).
bool LevelEndFlowAtLastScreen();

}  // namespace rulo::app
