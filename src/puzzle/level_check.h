// Refusing, when a level's file is read, a level that would load but could never be completed.
#pragma once

#include "platform/data/scene_data.h"

namespace rulo {

// Rolls as far from the level's origin as their cuts reach: the 200 cuts span 10 units either side
// of where the roll stands, and a strip beyond them stays one slab that never rolls.
inline constexpr float kRollReach = 10.0f;
// The longest strip the cuts can cover end to end.
inline constexpr float kRollPictureSpan = 2 * kRollReach;

// A ContentError naming the level's file and the roll when the level has no roll, or a roll that
// is hidden (itself or a parent), has its Rulo disabled, stands out of reach, or shows a strip
// longer than the cuts span.
void CheckLevelTree(const ObjectNode& level, ParseContext& context);

}  // namespace rulo
