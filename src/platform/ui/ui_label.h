// A text label: shaped, laid out in its rect and drawn from the signed-distance glyph atlas, so it stays
// sharp at any scale. Lays out again only when its text, style or box changes (or the atlas moved
// glyphs), never per frame.
#pragma once

#include <memory>
#include <string>

#include "platform/data/scene_data.h"
#include "platform/text/text.h"
#include "platform/ui/ui_graphic.h"

namespace rulo {

class UiLabel : public UiGraphic {
 public:
  UiLabel() { raycastTarget = false; }  // labels let the finger through unless told otherwise

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  std::shared_ptr<Font> font;  // null: the default display font
  float fontSize = 36;
  TextAlignH alignH = TextAlignH::Center;
  TextAlignV alignV = TextAlignV::Middle;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1;
  // Shrinks the font below fontSize as far as the text needs to fit its rect (a long number in a pill).
  bool bestFit = false;

  // The laid-out text, brought up to date first.
  const TextMesh& Mesh();
  // How many times it has been laid out (shaping is paid once per change).
  int LayoutCount() const { return layoutCount_; }
  // Lays out again if anything it depends on changed; true when it did.
  bool Refresh();

  void Draw(UiDrawList& list, float groupAlpha) override;

  std::string_view TypeName() const override { return "UiLabel"; }
  static void Describe(FieldTable<UiLabel>& fields);

 private:
  TextStyle Style() const;
  TextMesh LayOut(TextService& text, const TextStyle& style, Vec2 box) const;

  std::string text_;
  TextMesh mesh_;
  bool laidOut_ = false;
  std::string laidText_;
  TextStyle laidStyle_;
  Vec2 laidBox_{-1, -1};
  bool laidBestFit_ = false;
  std::uint64_t laidAtlas_ = 0;
  int layoutCount_ = 0;
};

}  // namespace rulo
