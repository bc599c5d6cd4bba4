// HUD pieces of the screens: the level caption, the money label with its pulse and shake, and the
// tutorial panels that start play when a drag begins on them.
#pragma once

#include <string>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class Container_LevelInfo : public Component {
 public:
  Handle<UiLabel> levelInfoText;
  std::string_view TypeName() const override { return "Container_LevelInfo"; }

 protected:
  void OnShown() override;

 private:
  void FakeLevelNumberChanged(int number, std::string text);
};

class Container_MoneyInfo : public Component {
 public:
  Handle<UiLabel> MoneyInfoText;
  Vec3 beginScale{1, 1, 1};
  Vec3 beginLocalEulerAngles{0, 0, 0};
  std::string_view TypeName() const override { return "Container_MoneyInfo"; }

 protected:
  void OnShown() override;

 private:
  void TotalMoneyChanged(int total);
  void MoneyDecrease();
  void NoMoney(GameObject* node);
};

// Starts play when a drag begins on it.
class Container_TutorialDragToPlay : public Component, public UiPointerHandler {
 public:
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(const UiPointerData&) override;
  std::string_view TypeName() const override { return "Container_TutorialDragToPlay"; }
};

class Container_TutorialSwipeToPlay : public Component, public UiPointerHandler {
 public:
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(const UiPointerData&) override;
  std::string_view TypeName() const override { return "Container_TutorialSwipeToPlay"; }
};

}  // namespace rulo
