// The UI's draw list: triangles in screen pixels, in draw order, in batches of one texture and one
// kind. Built without any GPU by the UI system; the window frontend uploads and draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

struct UiVertex {
  Vec2 position;  // screen pixels, origin bottom left
  Vec2 uv;
  Color color;
  float weight = 0;  // text: added to the glyph edge threshold (bold)
};

enum class UiBatchKind { Image, Text };

struct UiBatch {
  UiBatchKind kind = UiBatchKind::Image;
  std::shared_ptr<Texture> texture;  // Image: none draws plain colour; Text: the glyph atlas
  std::uint32_t first = 0;           // first vertex
  std::uint32_t count = 0;           // vertices, three per triangle
};

class UiDrawList {
 public:
  void Clear() {
    vertices.clear();
    batches.clear();
  }
  // Starts a new batch unless the last one has the same kind and texture.
  void Begin(UiBatchKind kind, const std::shared_ptr<Texture>& texture);
  void Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c);
  // Two triangles a-b-c and a-c-d.
  void Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d);

  std::vector<UiVertex> vertices;
  std::vector<UiBatch> batches;
};

}  // namespace rulo
