/*
 * Cuts sprites along a line into smaller sprites, and turns a sprite into a slab mesh that shows
 * the same picture. A SliceableSprite takes its outline and its mapping to texture coordinates
 * from the SpriteRenderer on first use, and pieces inherit the mapping so that the picture stays
 * in place. Shown sliceables are listed in a registry service, which the cut-everything calls
 * read. A cut sprite is marked consumed and a slab is marked converted, and both marks keep it
 * from being cut again.
 */
#include "platform/slicing.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "platform/polygon.h"
#include "platform/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<SliceableSprite> kRegistration("SliceableSprite", [](FieldTable<SliceableSprite>& f) {
  f.AddEnum("outline", &SliceableSprite::outline, {{"rect", OutlineMode::Rect}, {"alpha", OutlineMode::Alpha}});
  f.Add("sideMaterial", &SliceableSprite::sideMaterial);
  f.Add("pictureMaterial", &SliceableSprite::pictureMaterial);
  f.Add("alphaThreshold", &SliceableSprite::alphaThreshold);
  f.Add("simplifyTolerance", &SliceableSprite::simplifyTolerance);
});

// The shown sliceables of one engine, in the order they were shown.
class SliceableRegistry {
 public:
  explicit SliceableRegistry(Engine&) {}
  void Add(SliceableSprite* sprite) {
    // Adding a sprite twice leaves one entry, so it isn't listed twice for a cut.
    if (std::find(list_.begin(), list_.end(), sprite) == list_.end()) list_.push_back(sprite);
  }
  // Keeps the order of the others and does nothing for a sprite that isn't listed.
  void Remove(SliceableSprite* sprite) { list_.erase(std::remove(list_.begin(), list_.end(), sprite), list_.end()); }
  const std::vector<SliceableSprite*>& List() const { return list_; }

 private:
  // Plain pointers that own nothing, so a sprite must be taken out before it is destroyed;
  // OnDestroyed sees to that.
  std::vector<SliceableSprite*> list_;
};

std::string Describe(float value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

bool HasTransparency(const Texture& texture, const Rect& pixels) {
  // Rounded outward, so texels the rect covers just partly count too, and clamped to the texture
  // so that the lookup stays inside the pixel data.
  const int x0 = std::max(0, static_cast<int>(std::floor(pixels.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(pixels.y)));
  const int x1 = std::min(texture.width, static_cast<int>(std::ceil(pixels.x + pixels.width)));
  const int y1 = std::min(texture.height, static_cast<int>(std::ceil(pixels.y + pixels.height)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (texture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width) + static_cast<std::size_t>(x)) * 4 + 3] < 255)
        return true;
  return false;
}

// Starts at the lower left and runs counter-clockwise with y up, the direction in which an area
// comes out positive.
std::vector<Vec2> RectOutline(const Rect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
}

// The solid part of the sprite's rect of its texture, in sprite-local units.
std::vector<Vec2> AlphaOutline(const Sprite& sprite, float threshold, float tolerance) {
  const Texture& texture = *sprite.texture;
  const Rect pixels = sprite.PixelRect();
  const Rect local = sprite.LocalRect();
  // The grid starts on a whole texel at or before the rect's edge. This start is added back when
  // the contour is converted below.
  const int x0 = static_cast<int>(std::floor(pixels.x)), y0 = static_cast<int>(std::floor(pixels.y));
  const int width = static_cast<int>(std::ceil(pixels.x + pixels.width)) - x0;
  const int height = static_cast<int>(std::ceil(pixels.y + pixels.height)) - y0;
  if (width <= 0 || height <= 0) return {};
  // Holds just the sprite's window of the texture, row by row, with its own origin at (x0, y0).
  std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          texture.Pixel(x0 + x, y0 + y).a;
  // Simplified while still in grid units, so the tolerance is measured in texels and not in local
  // units.
  polygon::Ring contour = polygon::Simplify(polygon::TraceOuterContour(alpha, width, height, threshold), tolerance);
  for (Vec2& p : contour) {
    const Vec2 texel = p + Vec2(static_cast<float>(x0), static_cast<float>(y0));
    // From texels to local units. With a rect starting at 10, a local left edge of -0.5 and 100
    // pixels per unit, texel 30 becomes -0.5 + 20 / 100 = -0.3.
    p = Vec2(local.x, local.y) + (texel - Vec2(pixels.x, pixels.y)) / sprite.pixelsPerUnit;
  }
  return contour;
}

// A piece's sprite shows the box around its outline, with the same local origin.
Sprite PieceSprite(const Sprite& original, const UvMapping& mapping, const std::vector<Vec2>& outline) {
  // The outline must have at least one point, and its box must have width and height, because the
  // pivot divides by its size.
  Vec2 lo = outline.front(), hi = outline.front();
  for (const Vec2& p : outline) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Sprite piece = original;
  const Vec2 size(static_cast<float>(original.texture->width), static_cast<float>(original.texture->height));
  // The mapping gives texture coordinates from 0 to 1, and multiplying by the texture size turns
  // them into the pixels a sprite rect uses.
  const Vec2 from = mapping(lo) * size, to = mapping(hi) * size;
  piece.rect = {from.x, from.y, to.x - from.x, to.y - from.y};
  // The pivot is where local zero lies as a fraction of the box. A box from -1 to 3 gives 0.25,
  // and one from 1 to 3 gives -0.5, which is outside the piece but keeps it in place.
  piece.pivot = -lo / (hi - lo);
  return piece;
}

}  // namespace

