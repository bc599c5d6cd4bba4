// GPU copies of meshes and textures, keyed by the scene's objects: uploaded once, uploaded again
// when their versions change, and dropped once the mesh or texture itself is gone, or, for a
// picture, once a level start has handed it back or its level was left (uploaded again when next drawn).
#pragma once

#include "app/gl/gl_api.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/render/render.h"

namespace rulo::app {

struct GlMesh {
  struct SubMesh {
    GLsizei offset = 0;  // in indices
    GLsizei count = 0;   // 0: nothing to draw (empty or rejected)
  };
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  std::vector<SubMesh> subMeshes;
  // Every vertex's normal, when they are all the same (a plane): its light is the same at every fragment.
  std::optional<Vec3> flatNormal;
};

struct GlUploadStats {
  std::uint64_t meshVertexUploads = 0;
  std::uint64_t meshIndexUploads = 0;
  std::uint64_t textureUploads = 0;
  std::uint64_t meshBytes = 0;     // vertices and indices sent
  std::uint64_t textureBytes = 0;  // pixels sent
};

class GlResourceCache {
 public:
  GlResourceCache();
  ~GlResourceCache();
  GlResourceCache(const GlResourceCache&) = delete;
  GlResourceCache& operator=(const GlResourceCache&) = delete;

  // Current GPU copy of the mesh, uploading what changed since the last call.
  const GlMesh& Mesh(const std::shared_ptr<rulo::Mesh>& mesh);
  // The texture's GPU name; a white texel for none or for pixels that do not match the size.
  GLuint Texture(const std::shared_ptr<rulo::Texture>& texture);
  GLuint White() const { return white_; }
  // Frees the copies of meshes and textures that no longer exist, and of pictures handed back.
  void DropUnused();

  std::size_t MeshCount() const { return meshes_.size(); }
  std::size_t TextureCount() const { return textures_.size(); }
  // Pixel bytes the GPU holds for the cached textures (the white texel not counted).
  std::size_t TextureBytes() const;
  const GlUploadStats& Stats() const { return stats_; }

 private:
  struct MeshEntry {
    std::weak_ptr<rulo::Mesh> source;
    GlMesh gl;
    std::uint64_t vertexVersion = 0;
    std::uint64_t topologyVersion = 0;
    std::size_t vertexCount = 0;
  };
  struct TextureEntry {
    std::weak_ptr<rulo::Texture> source;
    GLuint name = 0;
    std::uint64_t version = 0;
    std::uint64_t handBacks = 0;      // the picture's hand-backs when this copy was last drawn
    std::uint64_t copyHandBacks = 0;  // the picture's copy hand-backs when this copy was made
    std::size_t bytes = 0;            // what the GPU holds of it
    bool valid = false;
  };

  void UploadVertices(const rulo::Mesh& mesh, MeshEntry& entry);
  void UploadIndices(const rulo::Mesh& mesh, MeshEntry& entry);
  void UploadTexture(const rulo::Texture& texture, TextureEntry& entry);
  // Its texture is gone, or handed back since the copy was drawn, or its level was left since it was made.
  static bool Unused(const TextureEntry& entry);
  static void Free(MeshEntry& entry);

  std::unordered_map<const rulo::Mesh*, MeshEntry> meshes_;
  std::unordered_map<const rulo::Texture*, TextureEntry> textures_;
  GLuint white_ = 0;
  GlUploadStats stats_;
};

}  // namespace rulo::app
