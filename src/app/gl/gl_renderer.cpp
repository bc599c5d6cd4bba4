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

// The opaque pass's order: small near things first, what surrounds the stage last, where the depth test rejects
// most of it before it is shaded. A mesh whose bounds hold the eye (the backdrop the camera stands in) goes after
// all others; otherwise by how far any part of it can reach from the eye (its bounds' centre plus their radius),
// which puts the floor after what stands on it.
struct OpaqueKey {
  int surroundings = 0;  // 1: the mesh's bounds hold the eye
  float reach = 0;
};
OpaqueKey OpaqueOrder(const GameObject& object, const Mesh& mesh, Vec3 eye) {
  const Mat4 model = object.LocalToWorld();
  const Vec3 centre = Vec3(model * Vec4(mesh.bounds.Center(), 1));
  const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  const float reach = glm::length(centre - eye) + glm::length(mesh.bounds.Extents()) * scale;
  if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return {0, reach};  // flattened to nothing
  const Vec3 local = Vec3(glm::inverse(model) * Vec4(eye, 1));
  const bool holdsEye = glm::all(glm::greaterThanEqual(local, mesh.bounds.min)) &&
                        glm::all(glm::lessThanEqual(local, mesh.bounds.max));
  return {holdsEye ? 1 : 0, reach};
}

// The mesh shader's light for a normal: ambient plus Lambert from the light.
Vec3 LightOf(Vec3 normal, const SceneLight& light) {
  const Vec3 n = glm::length(normal) > 1e-6f ? glm::normalize(normal) : Vec3(0, 0, 1);
  return light.ambient + light.color * std::max(glm::dot(n, -light.direction), 0.0f);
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

// A sub-mesh or a sprite in a pass's order: opaque ones by OpaqueOrder (surroundings as sorting order 1, reach
// as distance), blended ones by sorting order and distance.
struct GlRenderer::SortedDraw {
  int sortingOrder = 0;
  float distance = 0;
  std::size_t sequence = 0;
  const SpriteRenderer* sprite = nullptr;
  const MeshRenderer* mesh = nullptr;
  std::size_t subMesh = 0;
};

// One camera's picture: its matrices, the frame's light, which programs it has bound and set up.
struct GlRenderer::CameraPass {
  Mat4 viewProjection{1};
  Vec3 eye{0};
  const Camera* camera = nullptr;
  const SceneLight* light = nullptr;
  GLuint bound = 0;
  int depthRank = 0;  // the polygon offset set for the draws
  std::vector<GLuint> prepared;  // mesh programs whose camera-wide uniforms are set
};

struct GlRenderer::Frame {
  int width = 0;
  int height = 0;
  SceneLight light;
  std::vector<MeshRenderer*> meshes;
  std::vector<SpriteRenderer*> sprites;
};

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> renderer(new GlRenderer);
  for (std::size_t kind = 0; kind < renderer->meshPrograms_.size(); ++kind) {
    renderer->meshPrograms_[kind] = BuildMeshProgram(error, {.textured = (kind & 1) != 0, .lit = (kind & 2) != 0});
    if (!renderer->meshPrograms_[kind].id) return nullptr;
  }
  renderer->meshCounting_ = BuildMeshCountingProgram(error);
  if (!renderer->meshCounting_.id) return nullptr;
  renderer->spriteProgram_ = BuildSpriteProgram(error);
  if (!renderer->spriteProgram_.id) return nullptr;
  renderer->spriteCounting_ = BuildSpriteProgram(error, WriteMode::Count);
  if (!renderer->spriteCounting_.id) return nullptr;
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
  for (const MeshProgram& program : meshPrograms_)
    if (program.id) glDeleteProgram(program.id);
  for (const GLuint program : {meshCounting_.id, spriteProgram_.id, spriteCounting_.id})
    if (program) glDeleteProgram(program);
}

void GlRenderer::Attach(Engine& engine) {
  Detach();
  ui_->ForgetAtlas();
  attached_ = &engine;
  hook_ = engine.AddFrameHook(FramePhase::Render, 0, [this, &engine] { RenderAttached(engine); });
}

void GlRenderer::Redraw() {
  if (attached_) RenderAttached(*attached_);
}

void GlRenderer::SetPresentSize(int width, int height) { SetPresent(width, height, GameFrame(width, height)); }

void GlRenderer::SetPresent(int width, int height, const PresentRect& frame) {
  presentWidth_ = width;
  presentHeight_ = height;
  presentFrame_ = frame;
}

