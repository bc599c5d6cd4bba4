// The glyph atlas: each glyph rasterised once at the base size, turned into a distance field and packed
// on shelves. Growing copies the texels into a larger image at the same place.
#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/base/log.h"
#include "platform/text/text_engine.h"

namespace rulo {

namespace {
constexpr int kMaxSide = 4096;
constexpr int kGap = 1;  // texels between glyphs, so that filtering never bleeds one into the next
}  // namespace

GlyphPacker::GlyphPacker(int width, int height) {
  atlas_.width = width;
  atlas_.height = height;
  atlas_.pixels.assign(static_cast<std::size_t>(width) * height, 0);
}

const AtlasGlyph& GlyphPacker::Get(const Font& font, std::uint32_t glyph) {
  const std::uint64_t key = (font.id << 32) | glyph;  // ids stay far below 2^32
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  AtlasGlyph placed;
  if (FT_Load_Glyph(font.face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
    const FT_Bitmap& bitmap = font.face->glyph->bitmap;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w > 0 && h > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      // A negative pitch means the rows are stored bottom first; start from the top row either way.
      const std::uint8_t* top = bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer - bitmap.pitch * (h - 1);
      const auto field = DistanceField(top, w, h, bitmap.pitch, kSdfSpread);
      placed = Place(field, w + 2 * kSdfSpread, h + 2 * kSdfSpread);
      placed.left = static_cast<float>(font.face->glyph->bitmap_left - kSdfSpread);
      placed.bottom = static_cast<float>(font.face->glyph->bitmap_top - h - kSdfSpread);
    }
  }
  return glyphs_.emplace(key, placed).first->second;
}

AtlasGlyph GlyphPacker::Place(const std::vector<std::uint8_t>& field, int w, int h) {
  if (w + kGap > atlas_.width) Grow(w + kGap);
  if (shelfX_ + w + kGap > atlas_.width) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  while (shelfY_ + h + kGap > atlas_.height) {
    if (atlas_.height >= kMaxSide) {
      LogWarning("text: the glyph atlas is full at " + std::to_string(kMaxSide) + " texels; a glyph is not drawn");
      return {};
    }
    Grow(atlas_.width);
  }
  AtlasGlyph placed{shelfX_, shelfY_, w, h};
  for (int y = 0; y < h; ++y)
    std::memcpy(atlas_.pixels.data() + static_cast<std::size_t>(shelfY_ + y) * atlas_.width + shelfX_,
                field.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
  shelfX_ += w + kGap;
  shelfHeight_ = std::max(shelfHeight_, h + kGap);
  ++atlas_.version;
  return placed;
}

void GlyphPacker::Grow(int neededWidth) {
  int width = atlas_.width, height = atlas_.height;
  while (width < neededWidth) width *= 2;
  if (width == atlas_.width) height = std::min(height * 2, kMaxSide);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < atlas_.height; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                atlas_.pixels.data() + static_cast<std::size_t>(y) * atlas_.width,
                static_cast<std::size_t>(atlas_.width));
  atlas_.pixels = std::move(pixels);
  atlas_.width = width;
  atlas_.height = height;
  ++atlas_.version;
}

}  // namespace rulo
