// The menu flow: every lifecycle event pops every screen and pushes the one that belongs to it;
// after a completed level the level-end screens follow one another until the flow reaches the
// main menu, where GameCreate starts the next level instead.
#pragma once

#include <optional>
#include <vector>

#include "platform/base/engine.h"
#include "ui/screen_ids.h"

namespace rulo {

class M_Menu : public Component {
 public:
  int getScreenIdIndex = 0;
  // Fixed when constructed; ends with MainMenu, which marks the end and is never pushed.
  const std::vector<ScreenUI::Id> GameCompleteFlow{ScreenIds::LevelEndMultiplyCollectedMoney,
                                                   ScreenIds::LevelEndCompleteAnimation, ScreenIds::MainMenu};

  static inline Handle<M_Menu> II;
  // Nothing when the scene has no "M_Menu".
  static M_Menu* I();

  void GoToNextScreen();
  std::optional<ScreenUI::Id> GetNextScreenId(bool isFirst);

  std::string_view TypeName() const override { return "M_Menu"; }

 protected:
  void OnCreated() override;

 private:
  // Pops every screen, then pushes this one (none: nothing).
  static void ShowOnly(const std::optional<ScreenUI::Id>& id);

  void GameCreate() {}
  void GameReady() { ShowOnly(ScreenIds::MainMenu); }
  void GameStart() { ShowOnly(ScreenIds::Game); }
  void GameFail() { ShowOnly(ScreenIds::FailMenu); }
  void GameComplete();
  void GameRetry() { ShowOnly(ScreenIds::MainMenu); }
  void GameContinue() { ShowOnly(ScreenIds::Game); }
  void GameNextLevel() { ShowOnly(ScreenIds::MainMenu); }
};

}  // namespace rulo
