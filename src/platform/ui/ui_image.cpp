/*
 * Turns an image's rectangle, sprite and fill settings into textured triangles for the draw list.
 * BuildShape works in the object's own space and chooses between nine slices, a plain quad, a
 * straight fill and a radial fill; Draw then applies the transform and final colour. The code for
 * the shared graphic base is here too: its colour, its registration with the UI system and its
 * cached rectangle lookup.
 */
#include "platform/ui/ui_image.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/render/render_fields.h"
#include "platform/ui/ui_group.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace rulo {
namespace {

const ComponentRegistration<UiImage> kRegistration("UiImage", &UiImage::Describe);

using Point = UiImage::Point;

// Maps a point of the rectangle to the sprite's uv rectangle.
struct UvMap {
  Rect rect;
  Rect uv;
  // Linear in both axes: with x 10 and width 100, a point at 35 lies a quarter across, so a uv
  // range from 0.5 to 1 gives 0.625. A side of zero length maps to the start of its uv range
  // instead of dividing by zero.
  Point At(Vec2 p) const {
    const float fx = rect.width != 0 ? (p.x - rect.x) / rect.width : 0;
    const float fy = rect.height != 0 ? (p.y - rect.y) / rect.height : 0;
    return {p, {uv.x + fx * uv.width, uv.y + fy * uv.height}};
  }
};

void PushQuad(std::vector<Point>& out, Point a, Point b, Point c, Point d) {
  out.insert(out.end(), {a, b, c, a, c, d});
}

void PushRect(std::vector<Point>& out, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi) {
  // Drops empty or inverted pieces, so callers may pass slices with a zero border unchecked.
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  PushQuad(out, {lo, uvLo}, {{hi.x, lo.y}, {uvHi.x, uvLo.y}}, {hi, uvHi}, {{lo.x, hi.y}, {uvLo.x, uvHi.y}});
}

// Where a ray from the centre at this angle leaves the rectangle.
Vec2 BoundaryPoint(const Rect& r, float radians) {
  const Vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  const Vec2 dir(std::cos(radians), std::sin(radians));
  // The nearer side wins, hence the minimum. On the square from -1 to 1 at 45 degrees both sides
  // give about 1.414, which lands on the corner (1, 1). A direction almost parallel to a side
  // skips that side, avoiding a division by nearly zero.
  float t = 1e30f;
  if (std::abs(dir.x) > 1e-7f) t = std::min(t, r.width * 0.5f / std::abs(dir.x));
  if (std::abs(dir.y) > 1e-7f) t = std::min(t, r.height * 0.5f / std::abs(dir.y));
  return centre + dir * t;
}

// The sweep is measured on the unit square and stretched onto the rectangle, so the share of the area
// filled is the fill amount whatever the rectangle's shape.
void PushRadial(std::vector<Point>& out, const UvMap& map, float fill, UiFillOrigin origin, bool clockwise) {
  const Rect unit{-1, -1, 2, 2};
  const Rect& r = map.rect;
  // Takes -1 to the rectangle's low edge and 1 to its high edge on each axis, then adds the
  // matching uv.
  auto onRect = [&](Vec2 u) { return map.At({r.x + (u.x + 1) * 0.5f * r.width, r.y + (u.y + 1) * 0.5f * r.height}); };
  constexpr float kPi = 3.14159265358979f;
  float start = 0;
  switch (origin) {
    case UiFillOrigin::Right: start = 0; break;
    case UiFillOrigin::Top: start = kPi * 0.5f; break;
    case UiFillOrigin::Left: start = kPi; break;
    case UiFillOrigin::Bottom: start = kPi * 1.5f; break;
  }
  // Angles grow counter-clockwise, while the list below holds distances travelled along the sweep;
  // the sign turns such a distance back into a real angle.
  const float sign = clockwise ? -1.0f : 1.0f;
  const float sweep = fill * 2 * kPi;
  // Break the sweep at the corners, so each triangle's outer edge lies on one side of the square.
  std::vector<float> angles{0};
  for (int k = 0; k < 4; ++k) {
    const float corner = kPi * 0.25f + kPi * 0.5f * static_cast<float>(k);
    // Distance from the start to this corner, wrapped into one turn. For a clockwise half fill
    // from the left, the corners lie 135, 45, 315 and 225 degrees along; only 45 and 135 fall
    // inside the 180 degree sweep, so three triangles result.
    float along = std::fmod(sign * (corner - start), 2 * kPi);
    if (along < 0) along += 2 * kPi;
    if (along > 0 && along < sweep) angles.push_back(along);
  }
  angles.push_back(sweep);
  std::sort(angles.begin(), angles.end());
  const Point c = onRect({0, 0});
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    if (angles[i + 1] - angles[i] <= 0) continue;
    const Point a = onRect(BoundaryPoint(unit, start + sign * angles[i]));
    const Point b = onRect(BoundaryPoint(unit, start + sign * angles[i + 1]));
    // Keep every triangle counter-clockwise.
    if (clockwise)
      out.insert(out.end(), {c, b, a});
    else
      out.insert(out.end(), {c, a, b});
  }
}

}  // namespace