UvMapping UvMapping::FromSprite(const Sprite& sprite) {
  UvMapping mapping;
  // Without a usable texture or size the default mapping is returned, which avoids a division by
  // zero.
  if (!sprite.texture || sprite.texture->width <= 0 || sprite.texture->height <= 0) return mapping;
  const Rect pixels = sprite.PixelRect();
  const Rect local = sprite.LocalRect();
  if (local.width <= 0 || local.height <= 0) return mapping;
  const Vec2 size(static_cast<float>(sprite.texture->width), static_cast<float>(sprite.texture->height));
  // Texture coordinate = local * scale + offset. With a texture 200 wide, a rect at 50 of width
  // 100 and a local span of -0.5 to 0.5, the scale is 0.5 and the offset 0.25 + 0.25 = 0.5, so
  // local -0.5 gives 0.25, which is pixel 50.
  mapping.scale = Vec2(pixels.width / local.width, pixels.height / local.height) / size;
  mapping.offset = Vec2(pixels.x, pixels.y) / size - Vec2(local.x, local.y) * mapping.scale;
  return mapping;
}

// ---------------------------------------------------------------------------------------------
// SliceableSprite

void SliceableSprite::TakeFromSprite() const {
  // Set before anything can fail, so an unusable sprite is reported once and then keeps an empty
  // outline, which slicing refuses.
  ready_ = true;
  const auto* renderer = Object().GetComponent<SpriteRenderer>();
  if (!renderer || !renderer->sprite.texture || renderer->sprite.texture->width <= 0 ||
      renderer->sprite.texture->height <= 0 || !(renderer->sprite.pixelsPerUnit > 0)) {
    LogWarning(Object().Name() + ": a SliceableSprite needs a SpriteRenderer with a texture; it cannot be cut");
    return;
  }
  const Sprite& sprite = renderer->sprite;
  texture_ = sprite.texture;
  mapping_ = UvMapping::FromSprite(sprite);
  if (outline == OutlineMode::Rect) {
    outline_ = RectOutline(sprite.LocalRect());
    return;
  }
  float threshold = alphaThreshold;
  // Written as a negated range test so that NaN falls back to 0.5 as well.
  if (!(threshold > 0 && threshold <= 1)) {
    LogWarning(Object().Name() + ": alphaThreshold " + Describe(alphaThreshold) + " is not in (0, 1]; using 0.5");
    threshold = 0.5f;
  }
  const float tolerance = simplifyTolerance >= 0 ? simplifyTolerance : 0;
  // The cleaning tolerance comes from the sprite's full rect, so it doesn't depend on how much of
  // the picture is solid.
  outline_ = polygon::Cleaned(AlphaOutline(sprite, threshold, tolerance), polygon::Tolerance(RectOutline(sprite.LocalRect())));
  if (outline_.empty()) LogWarning(Object().Name() + ": the sprite has no solid pixels to outline; it cannot be cut");
}

