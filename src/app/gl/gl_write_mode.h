// How the renderer's fragments land: shaded and blended into the picture, or counted one per write
// for the overdraw view (every program outputs one step of red, added up by the blender).
#pragma once

#include "app/gl/gl_api.h"

namespace rulo::app {

enum class WriteMode { Picture, Count };

// Opaque draws: no blending in the picture; counting always adds.
inline void BlendOpaque(WriteMode mode) {
  if (mode == WriteMode::Count) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
}

// Blended draws: alpha over the picture (alpha kept opaque); counting always adds.
inline void BlendAlpha(WriteMode mode) {
  glEnable(GL_BLEND);
  if (mode == WriteMode::Count)
    glBlendFunc(GL_ONE, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace rulo::app
