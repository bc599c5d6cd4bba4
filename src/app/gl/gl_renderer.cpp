#include "app/gl/gl_renderer.h"
#include "app/gl/gl_read_back.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/base/log.h"
#include "platform/render/render.h"

namespace rulo::app {

namespace {

struct SceneLight {
  Vec3 direction{0, 0, -1};  // the way the light travels
  Vec3 color{0, 0, 0};       // no light: ambient only
  Vec3 ambient{0.35f, 0.35f, 0.35f};
};

// Something drawn with blending, after the opaque geometry: a sprite or a transparent sub-mesh.
struct BlendedDraw {
  int sortingOrder = 0;
  float distance = 0;
  std::size_t sequence = 0;
  const SpriteRenderer* sprite = nullptr;
  const MeshRenderer* mesh = nullptr;
  std::size_t subMesh = 0;
};

bool LayerVisible(const GameObject& object, const Camera& camera) {
  const int layer = object.Layer();
  return layer >= 0 && layer < 32 && (camera.cullingMask & (1u << layer)) != 0;
}

glm::mat3 NormalMatrix(const Mat4& model) {
  const glm::mat3 linear(model);
  // A zero scale has no inverse; its triangles have no area anyway.
  if (std::abs(glm::determinant(linear)) < 1e-12f) return linear;
  return glm::transpose(glm::inverse(linear));
}

template <class T>
std::vector<T*> ShownComponents(const Engine& engine) {
  std::vector<T*> found;
  for (GameObject* root : engine.Roots())
    for (T* c : root->GetComponentsInChildren<T>())
      if (c->IsActiveAndEnabled()) found.push_back(c);
  return found;
}

SceneLight FirstLight(const Engine& engine) {
  SceneLight light;
  const std::vector<Light*> lights = ShownComponents<Light>(engine);
  if (lights.empty()) return light;
  const Light& l = *lights.front();
  const Vec3 direction = l.Object().TransformDirection({0, 0, -1});
  if (glm::length(direction) > 0) light.direction = glm::normalize(direction);
  light.color = Vec3(l.color.r, l.color.g, l.color.b) * l.intensity;
  light.ambient = Vec3(l.ambient.r, l.ambient.g, l.ambient.b);
  return light;
}

}  // namespace

struct GlRenderer::Frame {
  int width = 0;
  int height = 0;
  SceneLight light;
  std::vector<MeshRenderer*> meshes;
  std::vector<SpriteRenderer*> sprites;
};

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> renderer(new GlRenderer);
  renderer->meshProgram_ = BuildMeshProgram(error);
  if (!renderer->meshProgram_.id) return nullptr;
  renderer->spriteProgram_ = BuildSpriteProgram(error);
  if (!renderer->spriteProgram_.id) return nullptr;
  renderer->ui_ = GlUiRenderer::Create(error);
  if (!renderer->ui_) return nullptr;
  const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &renderer->quadVao_);
  glGenBuffers(1, &renderer->quadBuffer_);
  glBindVertexArray(renderer->quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, renderer->quadBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
  return renderer;
}

GlRenderer::~GlRenderer() {
  Detach();
  if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
  if (quadBuffer_) glDeleteBuffers(1, &quadBuffer_);
  if (meshProgram_.id) glDeleteProgram(meshProgram_.id);
  if (spriteProgram_.id) glDeleteProgram(spriteProgram_.id);
}

void GlRenderer::Attach(Engine& engine) {
  Detach();
  attached_ = &engine;
  hook_ = engine.AddFrameHook(FramePhase::Render, 0, [this, &engine] { RenderAttached(engine); });
}

void GlRenderer::SetPresentSize(int width, int height) {
  presentWidth_ = width;
  presentHeight_ = height;
}

void GlRenderer::RenderAttached(Engine& engine) {
  const ScreenState& screen = engine.Screen();
  const bool sameSize = presentWidth_ <= 0 || (screen.width == presentWidth_ && screen.height == presentHeight_);
  if (sameSize || !scaled_.Resize(screen.width, screen.height)) {
    Render(engine, screen.width, screen.height);
    return;
  }
  scaled_.Bind();
  Render(engine, screen.width, screen.height);
  scaled_.PresentTo(Letterbox(presentWidth_, presentHeight_, screen.width, screen.height), presentWidth_,
                    presentHeight_);
}

void GlRenderer::Detach() {
  if (attached_) attached_->RemoveFrameHook(hook_);
  attached_ = nullptr;
  hook_ = 0;
}

void GlRenderer::Render(Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.light = FirstLight(engine);
  frame.meshes = ShownComponents<MeshRenderer>(engine);
  frame.sprites = ShownComponents<SpriteRenderer>(engine);

  std::vector<Camera*> cameras = ShownComponents<Camera>(engine);
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (std::size_t i = 0; i < cameras.size(); ++i) DrawCamera(frame, *cameras[i], i == 0);
  glBindVertexArray(0);
  // The UI lies over every camera's picture.
  const auto uiStart = std::chrono::steady_clock::now();
  ui_->Draw(engine, width, height, resources_);
  sceneCounts_.uiSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - uiStart).count();
  resources_.DropUnused();
}

RenderCounts GlRenderer::Counts() const {
  RenderCounts counts = sceneCounts_;
  counts += ui_->Counts();
  counts.meshBytes += resources_.Stats().meshBytes;
  counts.textureBytes += resources_.Stats().textureBytes;
  return counts;
}

