// A layout rectangle: the size of a reference layout in pixels.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {

class LayoutRect : public Component {
 public:
  Vec2 Size{0, 0};

  std::string_view TypeName() const override { return "LayoutRect"; }
};

}  // namespace rulo
