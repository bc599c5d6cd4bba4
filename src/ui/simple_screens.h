// The screens with no behaviour of their own: each reports its push and pop at once. Their
// buttons and HUD pieces live in their templates.
#pragma once

#include "ui/screen_ui.h"

namespace rulo {

// Reports both transitions at once and does nothing else.
class InstantScreen : public ScreenUI {
 public:
  void OnSetup() override {}
  void OnPush(const Data*) override { PushFinished(); }
  void OnPop() override { PopFinished(); }
  void OnFocus() override {}
  void OnFocusLost() override {}
};

class MainMenuScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "MainMenuScreen"; }
};
class GameScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "GameScreen"; }
};
class FailMenuScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "FailMenuScreen"; }
};
class CompleteMenuScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "CompleteMenuScreen"; }
};
class SettingsScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "SettingsScreen"; }
};
class SettingsShop : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "SettingsShop"; }
};
class EmptyScreen : public InstantScreen {
 public:
  std::string_view TypeName() const override { return "EmptyScreen"; }
};

}  // namespace rulo