void SliceableSprite::EnsureOutline() const {
  if (!ready_) TakeFromSprite();
}

const std::vector<Vec2>& SliceableSprite::Outline() const {
  EnsureOutline();
  return outline_;
}

void SliceableSprite::SetOutline(std::vector<Vec2> points) {
  // Must come first: it takes the texture and mapping from the sprite, and without it the next
  // getter would do so later and overwrite the points given here.
  EnsureOutline();
  polygon::MakeCounterClockwise(points);
  outline_ = polygon::Cleaned(points, polygon::Tolerance(points));
}

// Positive because stored outlines run counter-clockwise, and zero when there is no outline.
float SliceableSprite::Area() const { return polygon::SignedArea(Outline()); }

const UvMapping& SliceableSprite::Mapping() const {
  EnsureOutline();
  return mapping_;
}

const std::shared_ptr<Texture>& SliceableSprite::PictureTexture() const {
  EnsureOutline();
  return texture_;
}

const std::shared_ptr<Material>& SliceableSprite::PictureMaterial() {
  // A material given in the scene data is used as it is. Otherwise one is made on the first call
  // and kept, so later calls and the pieces share it.
  if (!pictureMaterial) {
    auto material = std::make_shared<Material>();
    material->name = Object().Name() + " picture";
    material->texture = PictureTexture();
    // Unlit, so the slab's face shows the picture exactly as the sprite did.
    material->lit = false;
    if (const auto* renderer = Object().GetComponent<SpriteRenderer>()) {
      material->color = renderer->color;
      // Looks just at the sprite's own part of the texture, so see-through areas elsewhere on a
      // shared sheet don't count. A tint with alpha below 1 also makes the material transparent,
      // as the line below adds.
      if (material->texture) material->transparent = HasTransparency(*material->texture, renderer->sprite.PixelRect());
    }
    material->transparent = material->transparent || material->color.a < 1;
    pictureMaterial = std::move(material);
  }
  return pictureMaterial;
}

const std::shared_ptr<Material>& SliceableSprite::SideMaterial() {
  if (!sideMaterial) {
    auto material = std::make_shared<Material>();
    material->name = Object().Name() + " side";
    material->color = {0.86f, 0.84f, 0.8f, 1};
    sideMaterial = std::move(material);
  }
  return sideMaterial;
}

void SliceableSprite::OnShown() {
  // A sprite that has been cut lives on until the frame ends and must not get back on the list in
  // that time.
  if (consumed_) return;
  GetEngine().Service<SliceableRegistry>().Add(this);
}

void SliceableSprite::OnHidden() {
  // Uses FindService so that hiding doesn't create a registry just to remove something from it.
  if (auto* registry = GetEngine().FindService<SliceableRegistry>()) registry->Remove(this);
}

// The sprite may already have been hidden, which does no harm, as removing it twice has no effect.
void SliceableSprite::OnDestroyed() { OnHidden(); }

// ---------------------------------------------------------------------------------------------
// Slicing

std::vector<SliceableSprite*> Slicing::Slice(SliceableSprite& sprite, Vec2 worldA, Vec2 worldB) {
  return SliceWith(sprite, sprite.Object().LocalToWorld(), worldA, worldB);
}

