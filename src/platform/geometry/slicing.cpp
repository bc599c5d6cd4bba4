#include "platform/geometry/slicing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/base/log.h"
#include "platform/geometry/picture_opacity.h"
#include "platform/geometry/polygon.h"
#include "platform/data/scene_data.h"

namespace rulo {

// The shown sliceables of one engine, in the order they were shown, and what the last parent's
// cuts learned about its children.
class SliceableRegistry {
 public:
  explicit SliceableRegistry(Engine&) {}

  void Add(SliceableSprite* sprite) {
    if (!quiet_) ++generation_;
    if (sprite->listed_) return;
    sprite->listed_ = true;
    list_.push_back(sprite);
  }
  void Remove(SliceableSprite* sprite) {
    if (!quiet_) ++generation_;
    if (!sprite->listed_) return;
    sprite->listed_ = false;
    list_.erase(std::find(list_.begin(), list_.end(), sprite));
  }
  const std::vector<SliceableSprite*>& List() const { return list_; }

  // Changes that a cut makes itself (its pieces shown, the original hidden) are accounted for
  // by the cut; they must not throw away what the registry knows about the children.
  class QuietScope {
   public:
    explicit QuietScope(SliceableRegistry* registry) : registry_(registry), was_(registry && registry->quiet_) {
      if (registry_) registry_->quiet_ = true;
    }
    ~QuietScope() {
      if (registry_) registry_->quiet_ = was_;
    }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

   private:
    SliceableRegistry* registry_;
    bool was_;
  };

  // The parent's children and the sliceable each one's GetComponent finds, in sibling order.
  // Kept while the children stay the same objects and no sliceable anywhere was shown, hidden,
  // or destroyed behind the cuts' back.
  struct Children {
    std::vector<const GameObject*> objects;
    std::vector<SliceableSprite*> sprites;
  };
  const Children& ChildrenOf(const GameObject& parent) {
    if (!ChildrenStillMatch(parent)) {
      children_.objects.clear();
      children_.sprites.clear();
      for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
        const GameObject* child = parent.Child(i);
        children_.objects.push_back(child);
        children_.sprites.push_back(child->GetComponent<SliceableSprite>());
      }
      childrenOf_ = &parent;
      childrenGeneration_ = generation_;
      childrenDeaths_ = Deaths();
    }
    cuts_.clear();
    return children_;
  }
  // The child at `index` was cut into `pieces`, which now follow it among the children.
  void ChildCut(std::size_t index, std::vector<SliceableSprite*> pieces) { cuts_.push_back({index, std::move(pieces)}); }
  // After the cuts: the remembered children take in the pieces.
  void CutsDone() {
    if (cuts_.empty()) return;
    next_.objects.clear();
    next_.sprites.clear();
    std::size_t from = 0;
    for (const auto& [index, pieces] : cuts_) {
      next_.objects.insert(next_.objects.end(), children_.objects.begin() + static_cast<std::ptrdiff_t>(from),
                           children_.objects.begin() + static_cast<std::ptrdiff_t>(index + 1));
      next_.sprites.insert(next_.sprites.end(), children_.sprites.begin() + static_cast<std::ptrdiff_t>(from),
                           children_.sprites.begin() + static_cast<std::ptrdiff_t>(index + 1));
      for (SliceableSprite* piece : pieces) {
        next_.objects.push_back(&piece->Object());
        next_.sprites.push_back(piece);
      }
      from = index + 1;
    }
    next_.objects.insert(next_.objects.end(), children_.objects.begin() + static_cast<std::ptrdiff_t>(from),
                         children_.objects.end());
    next_.sprites.insert(next_.sprites.end(), children_.sprites.begin() + static_cast<std::ptrdiff_t>(from),
                         children_.sprites.end());
    std::swap(children_, next_);
    cuts_.clear();
  }

  // A number for the parent's world pose, the same while the pose stays the same.
  std::uint64_t ParentPoseNumber(const Mat4& parentToWorld) {
    if (parentPose_ == 0 || parentToWorld != parentToWorld_) {
      parentToWorld_ = parentToWorld;
      parentPose_ = ++poseNumbers_;
    }
    return parentPose_;
  }

  // Every sliceable's end, in any engine: a remembered pointer may be dangling after one.
  static std::uint64_t Deaths() { return deaths_.load(std::memory_order_relaxed); }
  static void CountDeath() { deaths_.fetch_add(1, std::memory_order_relaxed); }

