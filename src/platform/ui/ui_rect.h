// The rect transform of a UI node: anchors in the parent's rectangle, a pivot, an anchored position and
// a size. UI world space is screen pixels (origin bottom left, +y up), because a root UI layer places
// itself at the screen's centre scaled by its scaler.
//
// The node's local position stays the truth, so local moves, jumps and animations mix with anchored
// ones: AnchoredPosition() is the local position less the anchor reference point, and when the parent's
// rectangle changes size (a window resize) the node moves with its anchors.
#pragma once

#include <array>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"
#include "platform/ui/ui_system.h"

namespace rulo {

class UiRect : public Component, public AnchoredPositionTarget {
 public:
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  // The size less the anchors' share of the parent's size (the size itself when both anchors meet).
  Vec2 SizeDelta() const { return sizeDelta_; }
  // These keep the anchored position.
  void SetAnchorMin(Vec2 anchor);
  void SetAnchorMax(Vec2 anchor);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 pivot);
  void SetSizeDelta(Vec2 sizeDelta);
  // Sets the size delta that gives this size in the current parent.
  void SetSize(Vec2 size);

  // Position of the pivot relative to the anchor reference point, in parent layout pixels.
  Vec2 AnchoredPosition() const override;
  void SetAnchoredPosition(Vec2 position) override;

  // Size in layout pixels: the anchors' share of the parent's size plus the size delta.
  Vec2 Size() const;
  // The rectangle in the node's own space: its pivot is the origin.
  Rect LocalRect() const;
  // Corners in world space (screen pixels for screen layers): bottom left, top left, top right, bottom right.
  std::array<Vec3, 4> WorldCorners() const;
  // The screen rectangle that holds the world corners.
  Rect PixelRect() const;

  // Follows a change of the parent's rectangle (called every frame by the UI system).
  void Sync();
  // Looks up this node's and its parent's UI components again after a change of either.
  void Link() const;

  std::string_view TypeName() const override { return "UiRect"; }
  static void Describe(FieldTable<UiRect>& fields);

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  Vec2 Reference() const;
  // This object's layer when it is a root layer (its rect then follows the screen).
  const class UiCanvas* RootLayerHere() const;
  // The parent's rectangle in its own space (empty without a UI parent).
  Rect ParentRect() const;
  void Changed();
  void Place(Vec2 anchoredPosition);

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  Vec2 startPosition_{0, 0};  // the anchored position written in scene data

  // The anchor reference point the local position was last placed against, and in which parent.
  mutable Vec2 reference_{0, 0};
  mutable const GameObject* referenceParent_ = nullptr;

  mutable UiSystem* ui_ = nullptr;
  mutable std::uint64_t linkGeneration_ = 0;
  mutable const GameObject* linkParent_ = nullptr;
  mutable const UiSystem::Node* ownNode_ = nullptr;
  mutable const UiSystem::Node* parentNode_ = nullptr;
  mutable std::uint64_t rectVersion_ = 0;
  mutable Rect localRect_;
  mutable Rect measuredIn_{-1, -1, -1, -1};
};

// The rectangle of a UI node in its own space: its UiRect's, a root layer's screen rectangle, else empty.
Rect UiLocalRectOf(const GameObject& object);

// Whether a screen point lies in the quad of four projected corners (any winding).
bool UiQuadContains(const std::array<Vec3, 4>& corners, Vec2 point);

}  // namespace rulo
