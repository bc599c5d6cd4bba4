// The OpenGL 3.3 renderer. It reads the scene every frame and draws what it finds: every shown
// camera in depth order, the enabled mesh and sprite renderers of shown objects on the layers the
// camera sees, lit by the first shown light, then the UI above it all. Game code never calls it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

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
  // Draws the attached engine's scene again as its last frame left it, without running a frame (a
  // restored context shows a paused game).
  void Redraw();
  // The size of the window's framebuffer and where the game frame (the engine's Screen) lands in it. The
  // stage is drawn over the whole framebuffer (offscreen at the frame's scale and stretched when the frame
  // is rendered smaller), the UI inside the frame at the framebuffer's resolution.
  void SetPresent(int width, int height, const PresentRect& frame);
  // The same, with the frame the game chooses for a window of that size (GameFrame).
  void SetPresentSize(int width, int height);

  // One picture of the scene and its UI into the bound framebuffer, width x height pixels.
  void Render(Engine& engine, int width, int height);
  // Renders offscreen as a window of that size would show it (the engine's Screen takes the size,
  // as the frontend would set it) and reads the picture back.
  Image RenderToImage(Engine& engine, int width, int height);
  // The frame drawn again offscreen at the engine's Screen size with every fragment counted instead of
  // shaded: the red channel of each pixel is how many times the scene and the UI wrote it (the clear
  // not counted; 255 at most).
  Image RenderOverdraw(Engine& engine);

  // Under the loading curtain: these pictures uploaded and the UI's programs drawn once offscreen, so the
  // first frame of play does no first use. Nothing on screen changes.
  void WarmUp(Engine& engine, const std::vector<std::shared_ptr<Texture>>& pictures);

  const GlResourceCache& Resources() const { return resources_; }
  const GlUiRenderer& Ui() const { return *ui_; }
  // Everything drawn, bound and uploaded so far, the UI's included.
  RenderCounts Counts() const;

 private:
  GlRenderer() = default;
  struct Frame;
  struct CameraPass;
  struct SortedDraw;
  CameraPass PassFor(const Frame& frame, const Camera& camera) const;
  GLint StencilBits() const;  // of the bound framebuffer
  void MarkCoveredPixels(Frame& frame, const std::vector<Camera*>& cameras);
  void DrawCamera(Frame& frame, const Camera& camera);
  void DrawOpaque(CameraPass& pass, const Frame& frame, std::vector<SortedDraw>& blended);
  bool LitPerFragment(const MeshRenderer& renderer, std::size_t subMesh);
  void DrawBlended(CameraPass& pass, std::vector<SortedDraw>& blended);
  void DrawSubMesh(CameraPass& pass, const MeshRenderer& renderer, std::size_t subMesh);
  void UseDepthRank(CameraPass& pass, int rank);
  void DrawSprite(CameraPass& pass, const SpriteRenderer& renderer);
  // Binds the mesh program of that kind (once per camera its camera-wide uniforms are set).
  const MeshProgram& UseMeshProgram(CameraPass& pass, bool textured, bool lit);
  void UseProgram(CameraPass& pass, GLuint program);
  void RenderAttached(Engine& engine);
  // The cameras' picture, width x height pixels, into the bound framebuffer.
  void RenderScene(Engine& engine, int width, int height);
  void DrawUi(Engine& engine, int width, int height, const PresentRect& viewport);

  // By material kind: textured 1, lit 2.
  std::array<MeshProgram, 4> meshPrograms_;
  MeshProgram meshCounting_;
  SpriteProgram spriteProgram_, spriteCounting_;
  WriteMode mode_ = WriteMode::Picture;
  bool marking_ = false;  // drawing coverage into the stencil only
  GLuint quadVao_ = 0, quadBuffer_ = 0;
  GlResourceCache resources_;
  std::unique_ptr<GlUiRenderer> ui_;
  Engine* attached_ = nullptr;
  int hook_ = 0;
  int presentWidth_ = 0, presentHeight_ = 0;
  GlOffscreen scaled_;
  PresentRect presentFrame_;
  RenderCounts sceneCounts_;  // the 3D scene's draws and binds
};

}  // namespace rulo::app