std::vector<SliceableSprite*> Slicing::SliceWith(SliceableSprite& sprite, const Mat4& m, Vec2 worldA, Vec2 worldB) {
  // Cut, converted, hidden or disabled sprites give an empty result, the same as a line that
  // misses.
  if (sprite.consumed_ || sprite.converted_ || !sprite.IsActiveAndEnabled()) return {};
  const std::vector<Vec2>& outline = sprite.Outline();
  if (outline.size() < 3) return {};

  // The sprite's local XY plane as it projects onto the board: world = A * local + t.
  GameObject& object = sprite.Object();
  // GLM indexes by column first, so m[1][0] is the x part of the local Y axis. Only x and y are
  // used, since the cut happens in the board's plane.
  const float a00 = m[0][0], a01 = m[1][0], a10 = m[0][1], a11 = m[1][1];
  const Vec2 t(m[3][0], m[3][1]);
  const float det = a00 * a11 - a01 * a10;
  // The negated comparison catches NaN too. A plane that projects to a line has no inverse, and
  // dividing by its determinant would give useless points.
  if (!(std::abs(det) > 1e-12f) || !std::isfinite(det)) return {};  // seen edge-on from above
  auto toLocal = [&](Vec2 world) {
    const Vec2 d = world - t;
    // The inverse of the 2x2 part. With scale 2 and t = (1, 0), world (5, 2) gives d = (4, 2) and
    // det = 4, so local is (8 / 4, 4 / 4) = (2, 1).
    return Vec2((a11 * d.x - a01 * d.y) / det, (a00 * d.y - a10 * d.x) / det);
  };
  const std::vector<polygon::Ring> rings = polygon::CutAlongSegment(outline, toLocal(worldA), toLocal(worldB));
  // A line that doesn't divide the outline leaves the sprite as it was, before any material or
  // piece is made.
  if (rings.empty()) return {};

  Engine& engine = object.GetEngine();
  const auto* renderer = object.GetComponent<SpriteRenderer>();
  // Called to make sure that both materials exist. The loop below copies the pointers, so all
  // pieces share them; otherwise each piece would make its own.
  sprite.PictureMaterial();
  sprite.SideMaterial();
  GameObject* parent = object.Parent();
  const int index = object.SiblingIndex();
  std::vector<SliceableSprite*> pieces;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    // Each piece is filled in while detached and joins the scene complete, so code that runs on
    // attaching finds its outline and materials in place.
    std::shared_ptr<GameObject> detached = engine.CreateDetached(object.Name());
    detached->SetTag(object.Tag());
    detached->SetLayer(object.Layer());
    detached->SetLocalPosition(object.LocalPosition());
    detached->SetLocalRotation(object.LocalRotation());
    detached->SetLocalScale(object.LocalScale());
    if (renderer) {
      auto* pieceRenderer = detached->AddComponent<SpriteRenderer>();
      pieceRenderer->sprite = PieceSprite(renderer->sprite, sprite.mapping_, rings[k]);
      pieceRenderer->color = renderer->color;
      pieceRenderer->sortingOrder = renderer->sortingOrder;
      pieceRenderer->SetEnabled(renderer->Enabled());
    }
    auto* piece = detached->AddComponent<SliceableSprite>();
    piece->outline = sprite.outline;
    piece->sideMaterial = sprite.sideMaterial;
    piece->pictureMaterial = sprite.pictureMaterial;
    piece->alphaThreshold = sprite.alphaThreshold;
    piece->simplifyTolerance = sprite.simplifyTolerance;
    // Marks the outline as taken. Without it, the first call to Outline would replace the ring
    // with one read from the piece's sprite.
    piece->ready_ = true;
    piece->outline_ = rings[k];
    piece->mapping_ = sprite.mapping_;
    piece->texture_ = sprite.texture_;
    GameObject* attached = engine.Attach(std::move(detached), parent, true);
    // Puts the pieces right behind the original in order: if it is child 4, they become 5 and 6.
    // Pieces without a parent aren't reordered.
    if (parent) attached->SetSiblingIndex(index + 1 + static_cast<int>(k));
    pieces.push_back(piece);
  }

  // Destruction waits for the end of the frame; the original must stop counting right away.
  sprite.consumed_ = true;
  if (auto* registry = engine.FindService<SliceableRegistry>()) registry->Remove(&sprite);
  object.SetActive(false);
  engine.Destroy(&object);
  return pieces;
}

