// UI layers (canvases) and their scaler.
//
// A root layer (a UiCanvas with no layer above it) covers the screen: it places its object at the
// screen's centre and scales it by its CanvasScalar, so its children lay out in reference pixels
// (720 x 1280) and their world positions are screen pixels. A nested layer draws inline with its
// parent unless it overrides the draw order; layers draw above the 3D scene in ascending draw order
// (ties: creation order), each in sibling order, depth first.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/data/scene_data.h"

namespace rulo {

class CanvasScalar;
enum class UiScaleMode;
enum class UiScreenMatchMode;

class UiCanvas : public Component {
 public:
  // A nested layer with its own draw order, set apart from the inherited one.
  bool overrideSorting = false;
  int sortingOrder = 0;

  // No UI layer above this one.
  bool IsRoot() const;
  // The layer that decides this one's place in the draw order: itself when root or overriding.
  bool IsSortingRoot() const { return IsRoot() || overrideSorting; }
  // Reference pixels to screen pixels (1 for a root layer without a scaler).
  float ScaleFactor() const;
  // A root layer's size in its own (reference) pixels: the screen divided by the scale factor.
  Vec2 Size() const;
  // The screen rectangle the layer covers, in screen pixels.
  Rect PixelRect() const;
  // Places a root layer on the screen as it is now (the UI system does this every frame).
  void Apply();

  std::string_view TypeName() const override { return "UiCanvas"; }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  // The factor last computed and what it was computed from.
  struct Scaled {
    Vec2 screen{-1, -1};
    UiScaleMode mode{};
    UiScreenMatchMode matchMode{};
    Vec2 reference{0, 0};
    float match = 0, factor = 0, scale = 1;
  };
  mutable Handle<CanvasScalar> scalar_;
  mutable class UiSystem* ui_ = nullptr;
  mutable Scaled scaledFor_;
};

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class UiScreenMatchMode { MatchWidthOrHeight, Expand };

// Maps the reference layout to the screen. With ScaleWithScreenSize the factor moves from the width's
// ratio (match 0) to the height's (match 1) on a log scale, so a 720 x 1280 layout fills a 540 x 960
// screen at 0.75 and a 1080 x 1920 one at 1.5 whatever the match. Expand takes the smaller of the two
// ratios instead: the whole reference layout fits on every screen shape, the layer growing beyond it along
// the longer side, so controls apart in the reference stay whole and apart on narrow and wide screens.
class CanvasScalar : public Component {
 public:
  UiScaleMode uiScaleMode = UiScaleMode::ScaleWithScreenSize;
  UiScreenMatchMode screenMatchMode = UiScreenMatchMode::MatchWidthOrHeight;
  Vec2 referenceResolution{720, 1280};
  float matchWidthOrHeight = 0;  // 0: width, 1: height
  float scaleFactor = 1;         // ConstantPixelSize

  float ScaleFor(Vec2 screen) const;

  std::string_view TypeName() const override { return "CanvasScalar"; }
};

}  // namespace rulo
