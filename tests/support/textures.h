// Textures made in code for tests.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/render/render.h"

namespace rulo::testing {

// An opaque white texture; `solid`, when given, chooses which pixels keep their alpha.
inline std::shared_ptr<Texture> MakeTexture(int width, int height, const std::function<bool(int, int)>& solid = {}) {
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  texture->rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
  if (solid)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!solid(x, y)) texture->SetPixel(x, y, {1, 1, 1, 0});
  return texture;
}

}  // namespace rulo::testing