void GlRenderer::RenderAttached(Engine& engine) {
  const ScreenState& screen = engine.Screen();
  const PresentRect& frame = presentFrame_;
  if (presentWidth_ <= 0 || presentHeight_ <= 0 || frame.width <= 0 || frame.height <= 0 || screen.height <= 0) {
    Render(engine, screen.width, screen.height);
    return;
  }
  // The stage fills the whole drawable at the frame's scale: a landscape window's margins show the level's own
  // floor and backdrop, and the frame's part of it is exactly what the frame's camera sees.
  const double frameScale = static_cast<double>(screen.height) / frame.height;
  const int stageWidth = std::max(1, static_cast<int>(std::lround(presentWidth_ * frameScale)));
  const int stageHeight = std::max(1, static_cast<int>(std::lround(presentHeight_ * frameScale)));
  const bool sameSize = stageWidth == presentWidth_ && stageHeight == presentHeight_;
  if (!sameSize && scaled_.Resize(stageWidth, stageHeight)) {
    scaled_.Bind();
    RenderScene(engine, stageWidth, stageHeight);
    scaled_.PresentTo({0, 0, presentWidth_, presentHeight_}, presentWidth_, presentHeight_);
  } else {
    RenderScene(engine, presentWidth_, presentHeight_);
  }
  // The HUD at the drawable's own resolution, inside the frame.
  DrawUi(engine, screen.width, screen.height, frame);
  resources_.DropUnused();
}

void GlRenderer::Detach() {
  if (attached_) attached_->RemoveFrameHook(hook_);
  attached_ = nullptr;
  hook_ = 0;
}

void GlRenderer::Render(Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0) return;
  RenderScene(engine, width, height);
  DrawUi(engine, width, height, {0, 0, width, height});
  resources_.DropUnused();
}

void GlRenderer::DrawUi(Engine& engine, int width, int height, const PresentRect& viewport) {
  const auto uiStart = std::chrono::steady_clock::now();
  ui_->Draw(engine, width, height, viewport, resources_, mode_);
  sceneCounts_.uiSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - uiStart).count();
}

void GlRenderer::RenderScene(Engine& engine, int width, int height) {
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
  glStencilMask(0xFF);
  // The first camera's clear colour (black without a camera); counting starts every pixel at no writes.
  const Color clear = cameras.empty() ? Color{0, 0, 0, 1} : cameras.front()->clearColor;
  mode_ == WriteMode::Count ? glClearColor(0, 0, 0, 0) : glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // One stencil value a camera: with eight bits, up to 256 cameras.
  const bool masked = cameras.size() > 1 && cameras.size() <= 256 && StencilBits() >= 8;
  if (masked) MarkCoveredPixels(frame, cameras);
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    // Later cameras draw over the picture, on a fresh depth buffer.
    if (i > 0) glClear(GL_DEPTH_BUFFER_BIT);
    const bool skipCovered = masked && i + 1 < cameras.size();
    if (skipCovered) {
      // Only where no later camera lays opaque geometry: the pixel's mark is this camera or an earlier one.
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_GEQUAL, static_cast<GLint>(i), 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    DrawCamera(frame, *cameras[i]);
    glDisable(GL_STENCIL_TEST);
  }
  glBindVertexArray(0);
}

