/*
 * Holds the working side of the render data: when pictures keep or drop their decoded pixels,
 * sprite and mesh geometry, and camera mathematics. A loaded picture keeps its compressed file
 * through KeepOnlyFile, which also lists it; Pixels decodes it on demand, and
 * ForgetDecodedPictures empties the ones not asked for lately. The shared counter forgetRound
 * serves as the clock for that, stamped on a texture whenever it is asked for or drawn. SetPixel
 * takes a picture out of this cycle by dropping its file.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/render/picture_decoder.h"
#include "platform/render/png_texture.h"

namespace rulo {

namespace {

// The loaded pictures, for ForgetDecodedPictures; pruned as they go.
struct LoadedPictures {
  std::mutex mutex;
  // Weak, so that being listed does not keep a picture alive.
  std::vector<std::weak_ptr<Texture>> list;
};
LoadedPictures& Loaded() {
  static LoadedPictures loaded;
  return loaded;
}

std::atomic<std::uint64_t> forgetRound{0};

}  // namespace

// Tries the worker's result first, then pixels already present, then decodes here. An error from
// the worker is logged without a second attempt in the same call; a later call finds ahead_ empty
// and decodes afresh.
const std::vector<std::uint8_t>& Texture::Pixels() const {
  if (!fileBytes_) return rgba;
  MarkAsked();
  std::string error;
  if (ahead_) {
    const std::shared_ptr<PictureDecode> decode = std::move(ahead_);
    if (TakeDecodedAhead(*decode, rgba, error) && error.empty()) return rgba;
  }
  if (rgba.empty() && error.empty()) {
    try {
      rgba = DecodeWhenAsked(*fileBytes_, path);
    } catch (const ContentError& e) {
      error = e.what();
    }
  }
  // The file decoded when it was loaded; only running out of memory lands here.
  if (!error.empty()) LogError(error + "; drawn without its pixels");
  return rgba;
}

void Texture::MarkAsked() const { lastAsked_ = forgetRound.load(std::memory_order_relaxed); }
void Texture::MarkDrawn() const { lastDrawn_ = forgetRound.load(std::memory_order_relaxed); }

void Texture::KeepOnlyFile(std::shared_ptr<const std::string> fileBytes) {
  // Pixels still on their way belong to the old file, so they are given up before the new one is
  // set.
  if (ahead_) GiveUpDecodeAhead(*std::exchange(ahead_, nullptr));
  fileBytes_ = std::move(fileBytes);
  // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(rgba);
  // A texture not owned by a shared pointer has no weak pointer to list, so ForgetDecodedPictures
  // passes it by.
  if (std::weak_ptr<Texture> self = weak_from_this(); !self.expired()) {
    LoadedPictures& loaded = Loaded();
    const std::lock_guard lock(loaded.mutex);
    std::erase_if(loaded.list, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
    loaded.list.push_back(std::move(self));
  }
}

void Texture::ForgetPixels() {
  if (!fileBytes_) return;
  if (ahead_) GiveUpDecodeAhead(*std::exchange(ahead_, nullptr));
  std::vector<std::uint8_t>().swap(rgba);
}

void ForgetDecodedPictures() {
  LoadedPictures& loaded = Loaded();
  const std::lock_guard lock(loaded.mutex);
  std::erase_if(loaded.list, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
  // Returns the round just ending. With the counter at 5, pictures stamped 5 stay and those
  // stamped 4 are emptied; the counter is then 6, so the first group goes next time unless asked
  // for again.
  const std::uint64_t round = forgetRound.fetch_add(1, std::memory_order_relaxed);
  for (const std::weak_ptr<Texture>& t : loaded.list) {
    const std::shared_ptr<Texture> texture = t.lock();
    // A changed picture has no file to come back from: it keeps its pixels and its GPU copy.
    if (!texture || !texture->fileBytes_ || texture->lastAsked_ >= round) continue;
    texture->ForgetPixels();
    // A picture drawn this round loses only its decoded pixels; the count stays, so the renderer's
    // copy does too.
    if (texture->lastDrawn_ < round) ++texture->handBacks_;
  }
}

Color Texture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  const std::vector<std::uint8_t>& rgba = Pixels();
  // The pixels can be missing although width and height are set, when decoding failed.
  if (i + 3 >= rgba.size()) return {0, 0, 0, 0};
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  // Decodes before the file is dropped, or there would be nothing left to change. The version is
  // not raised here, so the caller bumps it after its edits.
  Pixels();
  fileBytes_.reset();  // changed pixels are never decoded over
  if (i + 3 >= rgba.size()) return;
  // Clamps, then rounds to nearest: 0.5 becomes 127.5 and is stored as 128.
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  rgba[i] = byte(c.r);
  rgba[i + 1] = byte(c.g);
  rgba[i + 2] = byte(c.b);
  rgba[i + 3] = byte(c.a);
}

Rect Sprite::PixelRect() const {
  if (rect.width > 0 && rect.height > 0) return rect;
  if (!texture) return {};
  return {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
}

Vec2 Sprite::Size() const {
  const Rect r = PixelRect();
  // A 200x100 pixel rect at 100 pixels per unit is 2x1 units; pixelsPerUnit must not be zero.
  return {r.width / pixelsPerUnit, r.height / pixelsPerUnit};
}

Rect Sprite::LocalRect() const {
  const Vec2 size = Size();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void Bounds::Encapsulate(Vec3 p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vec3(0));
  for (const auto& indices : subMeshes) {
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      const auto a = indices[t], b = indices[t + 1], c = indices[t + 2];
      if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
      // The cross product's length is twice the triangle's area, so adding it unnormalised weights
      // each normal by area.
      const Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  for (auto& n : normals) {
    const float len = glm::length(n);
    // A vertex in no triangle, or whose normals cancel out, gets +Z instead of a division by zero.
    n = len > 0 ? n / len : Vec3(0, 0, 1);
  }
  MarkVerticesChanged();
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Starts from a real vertex, because Encapsulate only grows the box and the default one would
  // pull in the origin.
  bounds.min = bounds.max = vertices.front();
  for (const Vec3& v : vertices) bounds.Encapsulate(v);
}

std::size_t Mesh::TriangleCount() const {
  std::size_t n = 0;
  for (const auto& s : subMeshes) n += s.size() / 3;
  return n;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
  auto copy = std::make_shared<Mesh>(*this);
  // The copy inherits the source's version numbers; raising them marks it as changed against
  // those.
  copy->MarkTopologyChanged();
  return copy;
}

// Searches the scene on each call. A tagged camera ends the search at once; the first active one
// is remembered as the fallback.
Camera* Camera::Main() {
  if (!Engine::HasCurrent()) return nullptr;
  Engine& engine = Engine::Current();
  Camera* first = nullptr;
  for (GameObject* root : engine.Roots()) {
    for (Camera* camera : root->GetComponentsInChildren<Camera>()) {
      if (!camera->IsActiveAndEnabled()) continue;
      if (camera->Object().CompareTag("MainCamera")) return camera;
      if (!first) first = camera;
    }
  }
  return first;
}

float Camera::Aspect() const {
  const ScreenState& screen = GetEngine().Screen();
  return screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  const GameObject& o = Object();
  // The object's scale is left out, so scaling it does not distort the view.
  const Mat4 world = glm::translate(Mat4(1), o.Position()) * glm::mat4_cast(o.Rotation());
  return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClip, farClip);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const ScreenState& s = GetEngine().Screen();
  // Maps pixels to -1..1: on a screen 800 wide, x = 600 gives 0.5.
  const float ndcX = s.width > 0 ? screen.x / static_cast<float>(s.width) * 2 - 1 : 0;
  const float ndcY = s.height > 0 ? screen.y / static_cast<float>(s.height) * 2 - 1 : 0;
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const Vec3 local{ndcX * tanHalf * Aspect(), ndcY * tanHalf, -1};
  const GameObject& o = Object();
  const Vec3 direction = glm::normalize(o.Rotation() * local);
  // The unnormalised local point has z = -1, so multiplying it by nearClip puts the ray's origin
  // on the near plane, not at the camera.
  return {o.Position() + o.Rotation() * (local * nearClip), direction};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const ScreenState& s = GetEngine().Screen();
  const Vec4 view = ViewMatrix() * Vec4(world, 1);
  const Vec4 clip = ProjectionMatrix() * view;
  // A point level with the camera has w = 0 and cannot be projected. One behind it is still
  // returned, with x and y mirrored and a negative z, so callers need to check z.
  if (clip.w == 0) return {0, 0, 0};
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x + 1) * 0.5f * static_cast<float>(s.width), (ndc.y + 1) * 0.5f * static_cast<float>(s.height), -view.z};
}

}  // namespace rulo
