// Layout: runs into shaped words (each word shaped once and cached), words into lines wrapped to the box,
// lines aligned in the box, glyphs into quads over the atlas.
#include <algorithm>

#include "platform/text/text_engine.h"

namespace rulo {

namespace {

// SDF threshold offset for <b>, and the advance it adds on each side (em): the edge moves out this far.
constexpr float kBoldWeight = 0.1f;
constexpr float kBoldGrowth = kBoldWeight * 255.0f * kSdfSpread / 127.0f / kSdfBaseSize;
// Sizes past this are a mistake in content, not text anyone could see.
constexpr float kMaxSize = 100000.0f;

bool IsCombiningMark(char32_t cp) {
  return (cp >= 0x300 && cp < 0x370) || (cp >= 0x1AB0 && cp < 0x1B00) || (cp >= 0x20D0 && cp < 0x2100) ||
         (cp >= 0xFE20 && cp < 0xFE30);
}

}  // namespace

const std::vector<ShapedGlyph>& ShapeCache::Get(const Font& font, std::string_view text) {
  // Money figures are new words every frame: their characters were shaped once, alone.
  if (font.ShapeFromAlone(text, scratch_)) return scratch_;
  key_.assign(reinterpret_cast<const char*>(&font.id), sizeof font.id);
  key_.append(text);
  if (auto it = entries_.find(key_); it != entries_.end()) return it->second;
  // Labels that count money make new words every frame: start over rather than grow without end.
  if (entries_.size() >= kCapacity) entries_.clear();
  return entries_.emplace(key_, font.Shape(text)).first->second;
}

TextEngine::TextEngine(std::shared_ptr<Font> display, std::shared_ptr<Font> fallback)
    : display_(std::move(display)), fallback_(std::move(fallback)) {}

void TextEngine::SetFonts(std::shared_ptr<Font> display, std::shared_ptr<Font> fallback) {
  display_ = std::move(display);
  fallback_ = std::move(fallback);
}

// The font that draws a code point: the run's own, else the fallback when it has the glyph.
const Font& TextEngine::FontFor(char32_t cp, const Font& primary, const Font* previous) const {
  if (previous && IsCombiningMark(cp)) return *previous;
  if (primary.Has(cp) || !fallback_ || !fallback_->Has(cp)) return primary;
  return *fallback_;
}

void TextEngine::AddToWord(std::string_view text, const Font& primary, float size, Color color, bool bold,
                           Word& word) {
  std::size_t at = 0;
  const Font* segmentFont = nullptr;
  std::size_t segmentStart = 0;
  const auto flush = [&](std::size_t end) {
    if (!segmentFont || end == segmentStart) return;
    const float grow = bold ? 2 * kBoldGrowth * size : 0.0f;
    for (const ShapedGlyph& g : shapes_.Get(*segmentFont, text.substr(segmentStart, end - segmentStart))) {
      glyphs_.push_back({segmentFont, g.glyph, word.width + g.offsetX * size + grow / 2, g.offsetY * size, size,
                         color, bold});
      ++word.count;
      word.width += g.advance * size + grow;
    }
  };
  // Lines take the run's own font's height, so a fallback glyph never makes a label jump.
  word.ascent = std::max(word.ascent, primary.ascender * size);
  word.descent = std::min(word.descent, primary.descender * size);
  word.lineHeight = std::max(word.lineHeight, primary.lineHeight * size);
  while (at < text.size()) {
    const std::size_t start = at;
    const Font& font = FontFor(NextCodepoint(text, at), primary, segmentFont);
    if (&font != segmentFont) {
      flush(start);
      segmentFont = &font;
      segmentStart = start;
    }
  }
  flush(text.size());
}

void TextEngine::SplitWords(const TextStyle& style, std::string_view text) {
  runs_.clear();
  if (style.richText)
    runs_ = ParseRichText(text);
  else
    runs_.push_back(TextRun{std::string(text)});
  const Font& styleFont = style.font ? *style.font : *display_;

  words_.assign(1, Word{});
  glyphs_.clear();
  for (const TextRun& run : runs_) {
    const float size = run.size.value_or(style.size);
    const Color color = run.color.value_or(style.color);
    std::string_view rest = run.text;
    while (!rest.empty()) {
      const auto cut = rest.find_first_of(" \n\t\r");
      AddToWord(rest.substr(0, cut), styleFont, size, color, run.bold, words_.back());
      if (cut == std::string_view::npos) break;
      if (words_.back().count > 0) words_.push_back(Word{glyphs_.size()});
      // A '\r' (text written with "\r\n" line ends) only ends the word.
      if (rest[cut] == '\n') {
        words_.back().breaksBefore++;
        words_.back().spaceBefore = 0;
      } else if (rest[cut] != '\r') {
        words_.back().spaceBefore += styleFont.SpaceAdvance() * size * (rest[cut] == '\t' ? 4 : 1);
      }
      rest.remove_prefix(cut + 1);
    }
  }
}

void TextEngine::MakeKey(const TextStyle& style, std::string_view text, Vec2 boxSize) {
  const auto put = [this](const auto& value) {
    key_.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  key_.clear();
  put(style.font ? style.font->id : std::uint64_t{0});
  put(style.size);
  put(style.color);
  put(style.alignH);
  put(style.alignV);
  put(style.wrap);
  put(style.richText);
  put(style.lineSpacing);
  put(boxSize);
  key_.append(text);
}

TextMesh TextEngine::Layout(const TextStyle& style, std::string_view text, Vec2 boxSize) {
  MakeKey(style, text, boxSize);
  const GlyphAtlas& atlas = packer_.Atlas();
  if (auto it = recent_.find(key_); it != recent_.end()) {
    if (it->second.atlasWidth == atlas.width && it->second.atlasHeight == atlas.height) return it->second.mesh;
    recent_.erase(it);
  }
  TextMesh mesh = LayoutNew(style, text, boxSize);
  if (recent_.size() >= kRecentCapacity) recent_.clear();
  recent_.emplace(key_, Recent{mesh, atlas.width, atlas.height});
  return mesh;
}

TextMesh TextEngine::LayoutNew(const TextStyle& style, std::string_view text, Vec2 boxSize) {
  TextMesh mesh;
  mesh.pixelRange = kSdfSpread;
  if ((!display_ && !style.font) || !(style.size > 0) || !(style.size < kMaxSize)) return mesh;
  SplitWords(style, text);
  BreakLines(style.wrap && boxSize.x > 0 ? boxSize.x : 0);
  mesh.extent = MeasureLines(style);
  PlaceQuads(style, boxSize, mesh);
  return mesh;
}

bool TextEngine::SpaceCounts(const Line& line, std::size_t i) const {
  return words_[i].count > 0 && !(line.wrapped && i == line.first);
}

// Lines end at written breaks, and before a word that would cross the box's right edge (width > 0).
void TextEngine::BreakLines(float width) {
  lines_.assign(1, Line{});
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const Word& word = words_[i];
    for (int b = 0; b < word.breaksBefore; ++b) lines_.push_back({i, i});
    const Line& current = lines_.back();
    if (width > 0 && current.last > current.first && word.count > 0 &&
        current.width + word.spaceBefore + word.width > width)
      lines_.push_back({i, i, true});
    Line& line = lines_.back();
    line.width += (SpaceCounts(line, i) ? word.spaceBefore : 0) + word.width;
    line.last = i + 1;
  }
}

// Each line's height from its largest glyphs (the style's size when it has none); the block's size.
Vec2 TextEngine::MeasureLines(const TextStyle& style) {
  const Font& styleFont = style.font ? *style.font : *display_;
  Vec2 extent{0, 0};
  for (Line& line : lines_) {
    line.ascent = styleFont.ascender * style.size;
    line.descent = styleFont.descender * style.size;
    float natural = styleFont.lineHeight * style.size;
    bool any = false;
    for (std::size_t i = line.first; i < line.last; ++i) {
      const Word& word = words_[i];
      if (word.count == 0) continue;
      if (!any) line.ascent = line.descent = natural = 0;
      any = true;
      line.ascent = std::max(line.ascent, word.ascent);
      line.descent = std::min(line.descent, word.descent);
      natural = std::max(natural, word.lineHeight);
    }
    line.height = natural * style.lineSpacing;
    extent.x = std::max(extent.x, line.width);
    extent.y += line.height;
  }
  return extent;
}

void TextEngine::PlaceQuads(const TextStyle& style, Vec2 boxSize, TextMesh& mesh) {
  float top = style.alignV == TextAlignV::Top      ? boxSize.y
              : style.alignV == TextAlignV::Bottom ? mesh.extent.y
                                                   : (boxSize.y + mesh.extent.y) / 2;
  placed_.clear();
  mesh.quads.reserve(glyphs_.size());
  for (const Line& line : lines_) {
    // The glyphs' own height sits centred in the line's height.
    const float baseline = top - (line.height - (line.ascent - line.descent)) / 2 - line.ascent;
    float x = style.alignH == TextAlignH::Left    ? 0
              : style.alignH == TextAlignH::Right ? boxSize.x - line.width
                                                  : (boxSize.x - line.width) / 2;
    for (std::size_t i = line.first; i < line.last; ++i) {
      const Word& word = words_[i];
      if (SpaceCounts(line, i)) x += word.spaceBefore;
      for (std::size_t k = word.first; k < word.first + word.count; ++k) {
        const Glyph& g = glyphs_[k];
        const AtlasGlyph& atlasGlyph = packer_.Get(*g.font, g.glyph);
        if (atlasGlyph.width == 0) continue;
        const float scale = g.size / kSdfBaseSize;
        GlyphQuad quad;
        quad.min = {x + g.x + atlasGlyph.left * scale, baseline + g.y + atlasGlyph.bottom * scale};
        quad.max = quad.min + Vec2(atlasGlyph.width, atlasGlyph.height) * scale;
        quad.color = g.color;
        quad.weight = g.bold ? kBoldWeight : 0.0f;
        mesh.quads.push_back(quad);
        placed_.push_back(&atlasGlyph);
      }
      x += word.width;
    }
    top -= line.height;
  }
  // Texture coordinates last: placing new glyphs may have grown the atlas.
  const GlyphAtlas& atlas = packer_.Atlas();
  const Vec2 texel(1.0f / atlas.width, 1.0f / atlas.height);
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    const AtlasGlyph& a = *placed_[i];
    mesh.quads[i].uvMin = Vec2(a.x, a.y) * texel;
    mesh.quads[i].uvMax = Vec2(a.x + a.width, a.y + a.height) * texel;
  }
}

}  // namespace rulo
