// Draws the UI's draw list above the 3D scene: images with their textures, text from the glyph atlas
// (an R8 texture uploaded again whenever the atlas's version changes) through a signed-distance shader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/gl/gl_api.h"

#include "app/gl/gl_resource_cache.h"
#include "app/gl/gl_write_mode.h"
#include "app/shared/letterbox.h"
#include "app/shared/render_counts.h"
#include "platform/base/engine.h"
#include "platform/ui/ui_draw_list.h"

namespace rulo::app {

class GlUiRenderer {
 public:
  // Needs a current OpenGL 3.3 core context; nothing and `error` set to one line on failure.
  static std::unique_ptr<GlUiRenderer> Create(std::string& error);
  ~GlUiRenderer();
  GlUiRenderer(const GlUiRenderer&) = delete;
  GlUiRenderer& operator=(const GlUiRenderer&) = delete;

  // Lays out the engine's UI and draws it over what the bound framebuffer holds (width x height pixels).
  // Does nothing when the engine has no UI. Counting draws every batch with the counting program.
  void Draw(Engine& engine, int width, int height, GlResourceCache& resources, WriteMode mode = WriteMode::Picture);
  // The UI of a width x height frame drawn into the viewport rectangle of the bound framebuffer: at the
  // viewport's own resolution, so a frame rendered smaller than the screen keeps a sharp HUD.
  void Draw(Engine& engine, int width, int height, const PresentRect& viewport, GlResourceCache& resources,
            WriteMode mode = WriteMode::Picture);

  // Sends these pictures and the glyph atlas to the GPU and draws one triangle with each program into
  // the bound framebuffer, so the first frame that shows them compiles and uploads nothing.
  void WarmUp(Engine& engine, const std::vector<std::shared_ptr<Texture>>& pictures, GlResourceCache& resources);

  std::uint64_t AtlasUploads() const { return atlasUploads_; }
  // Another engine's atlas comes next: its versions count from the start again, so an equal one proves nothing.
  void ForgetAtlas() { atlasVersion_ = 0, atlasWidth_ = 0, atlasHeight_ = 0; }
  // Its draws, binds and uploads so far (the images' textures count in the resource cache).
  const RenderCounts& Counts() const { return counts_; }
  const UiDrawList& LastList() const { return list_; }

 private:
  GlUiRenderer() = default;
  void UploadAtlas(Engine& engine);
  void DrawList(Engine& engine, int width, int height, const PresentRect& viewport, GlResourceCache& resources,
                WriteMode mode);

  GLuint imageProgram_ = 0, textProgram_ = 0, countProgram_ = 0;
  GLint imageScreen_ = -1, imageTexture_ = -1, textScreen_ = -1, textAtlas_ = -1, countScreen_ = -1;
  GLuint vao_ = 0, buffer_ = 0, atlas_ = 0;
  std::size_t bufferBytes_ = 0;
  std::uint64_t atlasVersion_ = 0;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::uint64_t atlasUploads_ = 0;
  UiDrawList list_;
  RenderCounts counts_;
};

}  // namespace rulo::app
