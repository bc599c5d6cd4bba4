// An offscreen colour and depth-stencil target: pictures rendered at a size other than the window's, and
// screenshots of scenes with no window at all.
#pragma once

#include "app/gl/gl_api.h"

#include "app/shared/letterbox.h"

namespace rulo::app {

class GlOffscreen {
 public:
  GlOffscreen() = default;
  ~GlOffscreen();
  GlOffscreen(const GlOffscreen&) = delete;
  GlOffscreen& operator=(const GlOffscreen&) = delete;

  // Makes the target this size (kept when it already is). False when the driver refuses it.
  bool Resize(int width, int height);
  void Bind() const;
  // Scales the picture into the window's framebuffer at the given rectangle, with black bars around it.
  void PresentTo(const PresentRect& rect, int windowWidth, int windowHeight) const;

 private:
  void Release();
  GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool complete_ = false;
};

}  // namespace rulo::app
