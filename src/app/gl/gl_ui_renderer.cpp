/*
 * Turns the UI draw list into OpenGL draws over whatever the bound framebuffer already holds.
 * Create links the programs and ties the vertex layout to one buffer; after that, both Draw
 * overloads lead to DrawList, which has the list built, sends its vertices in one go and issues
 * one draw per batch. The glyph atlas is uploaded only when needed, and image textures come from
 * the resource cache. WarmUp runs the picture programs ahead of time through the same vertex array
 * and buffer. All of it needs the context that Create ran on to be current.
 */
#include "app/gl/gl_ui_renderer.h"

#include <cstddef>

#include "app/gl/gl_shaders.h"
#include "platform/text/text.h"
#include "platform/ui/ui_system.h"

namespace rulo::app {
namespace {

// Shared by the three programs, so one vertex layout serves them all. Positions are frame pixels
// with y = 0 at the bottom: with uScreen.x = 540, x = 270 gives 270 / 540 * 2 - 1 = 0, the middle
// of the viewport.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aWeight;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vWeight;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWeight = aWeight;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texel is multiplied by the vertex colour, so a white texel leaves the plain colour, which is
// how a batch without a texture is filled.
constexpr const char* kImageFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vWeight;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// 0.5 is the glyph's edge in the atlas; bold moves the edge outwards. The smoothing spans about one
// screen pixel whatever the scale, which keeps a grown label sharp.
constexpr const char* kTextFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vWeight;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  float d = texture(uAtlas, vUv).r;
  float w = max(fwidth(d) * 0.7, 1e-4);
  float edge = 0.5 - vWeight;
  float coverage = smoothstep(edge - w, edge + w, d);
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

}  // namespace

// Each failure returns at once with the linker's `error`; the destructor then frees whatever had
// been made so far. Plain `new` is used because the constructor is private and std::make_unique
// cannot reach it.
std::unique_ptr<GlUiRenderer> GlUiRenderer::Create(std::string& error) {
  std::unique_ptr<GlUiRenderer> r(new GlUiRenderer);
  r->imageProgram_ = LinkProgram(kUiVertex, kImageFragment, "UI image", error);
  if (!r->imageProgram_) return nullptr;
  r->textProgram_ = LinkProgram(kUiVertex, kTextFragment, "UI text", error);
  if (!r->textProgram_) return nullptr;
  r->countProgram_ = LinkProgram(kUiVertex, CountingFragmentSource(), "UI counting", error);
  if (!r->countProgram_) return nullptr;
  r->countScreen_ = glGetUniformLocation(r->countProgram_, "uScreen");
  r->imageScreen_ = glGetUniformLocation(r->imageProgram_, "uScreen");
  r->imageTexture_ = glGetUniformLocation(r->imageProgram_, "uTexture");
  r->textScreen_ = glGetUniformLocation(r->textProgram_, "uScreen");
  r->textAtlas_ = glGetUniformLocation(r->textProgram_, "uAtlas");
  glGenVertexArrays(1, &r->vao_);
  glGenBuffers(1, &r->buffer_);
  glBindVertexArray(r->vao_);
  // Must be bound before the attribute pointers are set: each glVertexAttribPointer stores the
  // current array buffer in the vertex array. Later reallocations keep the same buffer name, so
  // the layout never has to be set again.
  glBindBuffer(GL_ARRAY_BUFFER, r->buffer_);
  constexpr GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, weight)));
  glBindVertexArray(0);
  glGenTextures(1, &r->atlas_);
  return r;
}

// Zero names are skipped because a failed Create destroys a half-built object. The context must
// still be current here.
GlUiRenderer::~GlUiRenderer() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  if (atlas_) glDeleteTextures(1, &atlas_);
  if (imageProgram_) glDeleteProgram(imageProgram_);
  if (textProgram_) glDeleteProgram(textProgram_);
  if (countProgram_) glDeleteProgram(countProgram_);
}

void GlUiRenderer::UploadAtlas(Engine& engine) {
  const GlyphAtlas& atlas = engine.Service<TextService>().Atlas();
  if (atlas.version == atlasVersion_ && atlas.width == atlasWidth_ && atlas.height == atlasHeight_) return;
  const std::size_t needed = static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height);
  // Returning before the version is recorded leaves the atlas marked as stale, so the next call
  // tries again.
  if (atlas.width <= 0 || atlas.height <= 0 || atlas.pixels.size() < needed) return;
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Rows are tightly packed single bytes. With the default alignment of 4, a 510-pixel row would
  // be read as 512 bytes and the glyphs would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  atlasVersion_ = atlas.version;
  atlasWidth_ = atlas.width;
  atlasHeight_ = atlas.height;
  ++atlasUploads_;
  counts_.textureBytes += needed;
}

