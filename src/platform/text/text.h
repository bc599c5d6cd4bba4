// Text: font assets, rich-text runs, shaping and layout into quads over one signed-distance atlas.
//
//   auto& text = engine.Service<TextService>();
//   TextMesh mesh = text.Layout(style, "<b>Claim</b> 2x", {300, 80});  // again only when something changed
//   // draw mesh.quads over text.Atlas() (R8, re-upload when its version changes)
//
// Shaping and rasterising happen once per new text or glyph; the atlas only grows and keeps what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"
#include "platform/base/math.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;

namespace rulo {

// One shaped glyph, in em units (1 = the font's em), relative to the pen.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  float advance = 0, offsetX = 0, offsetY = 0;
};

// An asset: content.Load<Font>("fonts/<file>.ttf"); a missing or corrupt file is a ContentError naming the
// file. Usable as a component field std::shared_ptr<Font> ({"asset": "fonts/..."} in JSON).
// Defined here (not only declared) because component fields name their asset type by typeid; its members
// belong to the text engine (text_*.cpp). Not for use from several threads at once.
struct Font {
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Whether the font has a glyph for this code point.
  bool Has(char32_t codepoint) const;
  // Shapes one run of UTF-8 text of a single script in this font.
  std::vector<ShapedGlyph> Shape(std::string_view utf8) const;
  // A word of context-free characters (below) from the tables, without the shaper; false, and `out`
  // untouched, when some character is not one of them.
  bool ShapeFromAlone(std::string_view text, std::vector<ShapedGlyph>& out) const;
  // The advance of a space, in em.
  float SpaceAdvance() const { return spaceAdvance; }

  std::string file;
  std::uint64_t id = 0;  // unique in the process: caches key by it, never by address
  std::string bytes;     // the file's bytes: both libraries read the font from here
  FT_LibraryRec_* library = nullptr;
  FT_FaceRec_* face = nullptr;  // sized to the atlas base size
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;    // scaled to font units
  hb_buffer_t* buffer = nullptr;  // reused for every shaping call
  float unitsPerEm = 1000;
  float ascender = 0.8f, descender = -0.2f, lineHeight = 1.2f;  // em units; descender below 0
  float spaceAdvance = 0.25f;
  // Characters (ASCII digits and . , % + -) whose shaping among themselves is each one's glyph
  // alone plus a kerning adjustment per pair, checked at load over every pair and triple; words of only
  // these skip the shaper. Indexed by character; kerning by first * 128 + second.
  std::vector<bool> contextFree;
  std::vector<ShapedGlyph> alone;
  std::vector<float> kerning;
};

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextStyle {
  std::shared_ptr<Font> font;  // null: the game's default display font
  float size = 36.0f;          // em size in layout pixels (reference-layout pixels)
  Color color{1, 1, 1, 1};
  TextAlignH alignH = TextAlignH::Center;
  TextAlignV alignV = TextAlignV::Middle;
  bool wrap = true;      // wrap at word boundaries to the box width
  bool richText = true;  // parse <b>, <color=#RRGGBB>, <size=N>; bad markup shows as plain text
  float lineSpacing = 1.0f;
};

// One glyph to draw: a quad in label-local layout pixels (origin at the box's bottom-left, +y up), its
// rectangle in the atlas as normalised uv (uvMin is the texel corner at min), its colour, and a weight
// offset for bold (added to the SDF edge threshold in the shader; 0 for regular).
struct GlyphQuad {
  Vec2 min, max;
  Vec2 uvMin, uvMax;
  Color color;
  float weight = 0.0f;
};

struct TextMesh {
  std::vector<GlyphQuad> quads;
  Vec2 extent{0, 0};     // size of the laid-out text block
  float pixelRange = 0;  // SDF spread in atlas texels (for the shader's smoothing)
};

// The single-channel signed-distance atlas: 128 is the glyph edge, larger is inside. It only grows; what it
// holds keeps its place when it grows (uv of old glyphs may be rescaled: re-read quads when version changes).
// Rows are stored bottom row first, like textures.
struct GlyphAtlas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint64_t version = 0;
};

class TextEngine;

// Per-engine service: engine.Service<TextService>().
class TextService {
 public:
  explicit TextService(Engine& engine);
  ~TextService();
  TextService(const TextService&) = delete;
  TextService& operator=(const TextService&) = delete;

  // Shapes and rasterises what is new; pure function of its inputs otherwise. The caller keeps the result
  // and calls again only when text, style, box size or atlas version changes.
  TextMesh Layout(const TextStyle& style, std::string_view text, Vec2 boxSize);
  const GlyphAtlas& Atlas() const;
  // The default fonts, from the content folder (else the game's own when it has none): loaded by the
  // first layout, or now to check them; ContentError naming the file when one is broken.
  void LoadFonts();

 private:
  Engine& engine_;
  std::unique_ptr<TextEngine> impl_;
};

// Rich-text subset, exposed for tests and for the label: runs of plain text with their attributes.
struct TextRun {
  std::string text;
  bool bold = false;
  std::optional<Color> color;
  std::optional<float> size;
  bool operator==(const TextRun&) const = default;
};
std::vector<TextRun> ParseRichText(std::string_view markup);

}  // namespace rulo
