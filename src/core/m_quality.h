// Render resolution: on a screen at least as tall as the reference layout, frames are rendered as tall
// as the layout and as wide as the screen's shape asks, which lowers the render load on large screens.
#pragma once

#include "core/layout_rect.h"
#include "platform/base/engine.h"

namespace rulo {

class M_Quality : public Component {
 public:
  Handle<LayoutRect> ReferanceCanvas;
  int width = 0;
  int height = 0;

  static inline Handle<M_Quality> II;
  // The scene must hold "M_Quality": a setup error otherwise.
  static M_Quality* I();

  std::string_view TypeName() const override { return "M_Quality"; }

 protected:
  void OnCreated() override { II = Handle<M_Quality>(this); }
  void OnFirstFrame() override;
};

}  // namespace rulo
