// Frames as pixels (the GL renderer reads them back, app/gl/gl_read_back.h), and PNG files written and read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace rulo::app {

// RGBA8 pixels, rows from the bottom up, as OpenGL reads them back.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Color Pixel(int x, int y) const;  // transparent black outside the image
  // Mean colour of the pixels in [x, x + w) x [y, y + h), clipped to the image.
  Color Mean(int x, int y, int w, int h) const;
};

// Screenshots are written fully opaque; drawn sprites keep their alpha.
enum class PngAlpha { Opaque, Keep };

// The image as PNG bytes, top row first as PNG viewers expect; empty for an empty image.
std::string EncodePng(const Image& image, PngAlpha alpha);

// Writes the image as a PNG: whole to a new file beside the old one, then put in its place, so a failed write
// (a full disk, a FIFO or device at the path) leaves the old file as it was. On failure returns false and sets
// `error` to one line naming the file.
bool WritePng(const std::string& path, const Image& image, std::string& error, PngAlpha alpha = PngAlpha::Opaque);

// A PNG file as an image, through the game's own decoder and limits; only a regular file is read. On failure
// returns none and sets `error` to one line naming the file.
std::optional<Image> ReadPng(const std::string& path, std::string& error);

}  // namespace rulo::app
