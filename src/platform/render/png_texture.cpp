#include "platform/render/png_texture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/data/resources.h"

// Static: other parts of the program may carry their own copy of the image code.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace rulo {

namespace {

constexpr int kMaxTextureSide = 8192;


struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t BigEndian32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The size from the IHDR chunk, read by us: the decoder refuses giant headers as merely damaged.
PngSize ReadPngHeader(std::string_view bytes, const std::string& file) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw ContentError(file + ": expected a PNG image, found data that is not PNG");
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 24 || std::memcmp(header + 12, "IHDR", 4) != 0)
    throw ContentError(file + ": expected a PNG image, found a damaged one");
  const PngSize size{BigEndian32(header + 16), BigEndian32(header + 20)};
  // Checked before decoding, so a tampered header cannot ask for gigabytes.
  if (size.width > kMaxTextureSide || size.height > kMaxTextureSide)
    throw ContentError(file + ": expected a PNG image at most 8192 pixels a side, found " +
                       std::to_string(size.width) + "x" + std::to_string(size.height));
  return size;
}

// The same bytes without zero-length image data chunks: valid, but the decoder copies from a null
// buffer for them (found by fuzzing).
std::string WithoutEmptyDataChunks(std::string_view bytes) {
  std::string out(bytes.substr(0, 8));
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint64_t end = at + 12 + std::uint64_t{BigEndian32(chunk)};
    if (end == at + 12 && std::memcmp(chunk + 4, "IDAT", 4) == 0) {  // even one cut short
      at = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
      continue;
    }
    if (end > bytes.size()) break;
    out.append(bytes.substr(at, static_cast<std::size_t>(end) - at));
    at = static_cast<std::size_t>(end);
  }
  out.append(bytes.substr(at));
  return out;
}

std::shared_ptr<Texture> LoadPng(Content& content, const std::string& file) {
  const std::string bytes = ReadBoundedFile(file, kMaxAssetBytes, "a PNG image");
  const PngSize size = ReadPngHeader(bytes, file);
  content.ChargePixels(std::uint64_t{size.width} * size.height, file);
  return DecodePng(bytes, file);
}

const AssetLoaderRegistration<Texture> kPngLoader("png", &LoadPng);

}  // namespace

std::shared_ptr<Texture> DecodePng(std::string_view fileBytes, const std::string& file) {
  ReadPngHeader(fileBytes, file);
  const std::string bytes = WithoutEmptyDataChunks(fileBytes);
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels) || width > kMaxTextureSide ||
      height > kMaxTextureSide)
    throw ContentError(file + ": expected a PNG image, found a damaged one");
  stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!pixels) throw ContentError(file + ": expected a PNG image, found a damaged one");
  auto texture = std::make_shared<Texture>();
  texture->path = file;
  texture->width = width;
  texture->height = height;
  texture->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Files store the top row first; textures keep the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(texture->rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                pixels + static_cast<std::size_t>(y) * row, row);
  stbi_image_free(pixels);
  return texture;
}

}  // namespace rulo
