/*
 * Reads the menu's position in its level-end flow and compares it with the screen on top.
 */
#include "app/shared/autoplay_level_end.h"

#include "ui/m_menu.h"
#include "ui/ui_manager.h"

namespace rulo::app {

bool LevelEndFlowAtLastScreen() {
  const M_Menu* menu = M_Menu::I();
  const UIManager* screens = UIManager::I();
  if (!menu || !screens) return true;  // a scene without the flow: nothing follows a level
  const auto& flow = menu->GameCompleteFlow;
  const std::size_t index = static_cast<std::size_t>(menu->getScreenIdIndex);
  // A negative index turns huge in the cast and fails here too; ruling out 0 keeps flow[index - 1]
  // in range.
  if (index == 0 || index >= flow.size() || !(flow[index] == ScreenIds::MainMenu)) return false;
  const ScreenUI* top = screens->GetTopScreen();
  return top && top->id() && *top->id() == flow[index - 1];
}

}  // namespace rulo::app
