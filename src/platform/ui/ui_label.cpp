/*
 * Keeps a laid-out text mesh for each label and draws it as glyph quads. Refresh compares the
 * current inputs with copies saved at the last layout and rebuilds only on a difference. Draw does
 * not call it, so Refresh or Mesh must run first for a change to show.
 */
#include "platform/ui/ui_label.h"

#include "platform/ui/ui_rect.h"

#include <algorithm>

namespace rulo {
namespace {

const ComponentRegistration<UiLabel> kRegistration("UiLabel", &UiLabel::Describe);

// Covers the fields that Style fills in. A field added there but not here could change without
// causing a new layout.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.font == b.font && a.size == b.size && a.color == b.color && a.alignH == b.alignH && a.alignV == b.alignV &&
         a.wrap == b.wrap && a.richText == b.richText && a.lineSpacing == b.lineSpacing;
}

}  // namespace

void UiLabel::Describe(FieldTable<UiLabel>& f) {
  f.Add("text", &UiLabel::text_);
  f.Add("font", &UiLabel::font);
  f.Add("fontSize", &UiLabel::fontSize);
  f.Add("color", &UiLabel::color);
  f.AddEnum("alignH", &UiLabel::alignH,
            {{"Left", TextAlignH::Left}, {"Center", TextAlignH::Center}, {"Right", TextAlignH::Right}});
  f.AddEnum("alignV", &UiLabel::alignV,
            {{"Top", TextAlignV::Top}, {"Middle", TextAlignV::Middle}, {"Bottom", TextAlignV::Bottom}});
  f.Add("wrap", &UiLabel::wrap);
  f.Add("richText", &UiLabel::richText);
  f.Add("lineSpacing", &UiLabel::lineSpacing);
  f.Add("bestFit", &UiLabel::bestFit);
  f.Add("raycastTarget", &UiLabel::raycastTarget);
}

TextStyle UiLabel::Style() const {
  TextStyle style;
  style.font = font;
  style.size = fontSize;
  // The base colour is laid out opaque; the label's own colour and alpha are applied when drawn, so a
  // fade or a recolour never shapes again.
  style.color = {1, 1, 1, 1};
  style.alignH = alignH;
  style.alignV = alignV;
  style.wrap = wrap;
  style.richText = richText;
  style.lineSpacing = lineSpacing;
  return style;
}

TextMesh UiLabel::LayOut(TextService& text, const TextStyle& style, Vec2 box) const {
  TextMesh mesh = text.Layout(style, text_, box);
  // An empty box gives no size to fit to, so the first layout stands.
  if (!bestFit || box.x <= 0 || box.y <= 0) return mesh;
  // Glyph outlines scale with the size, so the ratio lands close; a few more steps absorb rounding.
  TextStyle fitted = style;
  for (int step = 0; step < 4 && (mesh.extent.x > box.x || mesh.extent.y > box.y); ++step) {
    // Text 200 wide in a box 100 wide, with its height fitting, gives 0.5, so size 36 becomes
    // 17.64 after the 0.98 margin. The small floor prevents division by zero.
    const float ratio = std::min(box.x / std::max(mesh.extent.x, 1e-3f), box.y / std::max(mesh.extent.y, 1e-3f));
    fitted.size *= std::min(ratio, 1.0f) * 0.98f;
    mesh = text.Layout(fitted, text_, box);
  }
  return mesh;
}

bool UiLabel::Refresh() {
  TextService& text = GetEngine().Service<TextService>();
  const UiRect* rect = Rect();
  const Vec2 box = rect ? rect->Size() : Vec2(0, 0);
  const TextStyle style = Style();
  if (laidOut_ && laidText_ == text_ && laidBox_ == box && laidAtlas_ == text.Atlas().version &&
      SameStyle(style, laidStyle_) && laidBestFit_ == bestFit)
    return false;
  mesh_ = LayOut(text, style, box);
  laidBestFit_ = bestFit;
  laidOut_ = true;
  laidText_ = text_;
  laidStyle_ = style;
  laidBox_ = box;
  // Read after the layout, so a version change made by the layout itself does not cause another
  // one next time.
  laidAtlas_ = text.Atlas().version;
  ++layoutCount_;
  return true;
}

const TextMesh& UiLabel::Mesh() {
  Refresh();
  return mesh_;
}

void UiLabel::Draw(UiDrawList& list, float groupAlpha) {
  const Color base = DrawColor(groupAlpha);
  if (base.a <= 0 || mesh_.quads.empty()) return;
  const UiRect* rect = Rect();
  const rulo::Rect local = rect ? rect->LocalRect() : rulo::Rect{};
  const Mat4 m = Object().LocalToWorld();
  const Vec2 origin(local.x, local.y);
  auto at = [&](Vec2 p) {
    // Glyph positions count from the rectangle's low corner, so that offset is added before the
    // transform.
    const Vec4 w = m * Vec4(origin + p, 0, 1);
    return Vec2(w.x, w.y);
  };
  list.Begin(UiBatchKind::Text, nullptr);
  for (const GlyphQuad& q : mesh_.quads) {
    // Runs in the base colour follow the label's colour; coloured runs keep theirs, with its alpha.
    const bool baseRun = q.color.r == 1 && q.color.g == 1 && q.color.b == 1;
    // A run at alpha 0.5 in a label at 0.4 draws at 0.2. A run explicitly coloured pure white
    // counts as base and takes the label's colour.
    Color c = baseRun ? base : Color{q.color.r, q.color.g, q.color.b, q.color.a * base.a};
    const UiVertex a{at(q.min), q.uvMin, c, q.weight};
    const UiVertex b{at({q.max.x, q.min.y}), {q.uvMax.x, q.uvMin.y}, c, q.weight};
    const UiVertex d{at(q.max), q.uvMax, c, q.weight};
    const UiVertex e{at({q.min.x, q.max.y}), {q.uvMin.x, q.uvMax.y}, c, q.weight};
    // The corners go round the quad in order; swapping two would cross its edges.
    list.Quad(a, b, d, e);
  }
}

}  // namespace rulo