std::vector<SliceableSprite*> Slicing::SliceChildrenOf(GameObject& parent, Vec2 worldA, Vec2 worldB) {
  std::vector<SliceableSprite*> targets;
  // Collected before cutting, because cutting adds children to this same parent. New pieces are
  // therefore not cut by the same stroke, and just direct children are looked at.
  for (GameObject* child : parent.Children())
    if (auto* sprite = child->GetComponent<SliceableSprite>()) targets.push_back(sprite);
  const Mat4 parentToWorld = parent.LocalToWorld();
  std::vector<SliceableSprite*> pieces;
  for (SliceableSprite* sprite : targets) {
    // Combines the parent's matrix, taken once for all, with the child's own, so each child is cut
    // against the same parent pose.
    auto made = SliceWith(*sprite, parentToWorld * sprite->Object().LocalMatrix(), worldA, worldB);
    pieces.insert(pieces.end(), made.begin(), made.end());
  }
  return pieces;
}

std::vector<SliceableSprite*> Slicing::SliceAll(Engine& engine, Vec2 worldA, Vec2 worldB) {
  std::vector<SliceableSprite*> pieces;
  // Enabled returns its own list, so cutting can change the registry during the loop, and the new
  // pieces aren't cut again by this line.
  for (SliceableSprite* sprite : Enabled(engine)) {
    auto made = Slice(*sprite, worldA, worldB);
    pieces.insert(pieces.end(), made.begin(), made.end());
  }
  return pieces;
}

std::vector<SliceableSprite*> Slicing::SliceAll(Vec2 worldA, Vec2 worldB) {
  return SliceAll(Engine::Current(), worldA, worldB);
}

std::vector<SliceableSprite*> Slicing::Enabled(Engine& engine) {
  std::vector<SliceableSprite*> list;
  if (auto* registry = engine.FindService<SliceableRegistry>())
    for (SliceableSprite* sprite : registry->List())
      if (!sprite->consumed_ && sprite->IsActiveAndEnabled()) list.push_back(sprite);
  return list;
}

std::vector<SliceableSprite*> Slicing::Enabled() { return Enabled(Engine::Current()); }

