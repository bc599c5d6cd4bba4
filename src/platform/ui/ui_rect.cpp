/*
 * Turns a UI node's anchors, pivot and size delta into a rectangle in its own space, and keeps the
 * node's local position in step with its parent's rectangle. Measuring climbs the hierarchy: a
 * node asks its parent for a rectangle until a root layer supplies its size, or the lack of a UI
 * parent yields an empty one. Cached node pointers and sizes hang on two counters in UiSystem, so
 * a changed anchor, pivot or size delta must raise the layout counter before a size is read again.
 */
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_system.h"

namespace rulo {
namespace {

const ComponentRegistration<UiRect> kRegistration("UiRect", &UiRect::Describe);

}  // namespace

// The scene's anchoredPosition lands in startPosition_, which only seeds the placement in
// OnCreated; from then on the local position holds the truth.
void UiRect::Describe(FieldTable<UiRect>& f) {
  f.Add("anchorMin", &UiRect::anchorMin_);
  f.Add("anchorMax", &UiRect::anchorMax_);
  f.Add("pivot", &UiRect::pivot_);
  f.Add("anchoredPosition", &UiRect::startPosition_);
  f.Add("sizeDelta", &UiRect::sizeDelta_);
}

Rect UiLocalRectOf(const GameObject& object) {
  const UiSystem::Node* node = object.GetEngine().Service<UiSystem>().NodeOf(&object);
  if (!node) return {};
  if (const UiRect* rect = node->rect) return rect->LocalRect();
  if (const UiCanvas* canvas = node->canvas; canvas && canvas->IsRoot()) {
    const Vec2 size = canvas->Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  }
  return {};
}

bool UiQuadContains(const std::array<Vec3, 4>& corners, Vec2 point) {
  // Inside a convex quad: the point is on the same side of every edge.
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec2 a(corners[i]);
    const Vec2 b(corners[(i + 1) % 4]);
    // The sign tells on which side of the edge the point lies. With a = (0, 0), b = (0, 10) and
    // the point (3, 5), cross = 0 * 5 - 10 * 3 = -30, so it counts as negative. A zero counts for
    // neither side, so a point on an edge is inside.
    const float cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (cross > 0) ++positive;
    if (cross < 0) ++negative;
  }
  if (positive && negative) return false;
  // A quad squashed to a line or a point holds nothing.
  const Vec2 d1 = Vec2(corners[2]) - Vec2(corners[0]);
  // The cross product of the diagonals is twice the quad's area. Without this test a collapsed
  // quad would accept points on its own line, where the edge products are all zero.
  const Vec2 d2 = Vec2(corners[3]) - Vec2(corners[1]);
  return std::abs(d1.x * d2.y - d1.y * d2.x) > 1e-6f;
}

void UiRect::Link() const {
  if (!ui_) ui_ = &GetEngine().Service<UiSystem>();
  const GameObject* parent = Object().Parent();
  // Asking for the generation may rebuild the index, which frees the old nodes, so it comes before
  // the cached pointers are trusted or fetched again.
  const std::uint64_t generation = ui_->Generation();
  if (generation == linkGeneration_ && parent == linkParent_) return;
  if (parent != linkParent_) ui_->LayoutChanged();  // the sizes below it were measured in the old parent
  ownNode_ = ui_->NodeOf(&Object());
  parentNode_ = parent ? ui_->NodeOf(parent) : nullptr;
  linkGeneration_ = generation;
  linkParent_ = parent;
}

Rect UiRect::ParentRect() const {
  Link();
  if (!parentNode_) return {};
  if (const UiRect* rect = parentNode_->rect) return rect->LocalRect();
  if (const UiCanvas* canvas = parentNode_->canvas; canvas && canvas->IsRoot()) {
    const Vec2 size = canvas->Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  }
  return {};
}

void UiRect::OnCreated() {
  GetEngine().Service<UiSystem>().Register(this);
  Place(startPosition_);
}

void UiRect::OnDestroyed() {
  if (UiSystem* ui = GetEngine().FindService<UiSystem>()) ui->Unregister(this);
}

Vec2 UiRect::Size() const {
  const Rect r = LocalRect();
  return {r.width, r.height};
}

const UiCanvas* UiRect::RootLayerHere() const {
  Link();
  const UiCanvas* canvas = ownNode_ ? ownNode_->canvas : nullptr;
  return canvas && canvas->IsRoot() ? canvas : nullptr;
}