Deferred<UiBorder> FieldCodec<UiBorder>::Read(const Json& json, ParseContext& context) {
  if (!json.is_array() || json.size() != 4) context.Fail("borders [left, bottom, right, top]", json);
  float v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    ParseContext::Step step(context, i);
    v[i] = data::ReadFloat(json[i], context);
    // Written as a negated comparison so that not-a-number fails too.
    if (!(v[i] >= 0)) context.Fail("a border of 0 or more pixels", json[i]);
  }
  return Constant(UiBorder{v[0], v[1], v[2], v[3]});
}

void UiImage::Describe(FieldTable<UiImage>& f) {
  f.Add("sprite", &UiImage::sprite);
  f.Add("color", &UiImage::color);
  f.Add("raycastTarget", &UiImage::raycastTarget);
  f.AddEnum("imageType", &UiImage::type,
            {{"Simple", UiImageType::Simple}, {"Sliced", UiImageType::Sliced}, {"Filled", UiImageType::Filled}});
  f.Add("border", &UiImage::border);
  f.AddEnum("fillMethod", &UiImage::fillMethod,
            {{"Horizontal", UiFillMethod::Horizontal},
             {"Vertical", UiFillMethod::Vertical},
             {"Radial360", UiFillMethod::Radial360}});
  f.AddEnum("fillOrigin", &UiImage::fillOrigin,
            {{"Bottom", UiFillOrigin::Bottom},
             {"Right", UiFillOrigin::Right},
             {"Top", UiFillOrigin::Top},
             {"Left", UiFillOrigin::Left}});
  f.Add("fillClockwise", &UiImage::fillClockwise);
  f.Add("fillAmount", &UiImage::fillAmount_);
}

Color UiGraphic::DrawColor(float groupAlpha) const {
  // Only the two alphas are clamped here; the colour channels and groupAlpha are used as given.
  // Alpha 0.8 with tint alpha 0.5 under groups at 0.5 draws at 0.2.
  return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
          UiClamp01(color.a) * UiClamp01(stateTint.a) * groupAlpha};
}

void UiGraphic::OnCreated() { GetEngine().Service<UiSystem>().Register(this); }

void UiGraphic::OnDestroyed() {
  if (UiSystem* ui = GetEngine().FindService<UiSystem>()) ui->Unregister(this);
}

UiRect* UiGraphic::Rect() const {
  if (!ui_) ui_ = &GetEngine().Service<UiSystem>();
  // Looks the node up again only when the UI's generation number has changed, so any change of an
  // object's rectangle must move that number or the old pointer stays in use. A missing rectangle
  // is cached as null in the same way.
  if (const std::uint64_t generation = ui_->Generation(); generation != rectGeneration_) {
    const UiSystem::Node* node = ui_->NodeOf(&Object());
    rect_ = node ? node->rect : nullptr;
    rectGeneration_ = generation;
  }
  return rect_;
}

// Clamps on reading as well, because Describe binds the raw field and scene data does not pass
// through SetFillAmount.
float UiImage::FillAmount() const { return UiClamp01(fillAmount_); }
void UiImage::SetFillAmount(float amount) { fillAmount_ = UiClamp01(amount); }

