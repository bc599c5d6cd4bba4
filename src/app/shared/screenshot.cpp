#include "app/shared/screenshot.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/base/checked_files.h"
#include "platform/base/file_update.h"
#include "platform/data/resources.h"
#include "platform/render/png_texture.h"
#include "platform/render/render.h"

// Static linkage keeps our copy of the writer from clashing with any other in the program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace rulo::app {

Color Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Four bytes a pixel: in an image 10 wide, pixel (2, 1) starts at byte 48. Widening before
  // multiplying keeps large sizes from overflowing int.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

Color Image::Mean(int x, int y, int w, int h) const {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Only pixels inside the image count: x -2 with w 5 covers columns 0 to 2.
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  Vec4 sum(0);
  int count = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const Color c = Pixel(px, py);
      sum += Vec4(c.r, c.g, c.b, c.a);
      ++count;
    }
  if (count == 0) return {0, 0, 0, 0};
  sum /= static_cast<float>(count);
  return {sum.x, sum.y, sum.z, sum.w};
}

namespace {

// The PNG writer hands its output to this callback; context is the string that EncodePng passes
// in.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string EncodePng(const Image& image, PngAlpha alpha) {
  // The buffer must hold every pixel the size promises, since the row copies below read that many
  // bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return {};
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> flipped(image.rgba.size());
  for (int y = 0; y < image.height; ++y) {
    // The row order is reversed: with height 4, output row 0 comes from row 3.
    const std::size_t from = static_cast<std::size_t>(image.height - 1 - y) * row;
    std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row, image.rgba.data() + from, row);
  }
  if (alpha == PngAlpha::Opaque)
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  std::string png;
  if (!stbi_write_png_to_func(&AppendBytes, &png, image.width, image.height, 4, flipped.data(), static_cast<int>(row)))
    return {};
  return png;
}

bool WritePng(const std::string& path, const Image& image, std::string& error, PngAlpha alpha) {
  const std::string png = EncodePng(image, alpha);
  if (png.empty()) {
    error = path + ": cannot write an empty picture";
    return false;
  }
  // A link is followed to the file it leads to, which is replaced and the link kept; one that cannot
  // be followed (a loop, a missing target) is refused rather than silently replaced by the picture.
  std::string target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec) {
      error = path + ": cannot write the screenshot (it is a symbolic link that cannot be followed: " + ec.message() + ")";
      return false;
    }
    target = resolved.string();
  }
  // Encoded whole first and then put in place: a full disk leaves the old file, never a cut one.
  std::string reason;
  if (!ReplaceFile(target, png, reason)) {
    error = path + ": cannot write the screenshot (" + reason + ")";
    return false;
  }
  return true;
}

std::optional<Image> ReadPng(const std::string& path, std::string& error) {
  // A regular file only: a FIFO would block the tool for ever.
  const FileRead read = ReadRegularFile(path, kMaxAssetBytes);
  switch (read.status) {
    case FileRead::Status::Ok: break;
    case FileRead::Status::TooLarge:
      error = path + ": /: expected a PNG image of at most " + std::to_string(kMaxAssetBytes >> 20) +
              " MiB, found a larger file";
      return std::nullopt;
    case FileRead::Status::Refused:
    case FileRead::Status::Failed:
      error = path + ": /: expected a PNG image, found no readable file (" + read.reason + ")";
      return std::nullopt;
  }
  try {
    const std::shared_ptr<Texture> texture = DecodePng(read.bytes, path);
    Image image;
    image.width = texture->width;
    image.height = texture->height;
    image.rgba = std::move(texture->rgba);
    return image;
  } catch (const ContentError& e) {
    // Only ContentError becomes an error text here; any other exception passes on to the caller.
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace rulo::app