void GlRenderer::WarmUp(Engine& engine, const std::vector<std::shared_ptr<Texture>>& pictures) {
  GlOffscreen target;
  if (!target.Resize(1, 1)) return;
  target.Bind();
  ui_->WarmUp(engine, pictures, resources_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderCounts GlRenderer::Counts() const {
  RenderCounts counts = sceneCounts_;
  counts += ui_->Counts();
  counts.meshBytes += resources_.Stats().meshBytes;
  counts.textureBytes += resources_.Stats().textureBytes;
  return counts;
}

GlRenderer::CameraPass GlRenderer::PassFor(const Frame& frame, const Camera& camera) const {
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 1.001f);
  const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
  const float fieldOfView = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  const Mat4 projection = glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
  CameraPass pass;
  pass.viewProjection = projection * camera.ViewMatrix();
  pass.eye = camera.Object().Position();
  pass.camera = &camera;
  pass.light = &frame.light;
  glDisable(GL_POLYGON_OFFSET_FILL);
  return pass;
}

GLint GlRenderer::StencilBits() const {
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  const GLenum attachment = framebuffer ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return 0;
  GLint bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
  return bits;
}

// Every pixel that camera i (from the second on) covers with opaque geometry gets stencil value i, the last
// camera's winning: those pixels end up that camera's, whatever the cameras before it draw there, so they
// need not shade them. Coverage only: no colour, no depth, the cheapest program.
void GlRenderer::MarkCoveredPixels(Frame& frame, const std::vector<Camera*>& cameras) {
  marking_ = true;
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glCullFace(GL_BACK);  // the same faces as the camera's own pass will draw
  glFrontFace(GL_CCW);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  std::vector<SortedDraw> unused;  // their blended draws cover nothing
  for (std::size_t i = 1; i < cameras.size(); ++i) {
    glStencilFunc(GL_ALWAYS, static_cast<GLint>(i), 0xFF);
    CameraPass pass = PassFor(frame, *cameras[i]);
    DrawOpaque(pass, frame, unused);
    unused.clear();
  }
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  marking_ = false;
}

void GlRenderer::DrawCamera(Frame& frame, const Camera& camera) {
  CameraPass pass = PassFor(frame, camera);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  BlendOpaque(mode_);
  glDepthMask(GL_TRUE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glActiveTexture(GL_TEXTURE0);

  std::vector<SortedDraw> blended;
  DrawOpaque(pass, frame, blended);
  for (const SpriteRenderer* sprite : frame.sprites) {
    if (!LayerVisible(sprite->Object(), camera) || !sprite->sprite.texture) continue;
    if (sprite->color.a <= 0) continue;  // faded out: blending it would leave every pixel as it is
    blended.push_back({sprite->sortingOrder, glm::length(sprite->Object().Position() - pass.eye), blended.size(),
                       sprite, nullptr, 0});
  }
  DrawBlended(pass, blended);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Opaque geometry nearest first, with depth writes, so that what lies behind fails the depth test before
// it is shaded; transparent sub-meshes wait for the blended pass.
void GlRenderer::DrawOpaque(CameraPass& pass, const Frame& frame, std::vector<SortedDraw>& blended) {
  std::vector<SortedDraw> opaque;
  for (const MeshRenderer* renderer : frame.meshes) {
    if (!LayerVisible(renderer->Object(), *pass.camera)) continue;
    const MeshFilter* filter = renderer->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) continue;
    const float distance = glm::length(renderer->Object().Position() - pass.eye);
    const OpaqueKey order = OpaqueOrder(renderer->Object(), *filter->mesh, pass.eye);
    // One material per sub-mesh; sub-meshes without one are not drawn.
    const std::size_t count = std::min(filter->mesh->subMeshes.size(), renderer->materials.size());
    for (std::size_t s = 0; s < count; ++s) {
      const Material* material = renderer->materials[s].get();
      if (!material) continue;
      if (!material->transparent)
        opaque.push_back({order.surroundings, order.reach, opaque.size(), nullptr, renderer, s});
      else if (material->color.a > 0)  // a fully faded one would blend to what is there
        blended.push_back({0, distance, blended.size(), nullptr, renderer, s});
    }
  }
  std::stable_sort(opaque.begin(), opaque.end(), [](const SortedDraw& a, const SortedDraw& b) {
    return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.distance < b.distance;
  });
  for (const SortedDraw& draw : opaque) DrawSubMesh(pass, *draw.mesh, draw.subMesh);
}

bool GlRenderer::LitPerFragment(const MeshRenderer& renderer, std::size_t subMesh) {
  const Material& material = *renderer.materials[subMesh];
  if (!material.lit) return false;
  return material.doubleSided || !resources_.Mesh(renderer.GetComponent<MeshFilter>()->mesh).flatNormal;
}

// Sprites and transparent sub-meshes: lower sorting orders first; within one, farther first so that nearer
// ones blend over them. Depth test on, depth writes off.
void GlRenderer::DrawBlended(CameraPass& pass, std::vector<SortedDraw>& blended) {
  std::sort(blended.begin(), blended.end(), [](const SortedDraw& a, const SortedDraw& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });
  BlendAlpha(mode_);
  glDepthMask(GL_FALSE);
  for (const SortedDraw& draw : blended) {
    if (draw.mesh)
      DrawSubMesh(pass, *draw.mesh, draw.subMesh);
    else
      DrawSprite(pass, *draw.sprite);
  }
  glDepthMask(GL_TRUE);
  BlendOpaque(mode_);
}

void GlRenderer::UseProgram(CameraPass& pass, GLuint program) {
  if (pass.bound == program) return;
  glUseProgram(program);
  pass.bound = program;
  ++sceneCounts_.programBinds;
}

const MeshProgram& GlRenderer::UseMeshProgram(CameraPass& pass, bool textured, bool lit) {
  const MeshProgram& program =
      mode_ == WriteMode::Count || marking_ ? meshCounting_ : meshPrograms_[(textured ? 1u : 0u) | (lit ? 2u : 0u)];
  UseProgram(pass, program.id);
  if (std::find(pass.prepared.begin(), pass.prepared.end(), program.id) == pass.prepared.end()) {
    pass.prepared.push_back(program.id);
    glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
    glUniform3fv(program.lightDirection, 1, glm::value_ptr(pass.light->direction));
    glUniform3fv(program.lightColor, 1, glm::value_ptr(pass.light->color));
    glUniform3fv(program.ambient, 1, glm::value_ptr(pass.light->ambient));
    glUniform1i(program.texture, 0);
  }
  return program;
}

void GlRenderer::DrawSubMesh(CameraPass& pass, const MeshRenderer& renderer, std::size_t s) {
  const Material& material = *renderer.materials[s];
  const auto& mesh = renderer.GetComponent<MeshFilter>()->mesh;
  const GlMesh& gl = resources_.Mesh(mesh);
  if (s >= gl.subMeshes.size() || gl.subMeshes[s].count == 0) return;
  const Mat4 model = renderer.Object().LocalToWorld();
  const glm::mat3 normalMatrix = NormalMatrix(model);
  // A plane seen from its front has one light everywhere: lit here once, drawn as unlit.
  const bool litOnce = material.lit && !LitPerFragment(renderer, s);
  Vec3 tint(material.color.r, material.color.g, material.color.b);
  if (litOnce) tint *= LightOf(normalMatrix * *gl.flatNormal, *pass.light);
  const MeshProgram& program = UseMeshProgram(pass, material.texture != nullptr, material.lit && !litOnce);
  material.doubleSided ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
  UseDepthRank(pass, renderer.depthRank);
  glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  glUniform4f(program.color, tint.x, tint.y, tint.z, material.color.a);
  if (material.texture && !marking_) {
    glBindTexture(GL_TEXTURE_2D, resources_.Texture(material.texture));
    ++sceneCounts_.textureBinds;
  }
  glBindVertexArray(gl.vao);
  glDrawElements(GL_TRIANGLES, gl.subMeshes[s].count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(gl.subMeshes[s].offset) * 4));
  ++sceneCounts_.drawCalls;
  sceneCounts_.triangles += static_cast<std::uint64_t>(gl.subMeshes[s].count) / 3;
}

// Each rank draws a few steps of depth resolution nearer than the one below: enough to settle a tie of coinciding
// surfaces, far too little to bring anything through a surface that lies in front of it.
void GlRenderer::UseDepthRank(CameraPass& pass, int rank) {
  constexpr float kStepsPerRank = 2;
  if (pass.depthRank == rank) return;
  pass.depthRank = rank;
  if (rank == 0) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, -kStepsPerRank * static_cast<float>(rank));
}