void UiImage::BuildShape(std::vector<Point>& out) const {
  const UiRect* rectComponent = Rect();
  if (!rectComponent) return;
  const rulo::Rect r = rectComponent->LocalRect();
  rulo::Rect uv{0, 0, 1, 1};
  Vec2 spriteSize{0, 0};
  if (sprite.texture && sprite.texture->width > 0 && sprite.texture->height > 0) {
    const rulo::Rect px = sprite.PixelRect();
    const float tw = static_cast<float>(sprite.texture->width), th = static_cast<float>(sprite.texture->height);
    // Pixels become shares of the texture: 64 pixels starting at 128 in a texture 256 wide give uv
    // x 0.5 and width 0.25.
    uv = {px.x / tw, px.y / th, px.width / tw, px.height / th};
    spriteSize = {px.width, px.height};
  }
  const Vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
  const Vec2 uvLo(uv.x, uv.y), uvHi(uv.x + uv.width, uv.y + uv.height);
  const UvMap map{r, uv};

  // Slicing divides by the sprite's size, so an image without a usable texture falls through to
  // the plain rectangle.
  if (type == UiImageType::Sliced && spriteSize.x > 0 && spriteSize.y > 0) {
    // Borders that do not fit shrink together, so opposite corners meet in the middle.
    float left = border.left, right = border.right, bottom = border.bottom, top = border.top;
    // Borders of 30 and 10 in a width of 20 are scaled by 0.5 to 15 and 5.
    if (left + right > r.width && left + right > 0) {
      const float k = r.width / (left + right);
      left *= k;
      right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
      const float k = r.height / (bottom + top);
      bottom *= k;
      top *= k;
    }
    const float xs[4] = {lo.x, lo.x + left, hi.x - right, hi.x};
    const float ys[4] = {lo.y, lo.y + bottom, hi.y - top, hi.y};
    // Uses the unshrunk borders: the sprite is still cut at the same pixels, and a shrunken corner
    // shows its whole artwork smaller.
    const float us[4] = {uvLo.x, uvLo.x + border.left / spriteSize.x * uv.width,
                         uvHi.x - border.right / spriteSize.x * uv.width, uvHi.x};
    const float vs[4] = {uvLo.y, uvLo.y + border.bottom / spriteSize.y * uv.height,
                         uvHi.y - border.top / spriteSize.y * uv.height, uvHi.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) PushRect(out, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
    return;
  }
  if (type != UiImageType::Filled) {
    PushRect(out, lo, hi, uvLo, uvHi);
    return;
  }
  const float fill = FillAmount();
  if (fill <= 0) return;
  // A full image needs no fill geometry, whatever the method.
  if (fill >= 1) {
    PushRect(out, lo, hi, uvLo, uvHi);
    return;
  }
  switch (fillMethod) {
    case UiFillMethod::Horizontal: {
      const float w = r.width * fill;
      // At 0.25 of a width of 200 the strip is 50 wide, against the right edge for Right and the
      // left edge otherwise. Its uv come from the same points, so the fill uncovers the sprite
      // instead of squeezing it.
      const float x0 = fillOrigin == UiFillOrigin::Right ? hi.x - w : lo.x;
      PushRect(out, map.At({x0, lo.y}).position, {x0 + w, hi.y}, map.At({x0, lo.y}).uv, map.At({x0 + w, hi.y}).uv);
      break;
    }
    case UiFillMethod::Vertical: {
      const float h = r.height * fill;
      const float y0 = fillOrigin == UiFillOrigin::Top ? hi.y - h : lo.y;
      PushRect(out, {lo.x, y0}, {hi.x, y0 + h}, map.At({lo.x, y0}).uv, map.At({hi.x, y0 + h}).uv);
      break;
    }
    case UiFillMethod::Radial360:
      PushRadial(out, map, fill, fillOrigin, fillClockwise);
      break;
  }
}

void UiImage::Draw(UiDrawList& list, float groupAlpha) {
  const Color c = DrawColor(groupAlpha);
  if (c.a <= 0) return;
  // Reused between draws to keep its capacity, so it must be cleared before each build.
  thread_local std::vector<Point> shape;
  shape.clear();
  BuildShape(shape);
  if (shape.empty()) return;
  const Mat4 m = Object().LocalToWorld();
  list.Begin(UiBatchKind::Image, sprite.texture);
  for (std::size_t i = 0; i + 2 < shape.size(); i += 3) {
    UiVertex v[3];
    for (int k = 0; k < 3; ++k) {
      // The 1 in the last component lets the matrix's translation apply.
      const Vec4 p = m * Vec4(shape[i + k].position, 0, 1);
      v[k] = {{p.x, p.y}, shape[i + k].uv, c, 0};
    }
    list.Triangle(v[0], v[1], v[2]);
  }
}

}  // namespace rulo
