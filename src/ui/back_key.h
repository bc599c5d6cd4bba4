// The desktop Esc key and a phone's back key: they press the top screen's Button_BackScreen, as a
// tap on it would, when the top screen has one.
#pragma once

namespace rulo {

// True when a back button was pressed.
bool PressBackScreen();

}  // namespace rulo
