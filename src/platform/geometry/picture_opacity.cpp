#include "platform/geometry/picture_opacity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rulo {
namespace {

// Every byte of the pixels and-ed together: a straight scan the compiler vectorises; the alpha
// byte stays 255 only if every pixel's alpha is.
bool AllOpaque(const std::uint8_t* pixels, std::size_t count) {
  std::uint32_t all = ~0u;
  for (std::size_t x = 0; x < count; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, pixels + x * 4, sizeof pixel);
    all &= pixel;
  }
  std::uint8_t bytes[4];
  std::memcpy(bytes, &all, sizeof bytes);
  return bytes[3] == 255;
}

bool HasAllPixels(const Texture& texture, const std::vector<std::uint8_t>& rgba) {
  return texture.width > 0 && texture.height > 0 &&
         rgba.size() >= static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4;
}

}  // namespace

const PictureOpacity::Rows& PictureOpacity::RowsOf(const std::shared_ptr<Texture>& texture) {
  Rows& rows = rows_[texture.get()];
  if (rows.texture.lock() == texture && rows.version == texture->version && rows.width == texture->width &&
      rows.height == texture->height)
    return rows;
  // A new picture: forget the ones that are gone, so the table stays as small as what is loaded.
  std::erase_if(rows_, [&](const auto& entry) { return entry.first != texture.get() && entry.second.texture.expired(); });
  Rows& fresh = rows_[texture.get()];
  fresh = {texture, texture->version, texture->width, texture->height, {}};
  const std::vector<std::uint8_t>& rgba = texture->Pixels();
  if (!HasAllPixels(*texture, rgba)) return fresh;
  const auto width = static_cast<std::size_t>(texture->width);
  fresh.opaque.resize(static_cast<std::size_t>(texture->height));
  for (std::size_t y = 0; y < fresh.opaque.size(); ++y) fresh.opaque[y] = AllOpaque(rgba.data() + y * width * 4, width);
  return fresh;
}

bool PictureOpacity::HasTransparency(const std::shared_ptr<Texture>& texture, const Rect& pixels) {
  if (!texture) return false;
  const Rows& rows = RowsOf(texture);
  if (rows.opaque.empty()) return false;  // no pixels to look at
  const int x0 = std::max(0, static_cast<int>(std::floor(pixels.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(pixels.y)));
  const int x1 = std::min(texture->width, static_cast<int>(std::ceil(pixels.x + pixels.width)));
  const int y1 = std::min(texture->height, static_cast<int>(std::ceil(pixels.y + pixels.height)));
  if (x0 >= x1) return false;
  const std::vector<std::uint8_t>& rgba = texture->Pixels();
  const auto width = static_cast<std::size_t>(texture->width);
  for (int y = y0; y < y1; ++y) {
    if (rows.opaque[static_cast<std::size_t>(y)]) continue;
    // Some pixel of the row is not opaque: it may lie outside the rect.
    const std::uint8_t* row = rgba.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x0)) * 4;
    if (!AllOpaque(row, static_cast<std::size_t>(x1 - x0))) return true;
  }
  return false;
}

}  // namespace rulo
