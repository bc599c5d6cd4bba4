// The identifiers of the game's nine screens; the short pushes clone "Screen_" + the name.
#pragma once

#include "ui/screen_ui.h"

namespace rulo {

struct ScreenIds {
  static inline const ScreenUI::Id MainMenu{"MainMenu"};
  static inline const ScreenUI::Id FailMenu{"FailMenu"};
  static inline const ScreenUI::Id CompleteMenu{"CompleteMenu"};
  static inline const ScreenUI::Id Settings{"Settings"};
  static inline const ScreenUI::Id Shop{"Shop"};
  static inline const ScreenUI::Id Game{"Game"};
  static inline const ScreenUI::Id LevelEndMultiplyCollectedMoney{"LevelEndMultiplyCollectedMoney"};
  static inline const ScreenUI::Id LevelEndUnlock{"LevelEndUnlock"};
  static inline const ScreenUI::Id LevelEndCompleteAnimation{"LevelEndCompleteAnimation"};
};

}  // namespace rulo