 private:
  bool ChildrenStillMatch(const GameObject& parent) const {
    if (childrenOf_ != &parent || childrenGeneration_ != generation_ || childrenDeaths_ != Deaths()) return false;
    if (children_.objects.size() != parent.ChildCount()) return false;
    for (std::size_t i = 0; i < children_.objects.size(); ++i)
      if (children_.objects[i] != parent.Child(i)) return false;
    return true;
  }

  std::vector<SliceableSprite*> list_;
  std::uint64_t generation_ = 0;
  bool quiet_ = false;
  const GameObject* childrenOf_ = nullptr;
  std::uint64_t childrenGeneration_ = 0;
  std::uint64_t childrenDeaths_ = 0;
  Children children_, next_;
  struct Cut {
    std::size_t index;
    std::vector<SliceableSprite*> pieces;
  };
  std::vector<Cut> cuts_;
  Mat4 parentToWorld_{1};
  std::uint64_t parentPose_ = 0;
  std::uint64_t poseNumbers_ = 0;
  static inline std::atomic<std::uint64_t> deaths_{0};
};

namespace {

const ComponentRegistration<SliceableSprite> kRegistration("SliceableSprite", [](FieldTable<SliceableSprite>& f) {
  f.AddEnum("outline", &SliceableSprite::outline, {{"rect", OutlineMode::Rect}, {"alpha", OutlineMode::Alpha}});
  f.Add("sideMaterial", &SliceableSprite::sideMaterial);
  f.Add("pictureMaterial", &SliceableSprite::pictureMaterial);
  f.Add("alphaThreshold", &SliceableSprite::alphaThreshold);
  f.Add("simplifyTolerance", &SliceableSprite::simplifyTolerance);
  f.Add("rimShowsPicture", &SliceableSprite::rimShowsPicture);
});

std::string Describe(float value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::vector<Vec2> RectOutline(const Rect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
}

// The solid part of the sprite's rect of its texture, in sprite-local units.
std::vector<Vec2> AlphaOutline(const Sprite& sprite, float threshold, float tolerance) {
  const Texture& texture = *sprite.texture;
  const Rect pixels = sprite.PixelRect();
  const Rect local = sprite.LocalRect();
  const int x0 = static_cast<int>(std::floor(pixels.x)), y0 = static_cast<int>(std::floor(pixels.y));
  const int width = static_cast<int>(std::ceil(pixels.x + pixels.width)) - x0;
  const int height = static_cast<int>(std::ceil(pixels.y + pixels.height)) - y0;
  if (width <= 0 || height <= 0) return {};
  std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          texture.Pixel(x0 + x, y0 + y).a;
  polygon::Ring contour = polygon::Simplify(polygon::TraceOuterContour(alpha, width, height, threshold), tolerance);
  for (Vec2& p : contour) {
    const Vec2 texel = p + Vec2(static_cast<float>(x0), static_cast<float>(y0));
    p = Vec2(local.x, local.y) + (texel - Vec2(pixels.x, pixels.y)) / sprite.pixelsPerUnit;
  }
  return contour;
}

// A piece's sprite shows the box around its outline, with the same local origin.
Sprite PieceSprite(const Sprite& original, const UvMapping& mapping, const std::vector<Vec2>& outline) {
  Vec2 lo = outline.front(), hi = outline.front();
  for (const Vec2& p : outline) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Sprite piece = original;
  const Vec2 size(static_cast<float>(original.texture->width), static_cast<float>(original.texture->height));
  const Vec2 from = mapping(lo) * size, to = mapping(hi) * size;
  piece.rect = {from.x, from.y, to.x - from.x, to.y - from.y};
  piece.pivot = -lo / (hi - lo);
  return piece;
}

}  // namespace

UvMapping UvMapping::FromSprite(const Sprite& sprite) {
  UvMapping mapping;
  if (!sprite.texture || sprite.texture->width <= 0 || sprite.texture->height <= 0) return mapping;
  const Rect pixels = sprite.PixelRect();
  const Rect local = sprite.LocalRect();
  if (local.width <= 0 || local.height <= 0) return mapping;
  const Vec2 size(static_cast<float>(sprite.texture->width), static_cast<float>(sprite.texture->height));
  mapping.scale = Vec2(pixels.width / local.width, pixels.height / local.height) / size;
  mapping.offset = Vec2(pixels.x, pixels.y) / size - Vec2(local.x, local.y) * mapping.scale;
  mapping.uvMin = Vec2(pixels.x, pixels.y) / size;
  mapping.uvMax = Vec2(pixels.x + pixels.width, pixels.y + pixels.height) / size;
  return mapping;
}

bool UvMapping::OnRectEdge(Vec2 a, Vec2 b) const {
  const Vec2 p = (*this)(a), q = (*this)(b);
  constexpr float kNear = 1e-4f;
  const auto both = [&](float u, float v, float line) { return std::fabs(u - line) < kNear && std::fabs(v - line) < kNear; };
  return both(p.x, q.x, uvMin.x) || both(p.x, q.x, uvMax.x) || both(p.y, q.y, uvMin.y) || both(p.y, q.y, uvMax.y);
}

// ---------------------------------------------------------------------------------------------
// SliceableSprite

void SliceableSprite::TakeFromSprite() const {
  ready_ = true;
  footprint_.valid = false;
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
  if (!(threshold > 0 && threshold <= 1)) {
    LogWarning(Object().Name() + ": alphaThreshold " + Describe(alphaThreshold) + " is not in (0, 1]; using 0.5");
    threshold = 0.5f;
  }
  const float tolerance = simplifyTolerance >= 0 ? simplifyTolerance : 0;
  outline_ = polygon::Cleaned(AlphaOutline(sprite, threshold, tolerance), polygon::Tolerance(RectOutline(sprite.LocalRect())));
  if (outline_.empty()) LogWarning(Object().Name() + ": the sprite has no solid pixels to outline; it cannot be cut");
}

SliceableSprite::~SliceableSprite() { SliceableRegistry::CountDeath(); }

const SliceableSprite::Footprint& SliceableSprite::FootprintAt(const BoardPlacement& placement) const {
  const std::vector<Vec2>& points = Outline();  // first, since taking the outline drops the footprint
  if (footprint_.valid && footprint_.placement == placement) return footprint_;
  footprint_ = {};
  footprint_.valid = true;
  footprint_.placement = placement;
  BoxOnBoard(points, placement, footprint_);
  return footprint_;
}

void SliceableSprite::BoxOnBoard(const std::vector<Vec2>& points, const BoardPlacement& placement, Footprint& footprint) {
  footprint.lo = Vec2(std::numeric_limits<float>::max());
  footprint.hi = Vec2(std::numeric_limits<float>::lowest());
  footprint.reachFromOrigin = 0;
  if (points.size() < 3) return;
  for (const Vec2& p : points) {
    const Vec2 world(placement.a00 * p.x + placement.a01 * p.y + placement.t.x,
                     placement.a10 * p.x + placement.a11 * p.y + placement.t.y);
    footprint.lo = glm::min(footprint.lo, world);
    footprint.hi = glm::max(footprint.hi, world);
  }
  footprint.reachFromOrigin = std::max({std::abs(footprint.lo.x), std::abs(footprint.lo.y), std::abs(footprint.hi.x),
                                        std::abs(footprint.hi.y)});
}

void SliceableSprite::EnsureOutline() const {
  if (!ready_) TakeFromSprite();
}

const std::vector<Vec2>& SliceableSprite::Outline() const {
  EnsureOutline();
  return outline_;
}

void SliceableSprite::SetOutline(std::vector<Vec2> points) {
  EnsureOutline();
  polygon::MakeCounterClockwise(points);
  outline_ = polygon::Cleaned(points, polygon::Tolerance(points));
  footprint_.valid = false;
}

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
  if (!pictureMaterial) {
    auto material = std::make_shared<Material>();
    material->name = Object().Name() + " picture";
    material->texture = PictureTexture();
    // Unlit, so the slab's face shows the picture exactly as the sprite did.
    material->lit = false;
    if (const auto* renderer = Object().GetComponent<SpriteRenderer>()) {
      material->color = renderer->color;
      material->transparent =
          GetEngine().Service<PictureOpacity>().HasTransparency(material->texture, renderer->sprite.PixelRect());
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
  if (consumed_) return;
  // The engine's registry, looked up once per picture: its pieces are handed it when made.
  if (!registry_) registry_ = &GetEngine().Service<SliceableRegistry>();
  registry_->Add(this);
}

void SliceableSprite::OnHidden() {
  if (auto* registry = GetEngine().FindService<SliceableRegistry>()) registry->Remove(this);
}

void SliceableSprite::OnDestroyed() { OnHidden(); }

// ---------------------------------------------------------------------------------------------
// Slicing

bool Slicing::MayBeCut(const SliceableSprite& sprite) {
  return !sprite.consumed_ && !sprite.converted_ && sprite.IsActiveAndEnabled();
}

Slicing::Placement Slicing::OnTheBoard(const Mat4& m) { return {m[0][0], m[1][0], m[0][1], m[1][1], {m[3][0], m[3][1]}}; }

bool Slicing::FootprintStillHolds(const SliceableSprite& sprite, std::uint64_t parentPose) {
  const Footprint& footprint = sprite.footprint_;
  const GameObject& object = sprite.Object();
  return footprint.valid && footprint.parentPose == parentPose && footprint.localPosition == object.LocalPosition() &&
         footprint.localRotation == object.LocalRotation() && footprint.localScale == object.LocalScale();
}

const Slicing::Footprint& Slicing::ChildFootprint(const SliceableSprite& sprite, const Mat4& parentToWorld,
                                                  std::uint64_t parentPose) {
  const GameObject& object = sprite.Object();
  Footprint& footprint = sprite.footprint_;
  sprite.FootprintAt(OnTheBoard(parentToWorld * object.LocalMatrix()));
  footprint.parentPose = parentPose;
  footprint.localPosition = object.LocalPosition();
  footprint.localRotation = object.LocalRotation();
  footprint.localScale = object.LocalScale();
  return footprint;
}

// A cut's line, measured once for every sliceable it is held against.
struct Slicing::CutLine {
  CutLine(Vec2 a, Vec2 b) : a(a) {
    const float length = glm::length(b - a);
    exact = !(length > 0);
    dir = exact ? Vec2(0, 0) : (b - a) / length;
    reachFromOrigin = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
  }
  Vec2 a, dir;
  float reachFromOrigin;
  bool exact;  // no direction to measure along: the exact cut decides
};

bool Slicing::LineMayCross(const Footprint& footprint, const CutLine& line) {
  if (footprint.lo.x > footprint.hi.x) return false;  // no outline: never cut
  if (line.exact) return true;
  // Signed distances of the box's corners to the line: the centre's, plus or minus its reach.
  const Vec2 centre = (footprint.lo + footprint.hi) * 0.5f, half = (footprint.hi - footprint.lo) * 0.5f;
  const float middle = line.dir.x * (centre.y - line.a.y) - line.dir.y * (centre.x - line.a.x);
  const float reach = std::abs(line.dir.x) * half.y + std::abs(line.dir.y) * half.x;
  // Far above single-precision rounding at these coordinates, far below any cut spacing: a box
  // this close to the line goes on to the exact cut.
  const float slack = 1e-5f * std::max(footprint.reachFromOrigin, line.reachFromOrigin) + 1e-6f;
  return !(middle - reach > slack || middle + reach < -slack);  // NaN falls through to the exact cut
}

std::vector<SliceableSprite*> Slicing::Slice(SliceableSprite& sprite, Vec2 worldA, Vec2 worldB) {
  if (!MayBeCut(sprite)) return {};
  const Placement placement = OnTheBoard(sprite.Object().LocalToWorld());
  if (!LineMayCross(sprite.FootprintAt(placement), CutLine(worldA, worldB))) return {};
  return SliceWith(sprite, placement, worldA, worldB);
}

std::vector<SliceableSprite*> Slicing::SliceWith(SliceableSprite& sprite, const Placement& placement, Vec2 worldA,
                                                 Vec2 worldB) {
  const std::vector<Vec2>& outline = sprite.Outline();
  if (outline.size() < 3) return {};

  // The sprite's local XY plane as it projects onto the board: world = A * local + t.
  const float a00 = placement.a00, a01 = placement.a01, a10 = placement.a10, a11 = placement.a11;
  const Vec2 t = placement.t;
  const float det = a00 * a11 - a01 * a10;
  if (!(std::abs(det) > 1e-12f) || !std::isfinite(det)) return {};  // seen edge-on from above
  auto toLocal = [&](Vec2 world) {
    const Vec2 d = world - t;
    return Vec2((a11 * d.x - a01 * d.y) / det, (a00 * d.y - a10 * d.x) / det);
  };
  const std::vector<polygon::Ring> rings = polygon::CutAlongSegment(outline, toLocal(worldA), toLocal(worldB));
  if (rings.empty()) return {};
  return MakePieces(sprite, rings);
}

std::vector<SliceableSprite*> Slicing::MakePieces(SliceableSprite& sprite, const std::vector<std::vector<Vec2>>& rings) {
  GameObject& object = sprite.Object();
  SliceableRegistry::QuietScope quiet(object.GetEngine().FindService<SliceableRegistry>());
  const int index = object.SiblingIndex();
  const SpriteRenderer* renderer = PrepareForPieces(sprite);
  std::vector<SliceableSprite*> pieces;
  for (std::size_t k = 0; k < rings.size(); ++k)
    pieces.push_back(MakePiece(sprite, renderer, rings[k], index + 1 + static_cast<int>(k)));
  Consume(sprite);
  return pieces;
}

SliceableSprite* Slicing::MakePiece(SliceableSprite& sprite, const SpriteRenderer* renderer, std::vector<Vec2> ring,
                                    int siblingIndex) {
  GameObject& object = sprite.Object();
  GameObject* parent = object.Parent();
  // Made in place among the children with its components filled before they are added: no tree
  // to build and attach for one object of two components.
  GameObject* pieceObject = object.GetEngine().CreateObject(object.Name(), parent);
  pieceObject->SetTag(object.Tag());
  pieceObject->SetLayer(object.Layer());
  pieceObject->SetLocalPosition(object.LocalPosition());
  pieceObject->SetLocalRotation(object.LocalRotation());
  pieceObject->SetLocalScale(object.LocalScale());
  if (renderer) {
    auto pieceRenderer = std::make_shared<SpriteRenderer>();
    pieceRenderer->sprite = PieceSprite(renderer->sprite, sprite.mapping_, ring);
    pieceRenderer->color = renderer->color;
    pieceRenderer->sortingOrder = renderer->sortingOrder;
    pieceRenderer->SetEnabled(renderer->Enabled());
    pieceObject->AddComponent(std::move(pieceRenderer));
  }
  auto piece = std::make_shared<SliceableSprite>();
  piece->outline = sprite.outline;
  piece->sideMaterial = sprite.sideMaterial;
  piece->pictureMaterial = sprite.pictureMaterial;
  piece->alphaThreshold = sprite.alphaThreshold;
  piece->simplifyTolerance = sprite.simplifyTolerance;
  piece->rimShowsPicture = sprite.rimShowsPicture;
  piece->cutPiece_ = true;
  piece->ready_ = true;
  piece->outline_ = std::move(ring);
  piece->mapping_ = sprite.mapping_;
  piece->texture_ = sprite.texture_;
  piece->registry_ = sprite.registry_;
  SliceableSprite* raw = piece.get();
  pieceObject->AddComponent(std::move(piece));
  // Made last among the children; moving it means a search of them all, so only when needed.
  if (parent && siblingIndex != static_cast<int>(parent->ChildCount()) - 1) pieceObject->SetSiblingIndex(siblingIndex);
  return raw;
}

// The materials every piece shares, made before the first piece; the sprite the pieces copy from.
const SpriteRenderer* Slicing::PrepareForPieces(SliceableSprite& sprite) {
  sprite.PictureMaterial();
  sprite.SideMaterial();
  return sprite.Object().GetComponent<SpriteRenderer>();
}

void Slicing::Consume(SliceableSprite& sprite) {
  // Destruction waits for the end of the frame; the original must stop counting right away.
  GameObject& object = sprite.Object();
  Engine& engine = object.GetEngine();
  sprite.consumed_ = true;
  if (auto* registry = engine.FindService<SliceableRegistry>()) registry->Remove(&sprite);
  object.SetActive(false);
  engine.Destroy(&object);
}

std::vector<SliceableSprite*> Slicing::SliceChildrenOf(GameObject& parent, Vec2 worldA, Vec2 worldB) {
  auto& registry = parent.GetEngine().Service<SliceableRegistry>();
  const Mat4 parentToWorld = parent.LocalToWorld();
  const std::uint64_t parentPose = registry.ParentPoseNumber(parentToWorld);
  const SliceableRegistry::Children& children = registry.ChildrenOf(parent);
  const CutLine line(worldA, worldB);
  std::vector<SliceableSprite*> pieces;
  for (std::size_t i = 0; i < children.sprites.size(); ++i) {
    SliceableSprite* sprite = children.sprites[i];
    if (!sprite || sprite->consumed_ || sprite->converted_) continue;
    // A footprint from earlier cuts rejects most children before anything else is looked at;
    // a new one is only made for a child that is shown.
    const bool known = FootprintStillHolds(*sprite, parentPose);
    if (!known && !sprite->IsActiveAndEnabled()) continue;
    const Footprint& footprint = known ? sprite->footprint_ : ChildFootprint(*sprite, parentToWorld, parentPose);
    if (!LineMayCross(footprint, line)) continue;
    if (known && !sprite->IsActiveAndEnabled()) continue;
    std::vector<SliceableSprite*> made = SliceWith(*sprite, footprint.placement, worldA, worldB);
    if (made.empty()) continue;
    pieces.insert(pieces.end(), made.begin(), made.end());
    registry.ChildCut(i, std::move(made));
  }
  registry.CutsDone();
  return pieces;
}

// The cuts of one outline under one placement, in order: the pieces a cut makes take the cuts after
// it. Parallel cuts in order along their normal are found by a search instead of a visit each.
struct Slicing::Sweep {
  Sweep(const std::vector<CutSegment>& cuts, const Placement& placement, float det) : cuts(cuts), placement(placement), det(det) {
    lines.reserve(cuts.size());
    for (const CutSegment& c : cuts) lines.emplace_back(c.a, c.b);
    FindOrder();
  }

  // Appends the final pieces of the ring, taking cuts from `first` on, with the number of the cut
  // that made each (`madeBy`: the ring's own, kNotCut for the outline itself).
  static constexpr std::size_t kNotCut = static_cast<std::size_t>(-1);
  void Cut(polygon::Ring ring, std::size_t first, std::size_t madeBy, std::vector<polygon::Ring>& out,
           std::vector<std::size_t>& made) const {
    // The last piece of a cut is taken on here rather than one call deeper: a strip's rest is cut
    // 200 times over, and the order of the pieces stays that of the calls.
    while (true) {
      std::vector<polygon::Ring> pieces = FirstCut(ring, first);
      if (pieces.empty()) break;
      cutAny = true;
      const std::size_t k = first;
      for (std::size_t p = 0; p + 1 < pieces.size(); ++p) Cut(std::move(pieces[p]), k + 1, k, out, made);
      ring = std::move(pieces.back());
      first = k + 1;
      madeBy = k;
    }
    out.push_back(std::move(ring));
    made.push_back(madeBy);
  }

 private:
  // The pieces of the first cut from `first` on that goes through the ring, its number left in
  // `first`; none when no cut does.
  std::vector<polygon::Ring> FirstCut(const polygon::Ring& ring, std::size_t& first) const {
    if (ring.size() < 3) return {};
    Footprint box;
    SliceableSprite::BoxOnBoard(ring, placement, box);
    std::size_t k = first, end = lines.size();
    if (sorted) Narrow(box, k, end);
    for (; k < end; ++k) {
      if (!LineMayCross(box, lines[k])) continue;
      std::vector<polygon::Ring> pieces = polygon::CutAlongSegment(ring, ToLocal(cuts[k].a), ToLocal(cuts[k].b));
      if (pieces.empty()) continue;
      first = k;
      return pieces;
    }
    return {};
  }

  Vec2 ToLocal(Vec2 world) const {
    const Vec2 d = world - placement.t;
    return Vec2((placement.a11 * d.x - placement.a01 * d.y) / det, (placement.a00 * d.y - placement.a10 * d.x) / det);
  }

  // Parallel lines (directions within 1e-4) whose offsets along the common normal rise strictly with
  // the cut's number: the lines that may cross a box are then a run of numbers, found by bisection.
  void FindOrder() {
    if (lines.size() < 8) return;
    const Vec2 dir = lines[0].dir;
    normal = {-static_cast<double>(dir.y), static_cast<double>(dir.x)};
    double deviation = 0, reach = 0;
    offsets.reserve(lines.size());
    for (const CutLine& line : lines) {
      if (line.exact || !std::isfinite(line.reachFromOrigin)) return;
      deviation = std::max({deviation, std::abs(double(line.dir.x) - dir.x), std::abs(double(line.dir.y) - dir.y)});
      reach = std::max(reach, double(line.reachFromOrigin));
      offsets.push_back(normal.x * line.a.x + normal.y * line.a.y);
    }
    if (deviation > 1e-4) return;
    for (std::size_t k = 1; k < offsets.size(); ++k)
      if (!(offsets[k] > offsets[k - 1])) return;
    sorted = true;
    reach_ = reach;
    deviation_ = deviation;
  }

  // Far wider than what the exact test's single-precision arithmetic and the lines' slightly
  // different directions can move a distance by, so a cut outside [k, end) surely passes the box.
  void Narrow(const Footprint& box, std::size_t& k, std::size_t& end) const {
    if (!(box.lo.x <= box.hi.x) || !std::isfinite(box.reachFromOrigin)) return;
    const double scale = 4 * (reach_ + box.reachFromOrigin) + 1;
    const double margin = 2e-3 * scale + 4 * deviation_ * scale;
    const double cx = 0.5 * (double(box.lo.x) + box.hi.x), cy = 0.5 * (double(box.lo.y) + box.hi.y);
    const double hx = 0.5 * (double(box.hi.x) - box.lo.x), hy = 0.5 * (double(box.hi.y) - box.lo.y);
    const double centre = normal.x * cx + normal.y * cy;
    const double half = std::abs(normal.x) * hx + std::abs(normal.y) * hy;
    const auto from = std::lower_bound(offsets.begin(), offsets.end(), centre - half - margin);
    const auto to = std::upper_bound(offsets.begin(), offsets.end(), centre + half + margin);
    k = std::max(k, static_cast<std::size_t>(from - offsets.begin()));
    end = std::min(end, static_cast<std::size_t>(to - offsets.begin()));
  }

  const std::vector<CutSegment>& cuts;
  const Placement& placement;
  const float det;
  std::vector<CutLine> lines;

 public:
  mutable bool cutAny = false;  // some cut went through the outline

 private:
  bool sorted = false;
  struct {
    double x = 0, y = 0;
  } normal;
  std::vector<double> offsets;
  double reach_ = 0, deviation_ = 0;
};

std::vector<SliceableSprite*> Slicing::SliceChildrenOf(GameObject& parent, const std::vector<CutSegment>& cuts) {
  auto& registry = parent.GetEngine().Service<SliceableRegistry>();
  const Mat4 parentToWorld = parent.LocalToWorld();
  const std::uint64_t parentPose = registry.ParentPoseNumber(parentToWorld);
  const SliceableRegistry::Children& children = registry.ChildrenOf(parent);

  // Every child's final pieces as outlines first.
  struct Job {
    std::size_t child;
    SliceableSprite* sprite;
    std::vector<polygon::Ring> rings;        // in sibling order
    std::vector<std::size_t> madeBy;          // the cut that made each
    std::vector<SliceableSprite*> pieces;     // by ring
    const SpriteRenderer* renderer = nullptr;
    std::size_t made = 0, lastMade = 0;       // pieces made so far; the ring of the last one
  };
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < children.sprites.size(); ++i) {
    SliceableSprite* sprite = children.sprites[i];
    // Nothing a cut does changes whether another child is shown: one look serves every cut.
    if (!sprite || sprite->consumed_ || sprite->converted_ || !sprite->IsActiveAndEnabled()) continue;
    const Footprint& footprint =
        FootprintStillHolds(*sprite, parentPose) ? sprite->footprint_ : ChildFootprint(*sprite, parentToWorld, parentPose);
    const Placement& placement = footprint.placement;
    const float det = placement.a00 * placement.a11 - placement.a01 * placement.a10;
    if (sprite->Outline().size() < 3 || !(std::abs(det) > 1e-12f) || !std::isfinite(det)) continue;
    Job job{i, sprite, {}, {}, {}, nullptr, 0, 0};
    const Sweep sweep(cuts, placement, det);
    // Room for a band between every two cuts, so the pieces are not moved as they come.
    job.rings.reserve(cuts.size() + 1);
    job.madeBy.reserve(cuts.size() + 1);
    sweep.Cut(sprite->Outline(), 0, Sweep::kNotCut, job.rings, job.madeBy);
    if (!sweep.cutAny) continue;
    job.pieces.resize(job.rings.size(), nullptr);
    job.renderer = PrepareForPieces(*sprite);
    jobs.push_back(std::move(job));
  }

  // Then the objects, made in the order the cuts one by one would have made them (cut by cut,
  // children in sibling order), each placed among the pieces of its original made so far.
  struct Made {
    std::size_t cut, job, ring;
    bool operator<(const Made& o) const { return std::tie(cut, job, ring) < std::tie(o.cut, o.job, o.ring); }
  };
  std::vector<Made> order;
  for (std::size_t j = 0; j < jobs.size(); ++j)
    for (std::size_t r = 0; r < jobs[j].rings.size(); ++r) order.push_back({jobs[j].madeBy[r], j, r});
  std::sort(order.begin(), order.end());
  SliceableRegistry::QuietScope quiet(&registry);
  for (const Made& m : order) {
    Job& job = jobs[m.job];
    // Its place: after the pieces of earlier rings made so far. Bands come in ring order, so
    // usually that is every piece made so far.
    int before = 0;
    if (job.made == 0 || m.ring > job.lastMade)
      before = static_cast<int>(job.made);
    else
      for (std::size_t r = 0; r < m.ring; ++r) before += job.pieces[r] != nullptr;
    job.pieces[m.ring] = MakePiece(*job.sprite, job.renderer, std::move(job.rings[m.ring]),
                                   job.sprite->Object().SiblingIndex() + 1 + before);
    ++job.made;
    job.lastMade = std::max(job.lastMade, m.ring);
  }
  std::vector<SliceableSprite*> pieces;
  for (Job& job : jobs) {
    Consume(*job.sprite);
    pieces.insert(pieces.end(), job.pieces.begin(), job.pieces.end());
    registry.ChildCut(job.child, std::move(job.pieces));
  }
  registry.CutsDone();
  return pieces;
}

std::vector<SliceableSprite*> Slicing::SliceAll(Engine& engine, Vec2 worldA, Vec2 worldB) {
  std::vector<SliceableSprite*> pieces;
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

namespace {

// What Mesh::RecalculateBounds makes of a slab: its walls and faces repeat the ring's points at the
// two depths, so the ring alone gives the box, with the same comparisons and ties.
Bounds SlabBounds(const polygon::Ring& ring, float back) {
  Vec2 lo = ring.front(), hi = lo;
  for (const Vec2& p : ring) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Bounds bounds;
  bounds.min = {lo.x, lo.y, glm::min(0.0f, back)};
  bounds.max = {hi.x, hi.y, glm::max(0.0f, back)};
  return bounds;
}

}  // namespace

std::shared_ptr<Mesh> Slicing::Extrude(const std::vector<Vec2>& outline, const UvMapping& mapping, float thickness,
                                       bool rimShowsPicture, bool cutWalls) {
  // A counter-clockwise outline (every sliceable's is) is used as it is, not copied.
  polygon::Ring reversed;
  if (polygon::SignedArea(outline) < 0) reversed.assign(outline.rbegin(), outline.rend());
  const polygon::Ring& ring = reversed.empty() ? outline : reversed;
  const auto n = static_cast<std::uint32_t>(ring.size());
  auto mesh = std::make_shared<Mesh>();
  if (n < 3) return mesh;
  std::vector<std::uint32_t> face = polygon::Triangulate(ring);
  const float back = -thickness;
  // Written in place: each slab is made once a piece, 60 to 200 a roll.
  const std::size_t vertexCount = 6 * static_cast<std::size_t>(n);
  mesh->vertices.resize(vertexCount);
  mesh->normals.resize(vertexCount);
  mesh->uvs.resize(vertexCount);
  Vec3* vertex = mesh->vertices.data();
  Vec3* vertexNormal = mesh->normals.data();
  Vec2* uv = mesh->uvs.data();
  auto add = [&](Vec2 p, float z, Vec3 normal) {
    *vertex++ = Vec3(p.x, p.y, z);
    *vertexNormal++ = normal;
    *uv++ = mapping(p);
  };
  for (const Vec2& p : ring) add(p, 0, {0, 0, 1});
  for (const Vec2& p : ring) add(p, back, {0, 0, -1});

  std::vector<std::uint32_t> sides;
  sides.reserve(face.size() + 6 * n);
  for (std::size_t i = 0; i + 2 < face.size(); i += 3) sides.insert(sides.end(), {n + face[i], n + face[i + 2], n + face[i + 1]});
  std::vector<std::uint32_t> picture = std::move(face);
  picture.reserve(picture.size() + 6 * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vec2 p = ring[i], q = ring[(i + 1) % n];
    const Vec2 edge = q - p;
    const float length = glm::length(edge);
    // Outward of a counter-clockwise ring is to the right of each edge.
    const Vec3 normal = length > 0 ? Vec3(edge.y / length, -edge.x / length, 0) : Vec3(0, 0, 1);
    const auto base = 2 * n + 4 * i;
    add(p, 0, normal);
    add(q, 0, normal);
    add(q, back, normal);
    add(p, back, normal);
    const bool rim = mapping.OnRectEdge(p, q);
    std::vector<std::uint32_t>& wall = (rim && rimShowsPicture) || (!rim && cutWalls) ? picture : sides;
    wall.insert(wall.end(), {base + 3, base + 2, base + 1, base + 3, base + 1, base});
  }
  mesh->subMeshes.resize(2);
  mesh->subMeshes[0] = std::move(picture);
  mesh->subMeshes[1] = std::move(sides);
  mesh->bounds = SlabBounds(ring, back);
  mesh->MarkTopologyChanged();
  return mesh;
}

bool Slicing::ConvertToMesh(SliceableSprite& sprite, float thickness) {
  GameObject& object = sprite.Object();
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
  std::shared_ptr<Mesh> mesh = Extrude(outline, sprite.Mapping(), thickness, sprite.rimShowsPicture, sprite.cutPiece_);
  mesh->name = object.Name();
  auto* filter = object.GetComponent<MeshFilter>();
  if (!filter) filter = object.AddComponent<MeshFilter>();
  filter->mesh = std::move(mesh);
  auto* meshRenderer = object.GetComponent<MeshRenderer>();
  if (!meshRenderer) meshRenderer = object.AddComponent<MeshRenderer>();
  meshRenderer->materials = {sprite.PictureMaterial(), sprite.SideMaterial()};
  if (auto* spriteRenderer = object.GetComponent<SpriteRenderer>()) {
    spriteRenderer->SetEnabled(false);
    object.GetEngine().Destroy(spriteRenderer);
  }
  sprite.converted_ = true;
  return true;
}

}  // namespace rulo
