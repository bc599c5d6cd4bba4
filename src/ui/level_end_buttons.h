// The buttons of the level-end screens, and a debug button that opens the unlock progress.
#pragma once

#include "platform/ui/ui_label.h"
#include "ui/button_behaviour.h"

namespace rulo {

// Asks for a rewarded video (without testing availability) and claims the multiplied money once it was
// watched. On its first frame it hands its label to the money screen, whose arrow then writes into it.
class Button_LevelEndMultiplyCollectedMoney_Claim : public ButtonBehaviour {
 public:
  Handle<UiLabel> claimText;

  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndMultiplyCollectedMoney_Claim"; }

 protected:
  void OnFirstFrame() override;
};

// Moves the level-end flow on, keeping only the money already collected.
class Button_LevelEndMultiplyCollectedMoney_LoseIt : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndMultiplyCollectedMoney_LoseIt"; }
};

// Moves the flow on; each time it is shown it grows from nothing after 2 s.
class Button_LevelEndCompleteAnimation_NextLevel : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndCompleteAnimation_NextLevel"; }

 protected:
  void OnShowVirtual() override;
};

// Asks for a rewarded video (without testing availability) and fills the unlock progress one level
// further once it was watched.
class Button_LevelEndUnlock_FillFaster : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndUnlock_FillFaster"; }
};

class Button_LevelEndUnlock_NoThanks : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndUnlock_NoThanks"; }
};

class Button_LevelEndUnlock_NextLevel : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_LevelEndUnlock_NextLevel"; }
};

// Debug control: pushes the unlock screen over whatever is shown. The fixed level-end flow never
// pushes it, so debug runs reach it through this button.
class Button_DebugLevelEndUnlock : public ButtonBehaviour {
 public:
  void CurrentButtonOnClick() override;
  std::string_view TypeName() const override { return "Button_DebugLevelEndUnlock"; }
};

}  // namespace rulo
