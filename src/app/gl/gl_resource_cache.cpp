/*
 * Keeps GPU copies of meshes and textures, keyed by the address of the CPU object and brought up
 * to date when the renderer asks for one to draw. Each entry holds a weak pointer, so the cache
 * keeps no asset alive, plus the versions last uploaded; a lookup compares both and uploads what
 * changed. DropUnused, which the renderer calls after the scene and the UI are drawn, deletes the
 * GL objects of entries whose source is gone or, for textures, has been handed back. Construction,
 * lookups, dropping and destruction all make GL calls and need the context current.
 */
#include "app/gl/gl_resource_cache.h"

#include <string>

#include "platform/base/log.h"

namespace rulo::app {
namespace {

// The same object, not merely a new one at a reused address.
template <class T>
bool SameObject(const std::weak_ptr<T>& cached, const std::shared_ptr<T>& current) {
  // Neither owner ordering before the other means one shared control block, which a new object at
  // an old address does not have. Two empty pointers also compare equal that way; expired()
  // rejects them.
  return !cached.owner_before(current) && !current.owner_before(cached) && !cached.expired();
}

std::string Describe(const rulo::Mesh& mesh) { return mesh.name.empty() ? "a mesh made in code" : "mesh " + mesh.name; }
std::string Describe(const rulo::Texture& texture) {
  return texture.path.empty() ? "a texture made in code" : "texture " + texture.path;
}

// The one normal of every vertex (+Z when the mesh has none), or nothing when they differ.
std::optional<Vec3> SharedNormal(const rulo::Mesh& mesh) {
  // Must give the same +Z that UploadVertices writes for missing normals, since the renderer
  // lights a flat mesh once from this value instead of per fragment.
  if (mesh.normals.size() != mesh.vertices.size() || mesh.normals.empty()) return Vec3(0, 0, 1);
  const Vec3 first = mesh.normals.front();
  // The comparison is exact: the slightest difference sends a lit mesh to per-fragment lighting.
  for (const Vec3& n : mesh.normals)
    if (n != first) return std::nullopt;
  return first;
}

}  // namespace

GlResourceCache::GlResourceCache() {
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlResourceCache::~GlResourceCache() {
  for (auto& [key, entry] : meshes_) Free(entry);
  for (auto& [key, entry] : textures_) glDeleteTextures(1, &entry.name);
  glDeleteTextures(1, &white_);
}

const GlMesh& GlResourceCache::Mesh(const std::shared_ptr<rulo::Mesh>& mesh) {
  MeshEntry& entry = meshes_[mesh.get()];
  if (!SameObject(entry.source, mesh)) {
    // The old GL names must go before the entry is overwritten, or nothing would remember them. On
    // a fresh entry there is nothing to free.
    Free(entry);
    entry = MeshEntry{};
    entry.source = mesh;
    glGenVertexArrays(1, &entry.gl.vao);
    glGenBuffers(1, &entry.gl.vertexBuffer);
    glGenBuffers(1, &entry.gl.indexBuffer);
    glBindVertexArray(entry.gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.gl.vertexBuffer);
    // The vertex array records this binding, so drawing needs only the vertex array bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.gl.indexBuffer);
    // Position, normal and uv interleaved: 32 bytes a vertex, at byte offsets 0, 12 and 24.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
  }
  const bool topologyChanged = entry.topologyVersion != mesh->topologyVersion;
  // Taken before UploadVertices, which overwrites entry.vertexCount and would hide the change.
  const bool vertexCountChanged = entry.vertexCount != mesh->vertices.size();
  if (topologyChanged || entry.vertexVersion != mesh->vertexVersion) UploadVertices(*mesh, entry);
  // Which indices are in range depends on the vertex count, so a new count checks them again.
  if (topologyChanged || vertexCountChanged || entry.gl.subMeshes.size() != mesh->subMeshes.size())
    UploadIndices(*mesh, entry);
  return entry.gl;
}

void GlResourceCache::UploadVertices(const rulo::Mesh& mesh, MeshEntry& entry) {
  const std::size_t n = mesh.vertices.size();
  const bool hasNormals = mesh.normals.size() == n;
  const bool hasUvs = mesh.uvs.size() == n;
  std::vector<float> data;
  data.reserve(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 p = mesh.vertices[i];
    const Vec3 normal = hasNormals ? mesh.normals[i] : Vec3(0, 0, 1);
    const Vec2 uv = hasUvs ? mesh.uvs[i] : Vec2(0, 0);
    data.insert(data.end(), {p.x, p.y, p.z, normal.x, normal.y, normal.z, uv.x, uv.y});
  }
  entry.gl.flatNormal = SharedNormal(mesh);
  // The attribute pointers refer to this buffer by name, so refilling it leaves the vertex array's
  // setup valid.
  glBindBuffer(GL_ARRAY_BUFFER, entry.gl.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  entry.vertexVersion = mesh.vertexVersion;
  entry.vertexCount = n;
  ++stats_.meshVertexUploads;
  stats_.meshBytes += data.size() * sizeof(float);
}

void GlResourceCache::UploadIndices(const rulo::Mesh& mesh, MeshEntry& entry) {
  std::vector<std::uint32_t> all;
  entry.gl.subMeshes.assign(mesh.subMeshes.size(), {});
  for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
    const auto& indices = mesh.subMeshes[s];
    // Whole triangles only: of 7 indices, 6 are used.
    const std::size_t usable = indices.size() - indices.size() % 3;
    bool inRange = true;
    for (std::size_t i = 0; i < usable && inRange; ++i) inRange = indices[i] < mesh.vertices.size();
    if (!inRange) {
      // An index past the vertices would make the GPU read outside the buffer: skip the sub-mesh.
      LogWarning(Describe(mesh) + ": sub-mesh " + std::to_string(s) + " indexes past its " +
                 std::to_string(mesh.vertices.size()) + " vertices; not drawn");
      // The slot keeps its zero count, which DrawSubMesh skips, and later sub-meshes keep their
      // numbers and so their materials.
      continue;
    }
    // The offset counts indices, not bytes. After a first sub-mesh of 6 usable indices the next
    // has offset 6, which DrawSubMesh turns into byte 24.
    entry.gl.subMeshes[s] = {static_cast<GLsizei>(all.size()), static_cast<GLsizei>(usable)};
    all.insert(all.end(), indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(usable));
  }
  // Binding the index buffer's vertex array is what makes the upload below reach this mesh's
  // buffer.
  glBindVertexArray(entry.gl.vao);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)), all.data(),
               GL_DYNAMIC_DRAW);
  glBindVertexArray(0);
  entry.topologyVersion = mesh.topologyVersion;
  ++stats_.meshIndexUploads;
  stats_.meshBytes += all.size() * sizeof(std::uint32_t);
}

