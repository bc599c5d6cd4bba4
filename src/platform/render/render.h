// What the renderer draws, as plain data on scene objects: textures, sprites, materials, meshes,
// mesh and sprite renderers, cameras and lights. The game fills these in; a frontend's renderer
// reads them every frame. Nothing here talks to a graphics API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/alpha_target.h"
#include "platform/base/engine.h"
#include "platform/base/math.h"

namespace rulo {

struct PictureDecode;
class PictureDecoder;

// RGBA8 pixels, rows from the bottom up (as texture coordinates run).
struct Texture : std::enable_shared_from_this<Texture> {
  std::string path;  // where it was loaded from, for messages; empty when made in code
  int width = 0;
  int height = 0;
  // Read through Pixels(): a loaded picture fills these only when they are first needed.
  mutable std::vector<std::uint8_t> rgba;
  std::uint64_t version = 1;  // bump after changing pixels so the renderer uploads again

  // The pixels: decoded from the picture's file the first time they are asked for, or taken from
  // the worker that decoded them ahead (waiting for it when it is at this one).
  const std::vector<std::uint8_t>& Pixels() const;
  // A loaded picture hands its pixels back and keeps only its file's bytes: pictures of levels
  // not being played cost their compressed size. Pixels() decodes them again, unchanged.
  void KeepOnlyFile(std::shared_ptr<const std::string> fileBytes);
  bool PixelsDecoded() const { return !fileBytes_ || (!ahead_ && !rgba.empty()); }
  // Gives the decoded pixels of a loaded picture back; Pixels() decodes them again.
  void ForgetPixels();

  // A renderer drew it from its own copy: that copy is kept through the next level start.
  void MarkDrawn() const;
  // Level starts that handed the picture back whole, neither asked for nor drawn since the one
  // before: a renderer's copy older than the last of them is given up too.
  std::uint64_t HandBacks() const { return handBacks_; }
  // The level that showed it was left: a renderer's copy made before this goes at the frame's end,
  // drawn in that frame or not, and is made again if the picture is drawn later.
  void HandBackCopy() { ++copyHandBacks_; }
  std::uint64_t CopyHandBacks() const { return copyHandBacks_; }

  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

 private:
  friend void ForgetDecodedPictures();
  friend class PictureDecoder;
  void MarkAsked() const;
  mutable std::shared_ptr<const std::string> fileBytes_;  // while the pixels may still be decoded
  mutable std::shared_ptr<PictureDecode> ahead_;          // its pixels on their way from the worker
  // The ForgetDecodedPictures round its pixels were last asked for, and it was last drawn, in.
  mutable std::uint64_t lastAsked_ = 0;
  mutable std::uint64_t lastDrawn_ = 0;
  std::uint64_t handBacks_ = 0;
  std::uint64_t copyHandBacks_ = 0;
};

// Every loaded picture whose pixels were not asked for since the last call gives its decoded
// pixels back. Called when a level starts: memory holds the pictures of the last two levels played,
// not of every level so far, and a retry decodes nothing again. A renderer's copy of a picture
// neither asked for nor drawn since then goes too (see HandBacks), and is uploaded again when next
// drawn.
void ForgetDecodedPictures();

// A rectangle of a texture shown as a quad in the object's local XY plane, facing +Z.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;                  // in texture pixels; the whole texture when width or height is 0
  Vec2 pivot{0.5f, 0.5f};     // in fractions of the rect; the local origin
  float pixelsPerUnit = 100;  // texture pixels per world unit

  Rect PixelRect() const;
  // Local size in world units and the local rectangle the quad covers.
  Vec2 Size() const;
  Rect LocalRect() const;
};

struct Material {
  std::string name;
  Color color;                       // multiplies the texture
  std::shared_ptr<Texture> texture;  // none: plain colour
  bool lit = true;                   // one directional light plus ambient, or unlit
  bool transparent = false;          // alpha-blended after opaque geometry
  bool doubleSided = false;
};

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
  Vec3 Extents() const { return (max - min) * 0.5f; }
  void Encapsulate(Vec3 p);
};

// Triangles in sub-meshes, one material each. Bump the versions after edits: the renderer uploads
// again, and a mesh collider refits (vertices only) or rebuilds (triangles changed).
struct Mesh {
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::vector<std::uint32_t>> subMeshes;  // triangle index lists
  Bounds bounds;
  std::uint64_t vertexVersion = 1;
  std::uint64_t topologyVersion = 1;

  void MarkVerticesChanged() { ++vertexVersion; }
  void MarkTopologyChanged() {
    ++topologyVersion;
    ++vertexVersion;
  }
  void RecalculateNormals();  // area-weighted, per vertex
  void RecalculateBounds();
  std::size_t TriangleCount() const;
  std::shared_ptr<Mesh> Clone() const;
};

class MeshFilter final : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  std::string_view TypeName() const override { return "MeshFilter"; }
};

// Common to everything drawn: shown flag of the renderer itself.
class Renderer : public Component {
 public:
  // The renderer draws only enabled renderers of shown objects whose layer the camera sees.
};

class MeshRenderer final : public Renderer {
 public:
  // One per sub-mesh; shared: recolouring one recolours every renderer that holds it.
  std::vector<std::shared_ptr<Material>> materials;
  // Where its surfaces coincide with another renderer's (two stacked strips cut along one line), the higher rank
  // shows: a tie of depths would show either, pixel by pixel.
  int depthRank = 0;
  std::string_view TypeName() const override { return "MeshRenderer"; }
};

class SpriteRenderer final : public Renderer, public AlphaTarget {
 public:
  Sprite sprite;
  Color color;           // tint; its alpha fades the sprite
  int sortingOrder = 0;  // higher draws later, over lower
  std::string_view TypeName() const override { return "SpriteRenderer"; }
  float Alpha() const override { return color.a; }
  void SetAlpha(float alpha) override { color.a = alpha; }
};

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, -1};  // unit length
  Vec3 At(float distance) const { return origin + direction * distance; }
};

// A perspective camera looking along its local -Z with local +Y up.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color clearColor{0.19f, 0.3f, 0.47f, 1};
  std::uint32_t cullingMask = ~0u;
  int depth = 0;  // cameras draw in ascending depth

  // The shown camera tagged "MainCamera", else the first shown camera; none when there is none.
  static Camera* Main();
  float Aspect() const;  // screen width over height
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  // The ray from the camera through a screen point (pixels, origin bottom left).
  Ray ScreenPointToRay(Vec2 screen) const;
  // Screen point (pixels, origin bottom left) of a world point; z is the distance along the view.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  std::string_view TypeName() const override { return "Camera"; }
};

// A directional light shining along its object's local -Z.
class Light : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  Color ambient{0.35f, 0.35f, 0.35f, 1};
  std::string_view TypeName() const override { return "Light"; }
};

}  // namespace rulo
