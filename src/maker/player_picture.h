// A player's own picture, read for the maker: PNG or JPEG, at most kMostPixels (larger photos are refused before
// they are decoded), at least kLeastSide a side, and not wholly transparent. The maker scales it to the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "maker/images.h"

namespace rulo::maker {

constexpr std::int64_t kMostPixels = 24'000'000;
constexpr int kLeastSide = 160;
// A 24-megapixel photo is a few MiB; a file far past that is no picture a camera makes.
constexpr std::size_t kMostPictureBytes = std::size_t{64} << 20;

// The picture, bottom row first; none with `error`, one line naming the file and why:
//   "<file>: expected a PNG or JPEG picture, found data that is neither"
//   "<file>: expected a picture of at most 24 megapixels, found 6000 x 5000 pixels (30.0)"
std::optional<Image> ReadPlayerPicture(const std::string& path, std::string& error);

// The limits of a picture another decoder read (the browser's): "<name>: expected a picture of at least 160
// pixels a side, found 100 x 300 pixels", or empty.
std::string SmallPictureRefusal(const std::string& name, int width, int height);
// "<name>: expected a picture that shows something, found one wholly transparent", or empty.
std::string TransparentPictureRefusal(const std::string& name, const Image& image);

}  // namespace rulo::maker
