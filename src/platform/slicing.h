// Sprite slicing: sliceable sprites cut along segments in the board plane, and turned into
// extruded slabs.
//
// A SliceableSprite sits beside a SpriteRenderer. Its outline is a polygon in the sprite's local
// XY plane (the sprite rectangle, or traced from the texture's alpha), and every point of it maps
// to texture coordinates through the original sprite's rect and pivot. Cutting replaces a sprite
// by pieces with the same parent and local pose, each keeping its part of the outline and the
// original mapping, so a piece goes on showing its own part of the picture and can be cut again.
//
// Slabs: the outline is extruded from local z = 0 (the sprite's plane, the picture face, facing
// +Z) down to z = -thickness (the back face, facing -Z), with side walls in between. Sub-mesh 0
// is the picture face; sub-mesh 1 holds the back face and the walls, drawn with the side material.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/render.h"

namespace rulo {

enum class OutlineMode { Rect, Alpha };

// Texture coordinates of sprite-local points: uv = local * scale + offset.
struct UvMapping {
  Vec2 scale{1, 1};
  Vec2 offset{0, 0};
  Vec2 operator()(Vec2 local) const { return local * scale + offset; }
  // The mapping under which the sprite's local rectangle shows its rect of the texture.
  static UvMapping FromSprite(const Sprite& sprite);
};

class SliceableSprite : public Component {
 public:
  // Scene data fields ("outline": "rect" or "alpha", "sideMaterial", "pictureMaterial",
  // "alphaThreshold", "simplifyTolerance").
  OutlineMode outline = OutlineMode::Rect;
  std::shared_ptr<Material> sideMaterial;     // back face and walls of the slab
  std::shared_ptr<Material> pictureMaterial;  // none: an unlit one made from the sprite
  float alphaThreshold = 0.5f;                // alpha outlines: what counts as solid
  float simplifyTolerance = 1;                // alpha outlines: allowed deviation in texture pixels

  // Sprite-local, counter-clockwise; empty when there is no sprite with a texture to outline.
  // Taken from the SpriteRenderer and the fields above when first needed, then kept.
  const std::vector<Vec2>& Outline() const;
  void SetOutline(std::vector<Vec2> outline);
  float Area() const;
  const UvMapping& Mapping() const;
  Vec2 UvAt(Vec2 local) const { return Mapping()(local); }
  const std::shared_ptr<Texture>& PictureTexture() const;
  // The materials every piece of one picture shares, so that a merge keeps one sub-mesh each.
  const std::shared_ptr<Material>& PictureMaterial();
  const std::shared_ptr<Material>& SideMaterial();

  // Turned into a slab: still listed as enabled (a builder may gather the slabs afterwards), but
  // never cut again.
  bool Converted() const { return converted_; }
  // Replaced by its pieces: no longer listed, destroyed at the end of the frame.
  bool Consumed() const { return consumed_; }

  std::string_view TypeName() const override { return "SliceableSprite"; }

 protected:
  void OnShown() override;
  void OnHidden() override;
  void OnDestroyed() override;

 private:
  friend class Slicing;
  void EnsureOutline() const;
  void TakeFromSprite() const;

  mutable bool ready_ = false;
  mutable std::vector<Vec2> outline_;
  mutable UvMapping mapping_;
  mutable std::shared_ptr<Texture> texture_;
  bool converted_ = false;
  bool consumed_ = false;
};

class Slicing {
 public:
  // Cuts every shown sliceable that is a direct child of parent and that the segment (world X,
  // Y; the sprites are taken as projected onto z = 0) crosses. Returns the new pieces.
  static std::vector<SliceableSprite*> SliceChildrenOf(GameObject& parent, Vec2 worldA, Vec2 worldB);
  // Cuts every enabled sliceable of the engine, whatever its parent.
  static std::vector<SliceableSprite*> SliceAll(Engine& engine, Vec2 worldA, Vec2 worldB);
  static std::vector<SliceableSprite*> SliceAll(Vec2 worldA, Vec2 worldB);  // the current engine
  // Cuts one sliceable; its pieces, or none when the segment does not cut it.
  static std::vector<SliceableSprite*> Slice(SliceableSprite& sprite, Vec2 worldA, Vec2 worldB);

  // Shown, enabled sliceables not yet replaced by pieces, in the order they were shown.
  static std::vector<SliceableSprite*> Enabled(Engine& engine);
  static std::vector<SliceableSprite*> Enabled();  // the current engine

  // Makes the object a slab of the given thickness: MeshFilter and MeshRenderer (picture
  // material, side material) in place of its SpriteRenderer. False, with a warning and nothing
  // changed, for a thickness that is not a positive number or an outline with no area.
  static bool ConvertToMesh(SliceableSprite& sprite, float thickness);
  // The slab mesh of an outline (counter-clockwise), as ConvertToMesh builds it.
  static std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& outline, const UvMapping& mapping, float thickness);

 private:
  static std::vector<SliceableSprite*> SliceWith(SliceableSprite& sprite, const Mat4& localToWorld, Vec2 worldA,
                                                 Vec2 worldB);
};

}  // namespace rulo
