// Inside the text engine: the font asset, shaping, the distance-field rasteriser, the atlas and the layout
// engine behind TextService. Only text_*.cpp and the text tests include this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/text.h"

namespace rulo {

// Em size at which glyphs are rasterised into the atlas, and how far (in atlas texels) the distance
// field reaches each side of the edge before it saturates at 0 or 255.
inline constexpr int kSdfBaseSize = 48;
inline constexpr int kSdfSpread = 6;

// Reads a TrueType or OpenType file; ContentError "<file>: expected ..., found ..." when it is missing or
// not a font.
// Read within kMaxAssetBytes.
std::shared_ptr<Font> LoadFont(const std::string& file);
// The same from the file's bytes (file names it in messages).
std::shared_ptr<Font> DecodeFont(std::string bytes, const std::string& file);

// Next code point of UTF-8 text at `at` (advanced past it); malformed bytes read as U+FFFD.
char32_t NextCodepoint(std::string_view text, std::size_t& at);

// A single-channel distance field from an 8-bit coverage bitmap (top row first), padded by `spread`
// texels each side, bottom row first: 128 on the edge, larger inside, reaching 0/255 `spread` texels out.
std::vector<std::uint8_t> DistanceField(const std::uint8_t* coverage, int width, int height, int pitch,
                                        int spread);

// A glyph's place in the atlas and how to put its quad on the pen, in base-size pixels.
struct AtlasGlyph {
  int x = 0, y = 0, width = 0, height = 0;  // texels; width 0: nothing to draw (a space)
  float left = 0, bottom = 0;               // quad corner from the pen at base size
};

// Rasterises glyphs once each and packs them in shelves. Growing appends texels; what is packed stays put.
class GlyphPacker {
 public:
  explicit GlyphPacker(int width = 512, int height = 256);
  const AtlasGlyph& Get(const Font& font, std::uint32_t glyph);
  const GlyphAtlas& Atlas() const { return atlas_; }
  // Places a w x h field of texels (bottom row first) in the atlas.
  AtlasGlyph Place(const std::vector<std::uint8_t>& field, int w, int h);

 private:
  void Grow(int neededWidth);

  GlyphAtlas atlas_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
};

// Shaped words, kept by font and text so that a changed label only shapes what it has not seen.
class ShapeCache {
 public:
  // Valid until the next call.
  const std::vector<ShapedGlyph>& Get(const Font& font, std::string_view text);

 private:
  std::vector<ShapedGlyph> scratch_;
  static constexpr std::size_t kCapacity = 4096;
  std::unordered_map<std::string, std::vector<ShapedGlyph>> entries_;
  std::string key_;
};

class TextEngine {
 public:
  TextEngine() = default;
  TextEngine(std::shared_ptr<Font> display, std::shared_ptr<Font> fallback);
  void SetFonts(std::shared_ptr<Font> display, std::shared_ptr<Font> fallback);
  bool HasFonts() const { return display_ != nullptr; }

  TextMesh Layout(const TextStyle& style, std::string_view text, Vec2 boxSize);
  const GlyphAtlas& Atlas() const { return packer_.Atlas(); }
  GlyphPacker& Packer() { return packer_; }

 private:
  struct Glyph {
    const Font* font;
    std::uint32_t glyph;
    float x, y;  // pen position within its word, layout pixels
    float size;
    Color color;
    bool bold;
  };
  struct Word {
    std::size_t first = 0, count = 0;  // its glyphs in glyphs_
    float width = 0;
    float spaceBefore = 0;  // width of the spaces between this word and the one before
    int breaksBefore = 0;   // line breaks written before it
    float ascent = 0, descent = 0, lineHeight = 0;  // largest over its runs, layout pixels
  };
  struct Line {
    std::size_t first = 0, last = 0;  // words [first, last)
    bool wrapped = false;             // begun by wrapping: the spaces before its first word are dropped
    float width = 0, ascent = 0, descent = 0, height = 0;
  };

  void SplitWords(const TextStyle& style, std::string_view text);
  void AddToWord(std::string_view text, const Font& primary, float size, Color color, bool bold, Word& word);
  const Font& FontFor(char32_t cp, const Font& primary, const Font* previous) const;
  void BreakLines(float width);
  bool SpaceCounts(const Line& line, std::size_t i) const;
  Vec2 MeasureLines(const TextStyle& style);
  void PlaceQuads(const TextStyle& style, Vec2 boxSize, TextMesh& mesh);
  TextMesh LayoutNew(const TextStyle& style, std::string_view text, Vec2 boxSize);
  // The key of a layout's inputs: every style field, the box and the text, as bytes.
  void MakeKey(const TextStyle& style, std::string_view text, Vec2 boxSize);

  std::shared_ptr<Font> display_, fallback_;
  GlyphPacker packer_;
  ShapeCache shapes_;
  // Recent layouts, so that laying out an unchanged label again is a lookup. Kept with the atlas size
  // their uv were made for.
  struct Recent {
    TextMesh mesh;
    int atlasWidth, atlasHeight;
  };
  static constexpr std::size_t kRecentCapacity = 256;
  std::unordered_map<std::string, Recent> recent_;
  std::string key_;
  // Working buffers of one layout, kept so that a changed label allocates little.
  std::vector<TextRun> runs_;
  std::vector<Word> words_;
  std::vector<Glyph> glyphs_;
  std::vector<Line> lines_;
  std::vector<const AtlasGlyph*> placed_;
};

}  // namespace rulo