void GlRenderer::DrawCamera(Frame& frame, const Camera& camera, bool first) {
  // The first camera clears the picture; later ones draw over it, on a fresh depth buffer.
  if (first) {
    glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 1.001f);
  const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
  const float fieldOfView = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  const Mat4 projection = glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
  const Mat4 viewProjection = projection * camera.ViewMatrix();
  const Vec3 eye = camera.Object().Position();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glActiveTexture(GL_TEXTURE0);

  glUseProgram(meshProgram_.id);
  ++sceneCounts_.programBinds;
  glUniformMatrix4fv(meshProgram_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(meshProgram_.lightDirection, 1, glm::value_ptr(frame.light.direction));
  glUniform3fv(meshProgram_.lightColor, 1, glm::value_ptr(frame.light.color));
  glUniform3fv(meshProgram_.ambient, 1, glm::value_ptr(frame.light.ambient));
  glUniform1i(meshProgram_.texture, 0);

  auto drawSubMesh = [&](const MeshRenderer& renderer, std::size_t s) {
    const Material& material = *renderer.materials[s];
    const auto& mesh = renderer.GetComponent<MeshFilter>()->mesh;
    const GlMesh& gl = resources_.Mesh(mesh);
    if (s >= gl.subMeshes.size() || gl.subMeshes[s].count == 0) return;
    const Mat4 model = renderer.Object().LocalToWorld();
    const glm::mat3 normalMatrix = NormalMatrix(model);
    material.doubleSided ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
    glUniformMatrix4fv(meshProgram_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(meshProgram_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(meshProgram_.color, material.color.r, material.color.g, material.color.b, material.color.a);
    glUniform1i(meshProgram_.lit, material.lit ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, resources_.Texture(material.texture));
    glBindVertexArray(gl.vao);
    glDrawElements(GL_TRIANGLES, gl.subMeshes[s].count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gl.subMeshes[s].offset) * 4));
    ++sceneCounts_.textureBinds;
    ++sceneCounts_.drawCalls;
    sceneCounts_.triangles += static_cast<std::uint64_t>(gl.subMeshes[s].count) / 3;
  };

  std::vector<BlendedDraw> blended;
  auto distanceTo = [&](const GameObject& o) { return glm::length(o.Position() - eye); };

  // Opaque geometry first, with depth writes; transparent sub-meshes wait for the blended pass.
  for (const MeshRenderer* renderer : frame.meshes) {
    if (!LayerVisible(renderer->Object(), camera)) continue;
    const MeshFilter* filter = renderer->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) continue;
    // One material per sub-mesh; sub-meshes without one are not drawn.
    const std::size_t count = std::min(filter->mesh->subMeshes.size(), renderer->materials.size());
    for (std::size_t s = 0; s < count; ++s) {
      if (!renderer->materials[s]) continue;
      if (renderer->materials[s]->transparent)
        blended.push_back({0, distanceTo(renderer->Object()), blended.size(), nullptr, renderer, s});
      else
        drawSubMesh(*renderer, s);
    }
  }

  for (const SpriteRenderer* sprite : frame.sprites) {
    if (!LayerVisible(sprite->Object(), camera) || !sprite->sprite.texture) continue;
    blended.push_back({sprite->sortingOrder, distanceTo(sprite->Object()), blended.size(), sprite, nullptr, 0});
  }
  // Lower sorting orders first; within one, farther first so that nearer ones blend over them.
  std::sort(blended.begin(), blended.end(), [](const BlendedDraw& a, const BlendedDraw& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const BlendedDraw& draw : blended) {
    if (draw.mesh) {
      glUseProgram(meshProgram_.id);
      ++sceneCounts_.programBinds;
      drawSubMesh(*draw.mesh, draw.subMesh);
      continue;
    }
    const SpriteRenderer& renderer = *draw.sprite;
    const Sprite& sprite = renderer.sprite;
    const Rect local = sprite.LocalRect();
    const Rect pixels = sprite.PixelRect();
    const float tw = static_cast<float>(std::max(sprite.texture->width, 1));
    const float th = static_cast<float>(std::max(sprite.texture->height, 1));
    const Mat4 mvp = viewProjection * renderer.Object().LocalToWorld();
    glUseProgram(spriteProgram_.id);
    ++sceneCounts_.programBinds;
    glDisable(GL_CULL_FACE);  // a sprite shows from both sides
    glUniformMatrix4fv(spriteProgram_.modelViewProjection, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform4f(spriteProgram_.rect, local.x, local.y, local.width, local.height);
    glUniform4f(spriteProgram_.uvRect, pixels.x / tw, pixels.y / th, pixels.width / tw, pixels.height / th);
    glUniform4f(spriteProgram_.color, renderer.color.r, renderer.color.g, renderer.color.b, renderer.color.a);
    glUniform1i(spriteProgram_.texture, 0);
    glBindTexture(GL_TEXTURE_2D, resources_.Texture(sprite.texture));
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++sceneCounts_.textureBinds;
    ++sceneCounts_.drawCalls;
    sceneCounts_.triangles += 2;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

Image GlRenderer::RenderToImage(Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  engine.Screen().width = width;
  engine.Screen().height = height;
  GlOffscreen target;
  Image image;
  if (target.Resize(width, height)) {
    target.Bind();
    Render(engine, width, height);
    image = ReadFramebuffer(width, height);
  } else {
    LogError("cannot render offscreen at " + std::to_string(width) + "x" + std::to_string(height));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return image;
}

}  // namespace rulo::app
