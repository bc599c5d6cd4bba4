#include "app/autoplay_level_end.h"

#include "platform/ui_graphic.h"
#include "platform/ui_rect.h"
#include "platform/ui_system.h"
#include "ui/m_menu.h"
#include "ui/ui_manager.h"

namespace rulo::app {

std::optional<Vec2> ButtonPressPoint(Engine& engine, std::string_view name) {
  GameObject* button = engine.Find(name);
  const UiRect* rect = button ? button->GetComponent<UiRect>() : nullptr;
  if (!rect) return std::nullopt;
  const auto corners = rect->WorldCorners();
  const Vec3 centre = (corners[0] + corners[2]) * 0.5f;
  const Vec2 point{centre.x, centre.y};
  // What a finger there would reach: the topmost graphic, then the control that hears it.
  UiGraphic* hit = engine.Service<UiSystem>().Raycast(point);
  if (!hit) return std::nullopt;
  bool blocked = false;
  if (UiPointerReceiver(hit->Object(), false, blocked) != button || blocked) return std::nullopt;
  return point;
}

bool LevelEndFlowAtLastScreen() {
  const M_Menu* menu = M_Menu::I();
  const UIManager* screens = UIManager::I();
  if (!menu || !screens) return true;  // a scene without the flow: nothing follows a level
  const auto& flow = menu->GameCompleteFlow;
  const std::size_t index = static_cast<std::size_t>(menu->getScreenIdIndex);
  if (index == 0 || index >= flow.size() || !(flow[index] == ScreenIds::MainMenu)) return false;
  const ScreenUI* top = screens->GetTopScreen();
  return top && top->id() && *top->id() == flow[index - 1];
}

}  // namespace rulo::app
