// What a player sees of the UI's labels: which are drawn, and where their glyphs land on the screen.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/base/engine.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_rect.h"

namespace rulo::testing {

// How large the node is drawn, through the scales of its parents.
inline float DrawnScale(const GameObject& object) { return glm::length(Vec3(object.LocalToWorld()[0])); }

// The labels under `root` that draw something now: shown, with text, visible colour and a size.
inline std::vector<UiLabel*> DrawnLabels(const GameObject& root) {
  std::vector<UiLabel*> labels;
  for (UiLabel* label : root.GetComponentsInChildren<UiLabel>())
    if (label->IsActiveAndEnabled() && !label->Text().empty() && label->color.a > 0 && DrawnScale(label->Object()) > 0.01f &&
        !label->Mesh().quads.empty())
      labels.push_back(label);
  return labels;
}

// The screen rectangle of a label's glyphs as drawn (each quad less its transparent signed-distance margin).
inline Rect DrawnText(UiLabel& label) {
  const TextMesh& mesh = label.Mesh();
  const Rect local = label.Object().GetComponent<UiRect>()->LocalRect();
  const Mat4 m = label.Object().LocalToWorld();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const GlyphQuad& q : mesh.quads) {
    const Vec2 inset = (q.max - q.min) * 0.2f;
    for (const Vec2 p : {q.min + inset, q.max - inset}) {
      const Vec4 w = m * Vec4(local.x + p.x, local.y + p.y, 0, 1);
      x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

inline bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
         inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

inline bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace rulo::testing