Rect UiRect::LocalRect() const {
  // A root layer's own rect follows the screen, whatever its fields say.
  if (const UiCanvas* canvas = RootLayerHere()) {
    const Vec2 size = canvas->Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  }
  // Kept while this node's fields and its parent's rectangle stay as they were (the parent checks its own
  // parent the same way, so a change anywhere above is seen).
  const Rect parent = ParentRect();
  // Read after ParentRect(), because linking a node further up may raise the version; an earlier
  // reading would mark the fresh result as stale.
  const std::uint64_t version = ui_->LayoutVersion();
  if (rectVersion_ == version && parent == measuredIn_) return localRect_;
  // With a parent of 800 x 600, anchors (0, 0) to (1, 0) and a size delta of (-40, 60), the size
  // is 760 x 60; a pivot of (0.5, 0.5) then puts the rectangle's corner at (-380, -30).
  const Vec2 size = Vec2(parent.width, parent.height) * (anchorMax_ - anchorMin_) + sizeDelta_;
  localRect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  measuredIn_ = parent;
  rectVersion_ = version;
  return localRect_;
}

void UiRect::Changed() {
  Link();
  ui_->LayoutChanged();
}

// The pivot picks the spot between the two anchors. In a parent rectangle {-400, -300, 800, 600},
// anchors (0, 0) to (1, 0) with a centred pivot give the anchor (0.5, 0), hence the reference (0,
// -300).
Vec2 UiRect::Reference() const {
  const Rect r = ParentRect();
  const Vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return Vec2(r.x, r.y) + Vec2(r.width, r.height) * anchor;
}

// Moves the node by as much as its reference point moved. If the parent grows from 800 to 1000
// wide about its centre, a node anchored at the right edge sees its reference go from 400 to 500
// and shifts by 100.
void UiRect::Sync() {
  if (RootLayerHere()) return;
  const GameObject* parent = Object().Parent();
  const Vec2 reference = Reference();
  // A new parent keeps the node where it was put; a resized one carries it along with its anchors.
  if (parent == referenceParent_ && reference != reference_) {
    Vec3 local = Object().LocalPosition();
    local.x += reference.x - reference_.x;
    local.y += reference.y - reference_.y;
    Object().SetLocalPosition(local);
  }
  referenceParent_ = parent;
  reference_ = reference;
}

Vec2 UiRect::AnchoredPosition() const {
  const_cast<UiRect*>(this)->Sync();
  return Vec2(Object().LocalPosition()) - reference_;
}

// Records the reference it placed against, so the next Sync() finds no difference and does not
// shift the node a second time. The local z is kept.
void UiRect::Place(Vec2 anchoredPosition) {
  referenceParent_ = Object().Parent();
  reference_ = Reference();
  Vec3 local = Object().LocalPosition();
  local.x = reference_.x + anchoredPosition.x;
  local.y = reference_.y + anchoredPosition.y;
  Object().SetLocalPosition(local);
}

void UiRect::SetAnchoredPosition(Vec2 position) {
  Sync();
  Place(position);
}

void UiRect::SetAnchorMin(Vec2 anchor) { SetAnchors(anchor, anchorMax_); }
void UiRect::SetAnchorMax(Vec2 anchor) { SetAnchors(anchorMin_, anchor); }

void UiRect::SetAnchors(Vec2 min, Vec2 max) {
  // Read before the anchors change, while the local position still matches the old reference.
  // Changed() must then run before Place(), which measures with the new fields.
  const Vec2 position = AnchoredPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  Changed();
  Place(position);
}

void UiRect::SetPivot(Vec2 pivot) {
  const Vec2 position = AnchoredPosition();
  pivot_ = pivot;
  Changed();
  Place(position);
}

void UiRect::SetSizeDelta(Vec2 sizeDelta) {
  // The size does not move the pivot, so the local position stays.
  sizeDelta_ = sizeDelta;
  Changed();
}

// The anchors' share of the parent cancels out. With a share of 400 and a delta of 20 the size is
// 420; asking for 500 gives a delta of 20 + 500 - 420 = 100.
void UiRect::SetSize(Vec2 size) { SetSizeDelta(sizeDelta_ + size - Size()); }

std::array<Vec3, 4> UiRect::WorldCorners() const {
  const Rect r = LocalRect();
  const Mat4 m = Object().LocalToWorld();
  auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
  return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

// Spans the lowest and highest corner on each axis, so for a rotated node it is larger than the
// node itself.
Rect UiRect::PixelRect() const {
  const auto corners = WorldCorners();
  Vec2 lo(corners[0]), hi(corners[0]);
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace rulo
