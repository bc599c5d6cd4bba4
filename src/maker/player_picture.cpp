/*
 * Reads a player's picture file into an RGBA image, or explains in one line why it cannot be used.
 * The checks run from cheap to costly: file size, then the format and dimensions in the header,
 * then the full decode, then transparency. The two refusal functions also stand alone, for
 * pictures that were decoded elsewhere. Each failure sets `error` and returns no image.
 */
#include "maker/player_picture.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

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

// In millions to one decimal: 30,000,000 pixels give "30.0".
std::string Megapixels(std::int64_t pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(pixels) / 1e6);
  return text;
}

// Alpha is the fourth byte of each pixel, and a single non-zero one settles the answer. A count of
// 0 returns true.
bool WhollyTransparent(const std::uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (pixels[i * 4 + 3] != 0) return false;
  return true;
}

std::string Found(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::string SmallPictureRefusal(const std::string& name, int width, int height) {
  if (width >= kLeastSide && height >= kLeastSide) return {};
  return name + ": expected a picture of at least " + std::to_string(kLeastSide) + " pixels a side, found " +
         Found(width, height);
}

std::string TransparentPictureRefusal(const std::string& name, const Image& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // The size test keeps the scan inside the buffer: pixel data shorter than width x height x 4
  // gives no refusal here. A picture of 0 x 0 counts as wholly transparent and is refused.
  if (image.rgba.size() < count * 4 || !WhollyTransparent(image.rgba.data(), count)) return {};
  return name + ": expected a picture that shows something, found one wholly transparent";
}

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
  // The decoder takes an int length; kMostPictureBytes is already far below INT_MAX, so the clamp
  // matters only if that limit is raised.
  const int size = static_cast<int>(std::min<std::size_t>(read.bytes.size(), INT_MAX));
  int width = 0, height = 0, channels = 0;
  // Reads the dimensions without decoding the pixels, so an oversized picture is refused before
  // memory is spent on it.
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
    error = path + ": expected a PNG or JPEG picture, found data that is neither";
    return std::nullopt;
  }
  // Widened before multiplying, since two large int sides could overflow an int: 50,000 x 50,000
  // is 2.5 billion.
  const std::int64_t pixels = std::int64_t{width} * height;
  if (pixels > kMostPixels) {
    error = path + ": expected a picture of at most " + Megapixels(kMostPixels) + " megapixels, found " +
            Found(width, height) + " (" + Megapixels(pixels) + ")";
    return std::nullopt;
  }
  if (std::string small = SmallPictureRefusal(path, width, height); !small.empty()) {
    error = std::move(small);
    return std::nullopt;
  }
  // The final 4 asks for RGBA whatever the file holds, which the four-byte arithmetic below relies
  // on; `channels` still receives the file's own count. A picture with no alpha comes out opaque.
  stbi_uc* decoded = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!decoded) {
    error = path + ": expected a picture, found a damaged one (" + stbi_failure_reason() + ")";
    return std::nullopt;
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(count * 4);
  // Files store the top row first; images keep the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Row y lands at height - 1 - y: with three rows, 0 goes to 2, 1 stays and 2 goes to 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                decoded + static_cast<std::size_t>(y) * row, row);
  // The pixels are copied by now, and freeing them before the transparency check covers both
  // returns below.
  stbi_image_free(decoded);
  if (std::string clear = TransparentPictureRefusal(path, image); !clear.empty()) {
    error = std::move(clear);
    return std::nullopt;
  }
  return image;
}

}  // namespace rulo::maker
