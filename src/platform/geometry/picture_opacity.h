// Whether a rect of a picture has any pixel that is not fully opaque, worked out once per picture:
// the first question scans the picture's rows, later ones (every roll of a retried level, every
// cut of the same picture) read the rows' answers. Kept per engine, for as long as the picture
// lives and keeps its version.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"

namespace rulo {

class PictureOpacity {
 public:
  explicit PictureOpacity(Engine&) {}
  // Any alpha below 255 within the texture's pixels that the rect touches.
  bool HasTransparency(const std::shared_ptr<Texture>& texture, const Rect& pixels);

 private:
  struct Rows {
    std::weak_ptr<Texture> texture;
    std::uint64_t version = 0;
    int width = 0, height = 0;
    std::vector<char> opaque;  // per row: every pixel's alpha is 255
  };
  const Rows& RowsOf(const std::shared_ptr<Texture>& texture);
  std::unordered_map<const Texture*, Rows> rows_;
};

}  // namespace rulo
