// The screens' one-action buttons: each raises a lifecycle event, opens a screen, asks for a
// rewarded video, answers the rewarded panel, logs, or (in debug runs) adds money.
#pragma once

#include "platform/data/scene_data.h"
#include "ui/button_behaviour.h"

namespace rulo {

// Every button reads the base's field.
template <class T>
void DescribeButton(FieldTable<T>& f) {
  f.Add("currentButton", &ButtonBehaviour::currentButton);
}

#define RULO_BUTTON(Name)                                                  \
  class Name : public ButtonBehaviour {                                   \
   public:                                                                \
    std::string_view TypeName() const override { return #Name; }          \
    void CurrentButtonOnClick() override;                                 \
  };

RULO_BUTTON(Button_StartGame)
RULO_BUTTON(Button_Retry)
RULO_BUTTON(Button_NextLevel)
RULO_BUTTON(Button_Continue)
RULO_BUTTON(Button_StartWithPlusXXItems)
RULO_BUTTON(Button_Settings)
RULO_BUTTON(Button_Shop)
RULO_BUTTON(Button_GDPR)
RULO_BUTTON(Button_RestorePurchase)
RULO_BUTTON(Button_RewardedWatched)
RULO_BUTTON(Button_RewardedCancelled)
RULO_BUTTON(Button_DebugAddMoney)
RULO_BUTTON(Button_DebugGameComplete)
RULO_BUTTON(Button_DebugGameFail)

#undef RULO_BUTTON

}  // namespace rulo
