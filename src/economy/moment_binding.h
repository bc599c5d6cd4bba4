// A scene-authored answer to one feedback moment: while its object is shown, every time the moment is
// raised it runs its bound calls with the moment's value:
//
//   {"type": "MomentBinding", "moment": "RuloOpened",
//    "onMoment": [{"target": {"ref": "M_Audio"}, "call": "M_Audio.AddPartPlay"}]}
#pragma once

#include "economy/feedback_moments.h"
#include "platform/base/engine.h"
#include "platform/ui/ui_event.h"

namespace rulo {

class MomentBinding : public Component {
 public:
  Moment moment = Moment::ButtonPressed;
  UiEvent<float> onMoment;

  std::string_view TypeName() const override { return "MomentBinding"; }

 protected:
  void OnShown() override;

 private:
  void MomentRaised(Moment raised, float value);
};

}  // namespace rulo
