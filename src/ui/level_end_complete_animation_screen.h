// The completion cheer: after a pause a randomly chosen cheer grows onto the screen and keeps
// breathing; the screen's next-level button grows in on its own (level_end_buttons.h).
#pragma once

#include <string>
#include <vector>

#include "platform/base/tween.h"
#include "platform/ui/ui_label.h"
#include "ui/level_end_cheers.h"
#include "ui/simple_screens.h"

namespace rulo {

class LevelEndCompleteAnimationScreen : public InstantScreen {
 public:
  Handle<UiLabel> GreetingText;
  const std::vector<std::string> Texts{level_end::kCheers.begin(), level_end::kCheers.end()};
  TweenHandle tweenGreetingText;

  std::string_view TypeName() const override { return "LevelEndCompleteAnimationScreen"; }

 protected:
  // The greeting starts each time the object is shown, also when a cached screen is shown again.
  void OnShown() override;
  void OnDestroyed() override;

 private:
  Routine Greeting();
};

}  // namespace rulo
