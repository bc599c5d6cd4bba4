// What the screen stack needs of the UI toolkit: the root's scaler, a screen's own drawing layer
// and the root's group visibility.
#pragma once

#include <optional>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo::screen_layers {

bool HasScaler(const GameObject& root);
Vec2 ReferenceResolution(const GameObject& root);
// Whether the object has a UI layer of its own whose draw order can be set apart from the root's.
bool HasOwnLayer(const GameObject& object);
// Makes the object's own layer override the inherited draw order with this one.
void SetDrawOrder(GameObject& object, int order);
// The draw order of the object's own layer (none without one).
std::optional<int> DrawOrder(const GameObject& object);
// Opacity, interactable and blocks-input of the root's group visibility (one is added when missing).
void SetGroupVisible(GameObject& root, bool visible);
// True without a group-visibility component; else opacity > 0, interactable and blocking input.
bool GroupVisible(const GameObject& root);

}  // namespace rulo::screen_layers