void GlUiRenderer::WarmUp(Engine& engine, const std::vector<std::shared_ptr<Texture>>& pictures,
                          GlResourceCache& resources) {
  UploadAtlas(engine);
  // With a screen of 1 x 1 these corners land at (-1, -1), (7, -1) and (-1, 7) in clip space,
  // which covers the whole viewport, so the fragment shader really runs. The 1 x 1 viewport keeps
  // that to a single pixel.
  const UiVertex triangle[3] = {{{0, 0}, {0, 0}, {1, 1, 1, 1}, 0},
                                {{4, 0}, {1, 0}, {1, 1, 1, 1}, 0},
                                {{0, 4}, {0, 1}, {1, 1, 1, 1}, 0}};
  glViewport(0, 0, 1, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  BlendAlpha(WriteMode::Picture);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (bufferBytes_ < sizeof(triangle)) {
    bufferBytes_ = sizeof(triangle);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(triangle), triangle);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(textProgram_);
  glUniform2f(textScreen_, 1, 1);
  glUniform1i(textAtlas_, 0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glUseProgram(imageProgram_);
  glUniform2f(imageScreen_, 1, 1);
  glUniform1i(imageTexture_, 0);
  glBindTexture(GL_TEXTURE_2D, resources.White());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  for (const std::shared_ptr<Texture>& picture : pictures) {
    // Asking the cache uploads the picture if needed, and drawing with it makes the driver use it
    // now rather than in a visible frame.
    glBindTexture(GL_TEXTURE_2D, resources.Texture(picture));
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindVertexArray(0);
  BlendOpaque(WriteMode::Picture);
  glDepthMask(GL_TRUE);
}

void GlUiRenderer::Draw(Engine& engine, int width, int height, GlResourceCache& resources, WriteMode mode) {
  Draw(engine, width, height, {0, 0, width, height}, resources, mode);
}

void GlUiRenderer::Draw(Engine& engine, int width, int height, const PresentRect& viewport, GlResourceCache& resources,
                        WriteMode mode) {
  // Counting draws the frame a second time; the run's counts keep the first.
  const RenderCounts kept = counts_;
  DrawList(engine, width, height, viewport, resources, mode);
  if (mode == WriteMode::Count) counts_ = kept;
}

void GlUiRenderer::DrawList(Engine& engine, int width, int height, const PresentRect& viewport,
                            GlResourceCache& resources, WriteMode mode) {
  UiSystem* ui = engine.FindService<UiSystem>();
  // A zero frame size would also divide by zero in the vertex shader.
  if (!ui || width <= 0 || height <= 0 || viewport.width <= 0 || viewport.height <= 0) return;
  ui->BuildDrawList(list_);
  if (list_.vertices.empty()) return;
  bool hasText = false;
  for (const UiBatch& b : list_.batches) hasText = hasText || b.kind == UiBatchKind::Text;
  if (hasText) UploadAtlas(engine);

  // The list stays in width x height units while the viewport sets the real pixels: in a 540-wide
  // frame shown 1080 wide, x = 270 lands 540 pixels from the viewport's left edge.
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  BlendAlpha(mode);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const std::size_t bytes = list_.vertices.size() * sizeof(UiVertex);
  // Grows to twice the need and never shrinks: 6000 bytes allocate 12000, so a later list of 10000
  // reuses the storage.
  if (bytes > bufferBytes_) {
    bufferBytes_ = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferBytes_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list_.vertices.data());
  counts_.uiBytes += bytes;
  glActiveTexture(GL_TEXTURE0);
  // Depth testing is off, so list order alone decides what covers what; batches must not be
  // reordered by program or texture.
  for (const UiBatch& batch : list_.batches) {
    if (batch.count == 0) continue;
    if (batch.kind == UiBatchKind::Text && !atlasVersion_ && !atlasWidth_) continue;  // no glyphs yet
    // Needs no texture, as the fragments are counted, not shaded.
    if (mode == WriteMode::Count) {
      glUseProgram(countProgram_);
      glUniform2f(countScreen_, static_cast<float>(width), static_cast<float>(height));
    } else if (batch.kind == UiBatchKind::Text) {
      glUseProgram(textProgram_);
      glUniform2f(textScreen_, static_cast<float>(width), static_cast<float>(height));
      glUniform1i(textAtlas_, 0);
      glBindTexture(GL_TEXTURE_2D, atlas_);
      ++counts_.programBinds;
      ++counts_.textureBinds;
    } else {
      glUseProgram(imageProgram_);
      glUniform2f(imageScreen_, static_cast<float>(width), static_cast<float>(height));
      glUniform1i(imageTexture_, 0);
      // The cache call is evaluated before the bind, so an upload it makes cannot leave another
      // texture bound for this draw.
      glBindTexture(GL_TEXTURE_2D, resources.Texture(batch.texture));
      ++counts_.programBinds;
      ++counts_.textureBinds;
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    ++counts_.drawCalls;
    // batch.count is in vertices: a quad of 6 adds 2 triangles.
    counts_.triangles += batch.count / 3;
  }
  glBindVertexArray(0);
  BlendOpaque(mode);
  // Depth writes must come back on, since glClear of the depth buffer obeys this mask too. Depth
  // testing and face culling stay off, so a 3D pass that follows has to enable them itself.
  glDepthMask(GL_TRUE);
}

}  // namespace rulo::app
