/*
 * Owns a framebuffer with colour and depth-stencil renderbuffers, recreated when the size changes.
 * The order of use is Resize, Bind, draw, then PresentTo or a read-back. A GL context must be
 * current for these calls and for destruction.
 */
#include "app/gl/gl_offscreen.h"

namespace rulo::app {

GlOffscreen::~GlOffscreen() { Release(); }

void GlOffscreen::Release() {
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = color_ = depth_ = 0;
  width_ = height_ = 0;
  complete_ = false;
}

bool GlOffscreen::Resize(int width, int height) {
  // A refused size is remembered too: asking for it again returns false without another attempt.
  if (width == width_ && height == height_ && framebuffer_) return complete_;
  Release();
  width_ = width;
  height_ = height;
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // With stencil: the renderer marks there what a later camera covers.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Resize leaves the window's framebuffer bound, so Bind has to follow before drawing into this
  // target.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete_;
}

void GlOffscreen::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

void GlOffscreen::PresentTo(const PresentRect& rect, int windowWidth, int windowHeight) const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The clear covers the whole window, so what the picture does not reach stays black.
  glViewport(0, 0, windowWidth, windowHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Only the read binding changes; drawing still goes to the window. The blit copies colour alone,
  // since GL allows linear filtering for no depth or stencil data.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBlitFramebuffer(0, 0, width_, height_, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace rulo::app
