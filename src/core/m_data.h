// The data assets the game reads: the unlockable items of the level-end unlock screen.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

// One unlockable item: the levels that fill it and its two pictures.
struct UnlockAssets {
  int UnlockLevelCount = 1;  // at least 1, checked when the data is loaded
  Sprite UnlockStrokeSprite;
  Sprite UnlockColourfulSprite;
};

// data/*.json: {"UnlockAssets": [{"UnlockLevelCount": 5, "UnlockStrokeSprite": {...}, ...}, ...]}.
// Loading refuses an empty list and a count below 1, naming the file and the field.
struct UnlockSystemData {
  std::vector<::rulo::UnlockAssets> UnlockAssets;  // in unlock order, at least one
};

class M_Data : public Component {
 public:
  std::shared_ptr<::rulo::UnlockSystemData> UnlockSystemData;

  static inline Handle<M_Data> II;
  // The scene must hold "M_Data": a setup error otherwise.
  static M_Data* I();

  std::string_view TypeName() const override { return "M_Data"; }

 protected:
  void OnCreated() override { II = Handle<M_Data>(this); }
};

}  // namespace rulo
