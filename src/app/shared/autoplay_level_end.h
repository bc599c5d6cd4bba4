// What autoplay asks of the screens during the level-end flow (its presses go through
// press_by_name.h's PressPoint).
#pragma once

namespace rulo::app {

// Whether the level-end flow stands on its last screen, where the next step starts the next level
// (also true for a scene without the flow).
bool LevelEndFlowAtLastScreen();

}  // namespace rulo::app
