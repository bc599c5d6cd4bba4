// A label on a screen that shows the screen's object name (its parent's name) from its first frame.
#pragma once

#include "platform/base/engine.h"
#include "platform/ui/ui_label.h"

namespace rulo {

class ScreenName : public Component {
 public:
  Handle<UiLabel> ScrenNameText;

  std::string_view TypeName() const override { return "ScreenName"; }

 protected:
  void OnFirstFrame() override;
};

}  // namespace rulo
