// Layout: runs into shaped words (each word shaped once and cached), words into lines wrapped to the box,
// lines aligned in the box, glyphs into quads over the atlas.
#include <algorithm>
#include <cstring>

#include "platform/text_engine.h"

namespace rulo {

namespace {

// SDF threshold offset for <b>, and the advance it adds: the edge moves out by this many base pixels.
constexpr float kBoldWeight = 0.1f;
// Sizes past this are a mistake in content, not text anyone could see.
constexpr float kMaxSize = 100000.0f;
constexpr float kBoldGrowth = kBoldWeight * 255.0f * kSdfSpread / 127.0f / kSdfBaseSize;  // em, each side

bool IsCombiningMark(char32_t cp) { return (cp >= 0x300 && cp < 0x370) || (cp >= 0x1AB0 && cp < 0x1B00) ||
                                           (cp >= 0x20D0 && cp < 0x2100) || (cp >= 0xFE20 && cp < 0xFE30); }

}  // namespace

const std::vector<ShapedGlyph>& ShapeCache::Get(const Font& font, std::string_view text) {
  key_.assign(reinterpret_cast<const char*>(&font.id), sizeof font.id);
  key_.append(text);
  if (auto it = entries_.find(key_); it != entries_.end()) return it->second;
  // Labels that count money make new words every frame: start over rather than grow without end.
  if (entries_.size() >= kCapacity) entries_.clear();
  return entries_.emplace(key_, font.Shape(text)).first->second;
}

struct TextEngine::Glyph {
  const Font* font;
  std::uint32_t glyph;
  float x, y;  // pen position within the word, layout pixels
  float size;
  Color color;
  bool bold;
};

struct TextEngine::Word {
  std::vector<Glyph> glyphs;
  float width = 0;
  float spaceBefore = 0;  // width of the spaces between this word and the one before
  int breaksBefore = 0;   // line breaks written before it
  float ascent = 0, descent = 0, lineHeight = 0;  // largest over its glyphs, layout pixels
};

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
      word.glyphs.push_back({segmentFont, g.glyph, word.width + g.offsetX * size + grow / 2, g.offsetY * size,
                             size, color, bold});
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

std::vector<TextEngine::Word> TextEngine::Words(const TextStyle& style, std::string_view text) {
  std::vector<TextRun> runs;
  if (style.richText)
    runs = ParseRichText(text);
  else
    runs.push_back(TextRun{std::string(text)});
  const Font& styleFont = style.font ? *style.font : *display_;

  std::vector<Word> words(1);
  const auto startWord = [&] {
    if (!words.back().glyphs.empty()) words.emplace_back();
  };
  for (const TextRun& run : runs) {
    const float size = run.size.value_or(style.size);
    const Color color = run.color.value_or(style.color);
    std::string_view rest = run.text;
    while (!rest.empty()) {
      const auto cut = rest.find_first_of(" \n\t\r");
      AddToWord(rest.substr(0, cut), styleFont, size, color, run.bold, words.back());
      if (cut == std::string_view::npos) break;
      startWord();
      // A '\r' (text written with "\r\n" line ends) only ends the word.
      if (rest[cut] == '\n') {
        words.back().breaksBefore++;
        words.back().spaceBefore = 0;
      } else if (rest[cut] != '\r') {
        words.back().spaceBefore += styleFont.SpaceAdvance() * size * (rest[cut] == '\t' ? 4 : 1);
      }
      rest.remove_prefix(cut + 1);
    }
  }
  return words;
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
  const std::vector<Word> words = Words(style, text);
  const Font& styleFont = style.font ? *style.font : *display_;

  // Break into lines: at written breaks, and before a word that would cross the box's right edge.
  struct Line {
    std::size_t first = 0, last = 0;  // words [first, last)
    bool wrapped = false;             // begun by wrapping: the spaces before its first word are dropped
    float width = 0, ascent = 0, descent = 0, height = 0;
  };
  const auto spaceCounts = [](const Line& line, std::size_t i, const Word& word) {
    return !word.glyphs.empty() && !(line.wrapped && i == line.first);
  };
  std::vector<Line> lines(1);
  const bool wrap = style.wrap && boxSize.x > 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& word = words[i];
    for (int b = 0; b < word.breaksBefore; ++b) lines.push_back({i, i});
    if (wrap && lines.back().last > lines.back().first && !word.glyphs.empty() &&
        lines.back().width + word.spaceBefore + word.width > boxSize.x)
      lines.push_back({i, i, true});
    Line& line = lines.back();
    line.width += (spaceCounts(line, i, word) ? word.spaceBefore : 0) + word.width;
    line.last = i + 1;
  }
  // Metrics of each line: its largest glyphs, or the style's size when it is empty.
  float blockHeight = 0;
  for (Line& line : lines) {
    line.ascent = styleFont.ascender * style.size;
    line.descent = styleFont.descender * style.size;
    float natural = styleFont.lineHeight * style.size;
    bool any = false;
    for (std::size_t i = line.first; i < line.last; ++i) {
      if (words[i].glyphs.empty()) continue;
      if (!any) line.ascent = line.descent = natural = 0;
      any = true;
      line.ascent = std::max(line.ascent, words[i].ascent);
      line.descent = std::min(line.descent, words[i].descent);
      natural = std::max(natural, words[i].lineHeight);
    }
    line.height = natural * style.lineSpacing;
    blockHeight += line.height;
    mesh.extent.x = std::max(mesh.extent.x, line.width);
  }
  mesh.extent.y = blockHeight;

  float top = style.alignV == TextAlignV::Top      ? boxSize.y
              : style.alignV == TextAlignV::Bottom ? blockHeight
                                                   : (boxSize.y + blockHeight) / 2;
  std::vector<const AtlasGlyph*> placed;
  for (const Line& line : lines) {
    // The glyphs' own height sits centred in the line's height.
    const float baseline = top - (line.height - (line.ascent - line.descent)) / 2 - line.ascent;
    float x = style.alignH == TextAlignH::Left    ? 0
              : style.alignH == TextAlignH::Right ? boxSize.x - line.width
                                                  : (boxSize.x - line.width) / 2;
    for (std::size_t i = line.first; i < line.last; ++i) {
      const Word& word = words[i];
      if (spaceCounts(line, i, word)) x += word.spaceBefore;
      for (const Glyph& g : word.glyphs) {
        const AtlasGlyph& atlasGlyph = packer_.Get(*g.font, g.glyph);
        if (atlasGlyph.width == 0) continue;
        const float scale = g.size / kSdfBaseSize;
        GlyphQuad quad;
        quad.min = {x + g.x + atlasGlyph.left * scale, baseline + g.y + atlasGlyph.bottom * scale};
        quad.max = quad.min + Vec2(atlasGlyph.width, atlasGlyph.height) * scale;
        quad.color = g.color;
        quad.weight = g.bold ? kBoldWeight : 0.0f;
        mesh.quads.push_back(quad);
        placed.push_back(&atlasGlyph);
      }
      x += word.width;
    }
    top -= line.height;
  }
  // Texture coordinates last: placing new glyphs may have grown the atlas.
  const GlyphAtlas& atlas = packer_.Atlas();
  const Vec2 texel(1.0f / atlas.width, 1.0f / atlas.height);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    mesh.quads[i].uvMin = Vec2(placed[i]->x, placed[i]->y) * texel;
    mesh.quads[i].uvMax = Vec2(placed[i]->x + placed[i]->width, placed[i]->y + placed[i]->height) * texel;
  }
  return mesh;
}

}  // namespace rulo