void GlRenderer::DrawSprite(CameraPass& pass, const SpriteRenderer& renderer) {
  const Sprite& sprite = renderer.sprite;
  const Rect local = sprite.LocalRect();
  const Rect pixels = sprite.PixelRect();
  const float tw = static_cast<float>(std::max(sprite.texture->width, 1));
  const float th = static_cast<float>(std::max(sprite.texture->height, 1));
  const Mat4 mvp = pass.viewProjection * renderer.Object().LocalToWorld();
  const SpriteProgram& program = mode_ == WriteMode::Count ? spriteCounting_ : spriteProgram_;
  UseProgram(pass, program.id);
  glDisable(GL_CULL_FACE);  // a sprite shows from both sides
  glUniformMatrix4fv(program.modelViewProjection, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniform4f(program.rect, local.x, local.y, local.width, local.height);
  glUniform4f(program.uvRect, pixels.x / tw, pixels.y / th, pixels.width / tw, pixels.height / th);
  glUniform4f(program.color, renderer.color.r, renderer.color.g, renderer.color.b, renderer.color.a);
  glUniform1i(program.texture, 0);
  glBindTexture(GL_TEXTURE_2D, resources_.Texture(sprite.texture));
  glBindVertexArray(quadVao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++sceneCounts_.textureBinds;
  ++sceneCounts_.drawCalls;
  sceneCounts_.triangles += 2;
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

Image GlRenderer::RenderOverdraw(Engine& engine) {
  const int width = engine.Screen().width, height = engine.Screen().height;
  if (width <= 0 || height <= 0) return {};
  GlOffscreen target;
  if (!target.Resize(width, height)) {
    LogError("cannot render the overdraw view at " + std::to_string(width) + "x" + std::to_string(height));
    return {};
  }
  // Drawing the frame again must not show in the run's own counts.
  const RenderCounts kept = sceneCounts_;
  target.Bind();
  mode_ = WriteMode::Count;
  Render(engine, width, height);
  mode_ = WriteMode::Picture;
  Image counts = ReadFramebuffer(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneCounts_ = kept;
  return counts;
}

}  // namespace rulo::app
