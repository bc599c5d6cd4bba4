// Group visibility: opacity, interactable and blocks-input for a whole UI subtree.
#pragma once

#include <vector>

#include "platform/base/engine.h"
#include "platform/base/tween.h"

namespace rulo {

// Within [0, 1]; not-a-number reads as 0.
inline float UiClamp01(float v) { return v >= 0 ? (v <= 1 ? v : 1.0f) : 0.0f; }

class UiGroup : public Component, public AlphaTarget {
 public:
  float alpha = 1;           // multiplies the alpha of everything below
  bool interactable = true;  // false: the controls below do not respond and let the finger pass
  bool blocksInput = true;   // false: nothing below catches the finger, which goes to what lies beneath
  bool ignoreParentGroups = false;

  float Alpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }

  std::string_view TypeName() const override { return "UiGroup"; }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
};

// What the groups above a node (and on it) say about it.
struct UiGroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksInput = true;
  // Folds in the enabled groups of one object.
  void Apply(const GameObject& object, bool& stop);
  void Apply(const std::vector<UiGroup*>& groups, bool& stop);
};
// The combined state of the groups on the object and its parents (up to an ignoreParentGroups group).
UiGroupState UiGroupStateOf(const GameObject& object);

}  // namespace rulo
