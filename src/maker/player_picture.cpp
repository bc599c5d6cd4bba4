#include "maker/player_picture.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/base/checked_files.h"

// The maker's own decoder instance, PNG and JPEG only, kept private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace rulo::maker {
namespace {

std::string Megapixels(std::int64_t pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(pixels) / 1e6);
  return text;
}

bool WhollyTransparent(const stbi_uc* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (pixels[i * 4 + 3] != 0) return false;
  return true;
}

}  // namespace

std::optional<Image> ReadPlayerPicture(const std::string& path, std::string& error) {
  const FileRead read = ReadRegularFile(path, kMostPictureBytes);
  switch (read.status) {
    case FileRead::Status::Ok: break;
    case FileRead::Status::TooLarge:
      error = path + ": expected a picture file of at most " + std::to_string(kMostPictureBytes >> 20) +
              " MiB, found a larger file";
      return std::nullopt;
    case FileRead::Status::Refused:
    case FileRead::Status::Failed:
      error = path + ": expected a picture, found no readable file (" + read.reason + ")";
      return std::nullopt;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(read.bytes.data());
  const int size = static_cast<int>(std::min<std::size_t>(read.bytes.size(), INT_MAX));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
    error = path + ": expected a PNG or JPEG picture, found data that is neither";
    return std::nullopt;
  }
  const std::int64_t pixels = std::int64_t{width} * height;
  const std::string found = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (pixels > kMostPixels) {
    error = path + ": expected a picture of at most " + Megapixels(kMostPixels) + " megapixels, found " + found +
            " (" + Megapixels(pixels) + ")";
    return std::nullopt;
  }
  if (width < kLeastSide || height < kLeastSide) {
    error = path + ": expected a picture of at least " + std::to_string(kLeastSide) + " pixels a side, found " + found;
    return std::nullopt;
  }
  stbi_uc* decoded = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!decoded) {
    error = path + ": expected a picture, found a damaged one (" + stbi_failure_reason() + ")";
    return std::nullopt;
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (WhollyTransparent(decoded, count)) {
    stbi_image_free(decoded);
    error = path + ": expected a picture that shows something, found one wholly transparent";
    return std::nullopt;
  }
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(count * 4);
  // Files store the top row first; images keep the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                decoded + static_cast<std::size_t>(y) * row, row);
  stbi_image_free(decoded);
  return image;
}

}  // namespace rulo::maker