GLuint GlResourceCache::Texture(const std::shared_ptr<rulo::Texture>& texture) {
  if (!texture) return white_;
  TextureEntry& entry = textures_[texture.get()];
  if (!SameObject(entry.source, texture)) {
    if (entry.name) glDeleteTextures(1, &entry.name);
    entry = TextureEntry{};
    entry.source = texture;
    // Recorded only here, unlike handBacks: drawing again does not refresh it, so a later change
    // makes the entry unused.
    entry.copyHandBacks = texture->CopyHandBacks();
    glGenTextures(1, &entry.name);
  }
  if (entry.version != texture->version) UploadTexture(*texture, entry);
  texture->MarkDrawn();
  entry.handBacks = texture->HandBacks();  // drawn again before it was dropped: still good
  return entry.valid ? entry.name : white_;
}

void GlResourceCache::UploadTexture(const rulo::Texture& texture, TextureEntry& entry) {
  // Set even when the upload is refused, so a bad texture warns once per version rather than at
  // each draw.
  entry.version = texture.version;
  // Four bytes a pixel, so 2x3 needs 24. Negative sizes become 0 before the cast, which would
  // otherwise wrap them to huge values.
  const std::size_t needed =
      static_cast<std::size_t>(texture.width > 0 ? texture.width : 0) * static_cast<std::size_t>(texture.height > 0 ? texture.height : 0) * 4;
  const std::vector<std::uint8_t>& pixels = texture.Pixels();
  entry.valid = needed > 0 && pixels.size() >= needed;
  if (!entry.valid) {
    LogWarning(Describe(texture) + ": " + std::to_string(texture.width) + "x" + std::to_string(texture.height) +
               " with " + std::to_string(pixels.size()) + " bytes of pixels; drawn white");
    return;
  }
  glBindTexture(GL_TEXTURE_2D, entry.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows run bottom-up in both our textures and OpenGL's, so the pixels go up as they are.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  // Only level 0 is uploaded; OpenGL's default minifying filter expects mipmaps and would leave
  // the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeating, the default, would let linear filtering blend in the opposite edge at the border.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  entry.bytes = needed;
  ++stats_.textureUploads;
  stats_.textureBytes += needed;
}

void GlResourceCache::DropUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.source.expired()) {
      Free(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A texture can go while its source still lives; the next draw then starts a new entry.
    if (Unused(it->second)) {
      glDeleteTextures(1, &it->second.name);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t GlResourceCache::TextureBytes() const {
  std::size_t bytes = 0;
  for (const auto& [key, entry] : textures_) bytes += entry.bytes;
  return bytes;
}

bool GlResourceCache::Unused(const TextureEntry& entry) {
  const std::shared_ptr<rulo::Texture> source = entry.source.lock();
  return !source || source->HandBacks() != entry.handBacks || source->CopyHandBacks() != entry.copyHandBacks;
}

void GlResourceCache::Free(MeshEntry& entry) {
  if (entry.gl.vao) glDeleteVertexArrays(1, &entry.gl.vao);
  if (entry.gl.vertexBuffer) glDeleteBuffers(1, &entry.gl.vertexBuffer);
  if (entry.gl.indexBuffer) glDeleteBuffers(1, &entry.gl.indexBuffer);
  // Zeroed names make a second Free harmless.
  entry.gl = {};
}

}  // namespace rulo::app