std::shared_ptr<Mesh> Slicing::Extrude(const std::vector<Vec2>& outline, const UvMapping& mapping, float thickness) {
  polygon::Ring ring = outline;
  polygon::MakeCounterClockwise(ring);
  const auto n = static_cast<std::uint32_t>(ring.size());
  auto mesh = std::make_shared<Mesh>();
  // Fewer than three points enclose nothing, so the mesh comes back empty instead of null.
  if (n < 3) return mesh;
  const std::vector<std::uint32_t> face = polygon::Triangulate(ring);
  const float back = -thickness;
  // Each outline point needs one front vertex, one back vertex and four for the side that starts
  // there: a square gets 4 + 4 + 16 = 24. They aren't shared, because the normals differ.
  mesh->vertices.reserve(6 * n);
  mesh->normals.reserve(6 * n);
  mesh->uvs.reserve(6 * n);
  auto add = [&](Vec2 p, float z, Vec3 normal) {
    mesh->vertices.emplace_back(p.x, p.y, z);
    mesh->normals.push_back(normal);
    mesh->uvs.push_back(mapping(p));
  };
  // The front ring must be added first, as the triangulation's indices are used on it unchanged.
  // The back ring follows, so its vertices are the same indices plus n.
  for (const Vec2& p : ring) add(p, 0, {0, 0, 1});
  for (const Vec2& p : ring) add(p, back, {0, 0, -1});

  std::vector<std::uint32_t> picture = face;
  std::vector<std::uint32_t> sides;
  sides.reserve(face.size() + 6 * n);
  // The back uses the front's triangles with two corners swapped so that they face -Z. They go
  // into the sides list and so get the side material.
  for (std::size_t i = 0; i + 2 < face.size(); i += 3) sides.insert(sides.end(), {n + face[i], n + face[i + 2], n + face[i + 1]});
  for (std::uint32_t i = 0; i < n; ++i) {
    // The modulo joins the last point to the first and closes the wall.
    const Vec2 p = ring[i], q = ring[(i + 1) % n];
    const Vec2 edge = q - p;
    // A bottom edge running along +X has the edge vector (1, 0) and gets the normal (0, -1),
    // pointing down and out. An edge of no length would divide by zero, so it gets a fixed normal.
    const float length = glm::length(edge);
    // Outward of a counter-clockwise ring is to the right of each edge.
    const Vec3 normal = length > 0 ? Vec3(edge.y / length, -edge.x / length, 0) : Vec3(0, 0, 1);
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    add(p, 0, normal);
    add(q, 0, normal);
    add(q, back, normal);
    add(p, back, normal);
    // From base on, the corners are p front, q front, q back and p back. This order makes both
    // triangles counter-clockwise seen from outside.
    sides.insert(sides.end(), {base + 3, base + 2, base + 1, base + 3, base + 1, base});
  }
  // The order matters: ConvertToMesh lists the picture material first and the side material second
  // to match.
  mesh->subMeshes = {std::move(picture), std::move(sides)};
  mesh->RecalculateBounds();
  mesh->MarkTopologyChanged();
  return mesh;
}

bool Slicing::ConvertToMesh(SliceableSprite& sprite, float thickness) {
  GameObject& object = sprite.Object();
  // The finite test is needed because infinity would pass the comparison with zero.
  if (!std::isfinite(thickness) || thickness <= 0) {
    LogWarning(object.Name() + ": cannot make a slab " + Describe(thickness) + " thick; it stays a sprite");
    return false;
  }
  if (sprite.consumed_) return false;
  const std::vector<Vec2>& outline = sprite.Outline();
  if (outline.size() < 3 || !(polygon::SignedArea(outline) > 0)) {
    LogWarning(object.Name() + ": no outline to make a slab of; it stays a sprite");
    return false;
  }
  std::shared_ptr<Mesh> mesh = Extrude(outline, sprite.Mapping(), thickness);
  mesh->name = object.Name();
  auto* filter = object.GetComponent<MeshFilter>();
  // Components already on the object are reused, so it doesn't end up with two filters or
  // renderers.
  if (!filter) filter = object.AddComponent<MeshFilter>();
  filter->mesh = std::move(mesh);
  auto* meshRenderer = object.GetComponent<MeshRenderer>();
  if (!meshRenderer) meshRenderer = object.AddComponent<MeshRenderer>();
  // Must happen before the SpriteRenderer goes, because a newly made picture material reads its
  // colour and texture rect.
  meshRenderer->materials = {sprite.PictureMaterial(), sprite.SideMaterial()};
  if (auto* spriteRenderer = object.GetComponent<SpriteRenderer>()) {
    // Destruction waits for the end of the frame, so it is switched off now to keep sprite and
    // slab from both being drawn in this one.
    spriteRenderer->SetEnabled(false);
    object.GetEngine().Destroy(spriteRenderer);
  }
  // From here on SliceWith refuses this sprite, since it would cut the flat outline and not the
  // mesh.
  sprite.converted_ = true;
  return true;
}

}  // namespace rulo
