// The level's silhouette holder: the silhouette sprite and its shadow, which always shows the same image.
#pragma once

#include <string_view>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class SiluetCont : public Component {
 public:
  Handle<SpriteRenderer> SiluetSprite;
  Handle<SpriteRenderer> SiluetShadowSprite;  // colour and placement come from the template

  std::string_view TypeName() const override { return "SiluetCont"; }

 protected:
  void OnFirstFrame() override;
};

}  // namespace rulo
