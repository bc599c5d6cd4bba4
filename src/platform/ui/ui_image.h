// An image: a sprite from content (or plain colour), stretched, nine-sliced or filled.
#pragma once

#include <vector>

#include "platform/render/render.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_graphic.h"

namespace rulo {

enum class UiImageType { Simple, Sliced, Filled };
enum class UiFillMethod { Horizontal, Vertical, Radial360 };
// Where the fill starts: horizontal fills from the left unless Right, vertical from the bottom unless
// Top; a radial fill starts at the named side of its centre.
enum class UiFillOrigin { Bottom, Right, Top, Left };

// Nine-slice borders in sprite pixels.
struct UiBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool operator==(const UiBorder&) const = default;
};

template <>
struct FieldCodec<UiBorder> {
  static Deferred<UiBorder> Read(const Json& json, ParseContext& context);
};

class UiImage : public UiGraphic {
 public:
  Sprite sprite;  // no texture: plain colour
  UiImageType type = UiImageType::Simple;
  UiBorder border;  // Sliced: the corners keep their size, the edges and the middle stretch
  UiFillMethod fillMethod = UiFillMethod::Horizontal;
  UiFillOrigin fillOrigin = UiFillOrigin::Left;
  bool fillClockwise = true;  // Radial360

  // Kept within [0, 1] (not-a-number reads as 0).
  float FillAmount() const;
  void SetFillAmount(float amount);

  // A corner of the triangles in the image's own space.
  struct Point {
    Vec2 position;
    Vec2 uv;
  };
  // The triangles (three points each) of the image's shape in its own space.
  void BuildShape(std::vector<Point>& triangles) const;

  void Draw(UiDrawList& list, float groupAlpha) override;

  std::string_view TypeName() const override { return "UiImage"; }
  static void Describe(FieldTable<UiImage>& fields);

 private:
  float fillAmount_ = 1;
};

}  // namespace rulo
