/*
 * Turns the game's lifecycle events into screen changes. Once created, the component subscribes to
 * the events, and its working handlers clear the screen stack and then queue one push through the
 * UIManager. After a completed level, getScreenIdIndex keeps the place in GameCompleteFlow:
 * GameComplete starts at the front and GoToNextScreen carries on from there.
 */
#include "ui/m_menu.h"

#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"
#include "ui/ui_manager.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Menu> kRegistration("M_Menu", [](FieldTable<M_Menu>& f) {
  f.Add("getScreenIdIndex", &M_Menu::getScreenIdIndex);
});

UIManager& Screens() {
  UIManager* screens = UIManager::I();
  if (!screens) throw SetupError("scene has no UIManager");
  return *screens;
}

}  // namespace

M_Menu* M_Menu::I() { return LookUpManager(II, "M_Menu", WhenMissing::ReturnNothing); }

void M_Menu::OnCreated() {
  II = Handle<M_Menu>(this);
  Subscribe(M_Observer::OnGameCreate, &M_Menu::GameCreate);
  Subscribe(M_Observer::OnGameReady, &M_Menu::GameReady);
  Subscribe(M_Observer::OnGameStart, &M_Menu::GameStart);
  Subscribe(M_Observer::OnGameFail, &M_Menu::GameFail);
  Subscribe(M_Observer::OnGameComplete, &M_Menu::GameComplete);
  Subscribe(M_Observer::OnGameRetry, &M_Menu::GameRetry);
  Subscribe(M_Observer::OnGameContinue, &M_Menu::GameContinue);
  Subscribe(M_Observer::OnGameNextLevel, &M_Menu::GameNextLevel);
}

void M_Menu::ShowOnly(const std::optional<ScreenUI::Id>& id) {
  UIManager& screens = Screens();
  screens.AllScreensPop();
  // The UIManager ignores a push whose id is still in the stack, so the pops must come first.
  screens.QueuePush(id);
}

void M_Menu::GameComplete() {
  UIManager& screens = Screens();
  screens.AllScreensPop();
  screens.QueuePush(GetNextScreenId(true));
}

void M_Menu::GoToNextScreen() {
  UIManager& screens = Screens();
  // The pops are queued first, so the flow's end raises GameCreate with every screen gone.
  screens.AllScreensPop();
  screens.QueuePush(GetNextScreenId(false));
}

// With the three-entry flow, a call with true returns entry 0 and leaves the index at 1; the next
// call returns entry 1 and leaves 2; the one after finds MainMenu, raises OnGameCreate and returns
// nothing, which QueuePush takes as no push. The index then stays at 2 until a call with true.
std::optional<ScreenUI::Id> M_Menu::GetNextScreenId(bool isFirst) {
  if (isFirst) getScreenIdIndex = 0;
  // A tampered or stray index past the flow reads as its end, never outside the list.
  if (getScreenIdIndex < 0 || static_cast<std::size_t>(getScreenIdIndex) >= GameCompleteFlow.size())
    getScreenIdIndex = static_cast<int>(GameCompleteFlow.size()) - 1;
  const ScreenUI::Id& entry = GameCompleteFlow[static_cast<std::size_t>(getScreenIdIndex)];
  if (entry == ScreenIds::MainMenu) {
    M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
    return std::nullopt;
  }
  ++getScreenIdIndex;
  return entry;
}

}  // namespace rulo
