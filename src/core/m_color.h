// The shared stage colours: the floor takes entry n, the loading curtain entry n + 1.
#pragma once

#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {

class M_Color : public Component {
 public:
  std::vector<Color> FloorAndLoadingColors;

  static inline Handle<M_Color> II;
  // Found by name only (it never stores itself); a setup error when "M_Color" is missing.
  static M_Color* I();

  // Entry (levelNumber + offset) mod count, for any level number; a setup error when the list is empty.
  Color ColorForLevel(int levelNumber, int offset) const;

  std::string_view TypeName() const override { return "M_Color"; }
};

}  // namespace rulo
