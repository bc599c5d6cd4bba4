// Binds a UI button's click to one handler while its object is shown (the UI system traces every
// click as "click <object name>").
#pragma once

#include <functional>

#include "platform/base/engine.h"
#include "platform/ui/ui_button.h"

namespace rulo {

// Removes every listener code has added to the button's click and adds this one; each click also raises
// the button-press feedback moment.
void BindClick(UiButton& button, std::function<void()> handler);
void UnbindClick(UiButton& button);

}  // namespace rulo
