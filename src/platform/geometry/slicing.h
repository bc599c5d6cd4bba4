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

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {

enum class OutlineMode { Rect, Alpha };
class SliceableRegistry;

// Texture coordinates of sprite-local points: uv = local * scale + offset.
struct UvMapping {
  Vec2 scale{1, 1};
  Vec2 offset{0, 0};
  Vec2 uvMin{0, 0}, uvMax{1, 1};  // the sprite's own rect of the texture
  Vec2 operator()(Vec2 local) const { return local * scale + offset; }
  // Whether the segment between two local points runs along an edge of the sprite's own rect.
  bool OnRectEdge(Vec2 a, Vec2 b) const;
  // The mapping under which the sprite's local rectangle shows its rect of the texture.
  static UvMapping FromSprite(const Sprite& sprite);
};

class SliceableSprite final : public Component {
 public:
  ~SliceableSprite() override;
  // Scene data fields ("outline": "rect" or "alpha", "sideMaterial", "pictureMaterial",
  // "alphaThreshold", "simplifyTolerance", "rimShowsPicture").
  OutlineMode outline = OutlineMode::Rect;
  std::shared_ptr<Material> sideMaterial;     // back face and walls of the slab
  std::shared_ptr<Material> pictureMaterial;  // none: an unlit one made from the sprite
  float alphaThreshold = 0.5f;                // alpha outlines: what counts as solid
  float simplifyTolerance = 1;                // alpha outlines: allowed deviation in texture pixels
  // The walls along the sprite's own rect show the picture's edge, so that a slab lying on another shows no
  // line of side material where it steps down; the back keeps the side material. The walls of cuts always show
  // the picture where they were cut: a crack between two neighbouring pieces then shows the picture, not a speck.
  bool rimShowsPicture = false;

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
  friend class SliceableRegistry;
  void EnsureOutline() const;
  void TakeFromSprite() const;

  // Where the outline lies on the board, kept between cuts so that a cut passes over a piece it
  // cannot reach without any polygon work. Valid for one placement and one outline.
  struct BoardPlacement {
    float a00 = 0, a01 = 0, a10 = 0, a11 = 0;  // world = A * local + t
    Vec2 t{0, 0};
    bool operator==(const BoardPlacement&) const = default;
  };
  struct Footprint {
    bool valid = false;
    BoardPlacement placement;
    Vec2 lo{0, 0}, hi{0, 0};  // world box of the outline
    float reachFromOrigin = 0;  // largest coordinate of the box, for the rounding allowance
    // Cuts of a parent's children: the placement was made from this local pose under the parent
    // pose numbered parentPose (0: none).
    std::uint64_t parentPose = 0;
    Vec3 localPosition{0, 0, 0};
    Quat localRotation{1, 0, 0, 0};
    Vec3 localScale{0, 0, 0};
  };
  const Footprint& FootprintAt(const BoardPlacement& placement) const;
  // The box of the points placed on the board (the footprint's lo, hi and reach).
  static void BoxOnBoard(const std::vector<Vec2>& points, const BoardPlacement& placement, Footprint& footprint);

  mutable bool ready_ = false;
  mutable std::vector<Vec2> outline_;
  mutable UvMapping mapping_;
  mutable std::shared_ptr<Texture> texture_;
  mutable Footprint footprint_;
  bool converted_ = false;
  bool consumed_ = false;
  bool cutPiece_ = false;  // made by a cut: its walls off the sprite's rect are cut walls
  bool listed_ = false;  // in the engine's list of shown sliceables
  SliceableRegistry* registry_ = nullptr;  // the engine's list, once shown (it lives as long as the engine)
};

// A cut in world X, Y, from a to b.
struct CutSegment {
  Vec2 a{0, 0}, b{0, 0};
};

class Slicing {
 public:
  // Cuts every shown sliceable that is a direct child of parent and that the segment (world X,
  // Y; the sprites are taken as projected onto z = 0) crosses. Returns the new pieces.
  static std::vector<SliceableSprite*> SliceChildrenOf(GameObject& parent, Vec2 worldA, Vec2 worldB);
  // The cuts one after the other, as that many calls of the above would make them, with the same
  // pieces in the same order and places; but each child is cut as an outline and only the final
  // pieces become objects. Parallel cuts in order along their normal (a roll's) take one sweep.
  // Returns the final pieces.
  static std::vector<SliceableSprite*> SliceChildrenOf(GameObject& parent, const std::vector<CutSegment>& cuts);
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
  // `cutWalls`: the walls off the sprite's rect are cuts and show the picture too.
  static std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& outline, const UvMapping& mapping, float thickness,
                                       bool rimShowsPicture = false, bool cutWalls = false);

 private:
  using Placement = SliceableSprite::BoardPlacement;
  using Footprint = SliceableSprite::Footprint;
  static bool MayBeCut(const SliceableSprite& sprite);
  static Placement OnTheBoard(const Mat4& localToWorld);
  static bool FootprintStillHolds(const SliceableSprite& sprite, std::uint64_t parentPose);
  static const Footprint& ChildFootprint(const SliceableSprite& sprite, const Mat4& parentToWorld, std::uint64_t parentPose);
  struct CutLine;
  static bool LineMayCross(const Footprint& footprint, const CutLine& line);
  struct Sweep;
  static std::vector<SliceableSprite*> MakePieces(SliceableSprite& sprite, const std::vector<std::vector<Vec2>>& rings);
  static const SpriteRenderer* PrepareForPieces(SliceableSprite& sprite);
  static SliceableSprite* MakePiece(SliceableSprite& sprite, const SpriteRenderer* renderer, std::vector<Vec2> ring,
                                    int siblingIndex);
  static void Consume(SliceableSprite& sprite);
  static std::vector<SliceableSprite*> SliceWith(SliceableSprite& sprite, const Placement& placement, Vec2 worldA, Vec2 worldB);
};

}  // namespace rulo
