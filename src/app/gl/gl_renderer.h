// The OpenGL 3.3 renderer. It reads the scene every frame and draws what it finds: every shown
// camera in depth order, the enabled mesh and sprite renderers of shown objects on the layers the
// camera sees, lit by the first shown light, then the UI above it all. Game code never calls it.
#pragma once

#include <memory>
#include <string>

#include "app/gl/gl_offscreen.h"
#include "app/gl/gl_resource_cache.h"
#include "app/gl/gl_shaders.h"
#include "app/gl/gl_ui_renderer.h"
#include "app/shared/screenshot.h"
#include "platform/base/engine.h"

namespace rulo::app {

class GlRenderer {
 public:
  // Needs a current OpenGL 3.3 core context. On failure returns nothing and sets `error` to one line.
  static std::unique_ptr<GlRenderer> Create(std::string& error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the engine's scene in its frames' rendering phase, into the bound framebuffer at the
  // engine's Screen size, until detached or destroyed.
  void Attach(Engine& engine);
  void Detach();
  // The size of the window's framebuffer. When the engine renders at another size, frames are drawn
  // offscreen and scaled into the window, aspect kept.
  void SetPresentSize(int width, int height);

  // One picture of the scene into the bound framebuffer, width x height pixels.
  void Render(Engine& engine, int width, int height);
  // Renders offscreen as a window of that size would show it (the engine's Screen takes the size,
  // as the frontend would set it) and reads the picture back.
  Image RenderToImage(Engine& engine, int width, int height);

  const GlResourceCache& Resources() const { return resources_; }
  const GlUiRenderer& Ui() const { return *ui_; }
  // Everything drawn, bound and uploaded so far, the UI's included.
  RenderCounts Counts() const;

 private:
  GlRenderer() = default;
  struct Frame;
  void DrawCamera(Frame& frame, const Camera& camera, bool first);
  void RenderAttached(Engine& engine);

  MeshProgram meshProgram_;
  SpriteProgram spriteProgram_;
  GLuint quadVao_ = 0, quadBuffer_ = 0;
  GlResourceCache resources_;
  std::unique_ptr<GlUiRenderer> ui_;
  Engine* attached_ = nullptr;
  int hook_ = 0;
  int presentWidth_ = 0, presentHeight_ = 0;
  GlOffscreen scaled_;
  RenderCounts sceneCounts_;  // the 3D scene's draws and binds
};

}  // namespace rulo::app
